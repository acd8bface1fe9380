/*
 * Draws the editor's help on a console prepared with other colours, then reads sample rows and
 * cells back. The starting 4, 2 and 5 differ from the expected 7, 0 and border 0, so the call must
 * set its own.
 */
#include "editor/help_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/cp437.h"
#include "test/test_support.h"

namespace keyform {
namespace {

const std::string kBlanks(80, ' ');

// The CP437 text at `row` from `column`, as long as `utf8` is, for comparing with `utf8`.
std::string Shown(const Screen& screen, int row, int column, std::string_view utf8) {
  // A row has one byte per cell, but a box character takes three in UTF-8, so the length is
  // measured after conversion: "║ SOME" is 8 bytes but 6 cells.
  return Utf8FromCp437(RowText(screen, row).substr(column - 1, Cp437FromUtf8(utf8).size()));
}

TEST(ShowEditorHelpTest, WritesRowsOneToTwentyFourWithoutScrollingOrTouchingRow25) {
  Console console;
  SetColor(console, 4, 2, 5);
  // This marker and the next must stay in place; a scroll would shift them.
  CellAt(console.screen, 24, 80) = Cell{'Z', 0x1F};
  CellAt(console.screen, 25, 3) = Cell{'Q', 0x1F};
  ShowEditorHelp(console);
  const Screen& screen = console.screen;
  EXPECT_EQ(kBlanks, RowText(screen, 1)) << ScreenDump(screen);
  EXPECT_EQ("║ SOME    ║      to any ROW", Shown(screen, 3, 1, "║ SOME    ║      to any ROW"));
  EXPECT_EQ("║═════════║      with the line", Shown(screen, 17, 1, "║═════════║      with the line"));
  EXPECT_EQ("║ ! ! ! ! ║  9.  Press ALT & E", Shown(screen, 22, 1, "║ ! ! ! ! ║  9.  Press ALT & E"));
  EXPECT_EQ("╚═════════╝" + std::string(69, ' '), RowUnicode(screen, 23));
  EXPECT_EQ(std::string(79, ' ') + "Z", RowText(screen, 24));
  EXPECT_EQ('Q', CellAt(screen, 25, 3).code);
  EXPECT_EQ(MakeAttribute(7, 0), CellAt(screen, 10, 50).attribute);
  EXPECT_EQ(0, screen.border);
}

}  // namespace
}  // namespace keyform
