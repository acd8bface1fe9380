#include "editor/help_screen.h"

#include <string>

#include "console/cp437.h"
#include "program.h"

namespace keyform {
namespace {

constexpr const char* kHelpRows[] = {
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

void ShowEditorHelp(Program& program) {
  Console& console = program.console;
  SetColor(console, 7, 0, 0);
  int row = 1;
  for (const char* text : kHelpRows) {
    std::string line = Cp437FromUtf8(text);
    // Row 24 stops at 79 so that its last cell is not written and the screen does not scroll.
    line.resize(row == 24 ? 79 : 80, ' ');
    PrintText(console, line);
    ++row;
  }
}

}  // namespace keyform
