/*
 * Puts the editor's page of instructions on the console by setting the colours and then handing a
 * fixed table of text rows to the panel printer. ShowEditorHelp reads no key itself, although the
 * text asks for ENTER.
 */
#include "editor/help_screen.h"

#include <string>

#include "console/console.h"

namespace keyform {
namespace {

// An entry's index plus one is its screen row: SOME, at index 2, lands on row 3. The empty first
// and last entries bring the table to 24 rows, so dropping one would shift or shorten the panel.
constexpr std::string_view kHelpRows[] = {
    "",
    "╔═════════╗  1.  Use CURSOR CONTROL Keys on numeric keypad to move cursor",
    "║ SOME    ║      to any ROW and/or COLUMN (except Row 24, Column 80).",
    "║         ║",
    "║ SPECIAL ║  2.  Use ENTER key to position cursor at Column 1 of NEXT ROW.",
    "║         ║",
    "║ THINGS  ║  3.  DOUBLE QUOTE character can not be typed.",
    "║         ║",
    "║ YOU     ║  4.  Press the ESCAPE key when you want to Quit typing and",
    "║         ║      return to the Menu of Functions.",
    "║ NEED    ║",
    "║         ║  5.  Press ALT & S to SAVE line that cursor is currently on.",
    "║ TO      ║",
    "║         ║  6.  Press ALT & D to DELETE line that cursor is currently on.",
    "║ KNOW !  ║",
    "║         ║  7.  Press ALT & R to REPLACE line that cursor is currently on,",
    "║═════════║      with the line previously Saved (with ALT & S).",
    "║ Press   ║",
    "║ ENTER   ║  8.  Press ALT & I to INSERT a Blank line IN FRONT of line that",
    "║ to      ║      cursor is currently on.",
    "║ Begin   ║",
    "║ ! ! ! ! ║  9.  Press ALT & E to ERASE line that cursor is currently on.",
    "╚═════════╝",
    "",
};

}  // namespace

void ShowEditorHelp(Console& console) {
  SetColor(console, 7, 0, 0);
  PrintPanel(console, kHelpRows);
}

}  // namespace keyform
