#include "console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/key_codes.h"
#include "console/key_names.h"
#include "console/program_end.h"

namespace keyform {
namespace {

// Rows fill the screen exactly: short rows filled with blanks, row 24 cut to 79 so that its
// 80th cell is never written and the screen does not scroll. A line feed inside a row moves the
// rest on as PRINT does, unless each row is located.
TEST(PrintScreenRows, FillsTheScreenWithoutScrolling) {
  // `topKept` says whether row 1 still holds its text at the end, which is false once anything has
  // scrolled.
  struct Case {
    const char* name;
    RowStart start;
    const char* row5;
    bool topKept;
  };
  // In the last case row 5 prints A, then B and 77 blanks on row 6, leaving the cursor at column
  // 79. The next 80 characters do not fit there and start on row 7, so every later row lands one
  // lower. Row 23 then fills screen row 24 and scrolls "top" away. When located, row 6 is printed
  // over the stray B instead.
  const Case cases[] = {
      {"plain rows", RowStart::kAfterThePrevious, "plain", true},
      {"plain rows, located", RowStart::kLocated, "plain", true},
      {"a line feed, located", RowStart::kLocated, "A\nB", true},
      {"a line feed, one after the other", RowStart::kAfterThePrevious, "A\nB", false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> rows(24, std::string(80, 'x'));
    rows[0] = "top";
    rows[4] = c.row5;
    rows[23] = std::string(90, 'z');
    Console console;
    // A marker in the one cell that must not be written; it has to survive after the 79 z's.
    CellAt(console.screen, 24, 80).code = '#';
    PrintScreenRows(console, rows, c.start);
    const Screen& screen = console.screen;
    EXPECT_EQ(c.topKept, RowText(screen, 1) == "top" + std::string(77, ' '))
        << c.name << "\n" << ScreenDump(screen);
    // After a scroll the rows below have moved as well, so the remaining checks do not apply.
    if (!c.topKept) continue;
    EXPECT_EQ(std::string(80, 'x'), RowText(screen, 6)) << c.name << "\n" << ScreenDump(screen);
    EXPECT_EQ(std::string(79, 'z') + "#", RowText(screen, 24)) << c.name;
    EXPECT_EQ(24, console.cursorRow) << c.name;
    EXPECT_EQ(80, console.cursorColumn) << c.name;
  }
  Console panel;
  const std::string_view utf8[] = {"╔═╗"};
  PrintPanel(panel, utf8);
  EXPECT_EQ(Cp437FromUtf8("╔═╗") + std::string(77, ' '), RowText(panel.screen, 1));
  EXPECT_EQ(std::string(79, ' '), RowText(panel.screen, 24).substr(0, 79)) << "missing rows are blank";
}

TEST(PrintText, WrapScrollAndControls) {
  struct Case {
    const char* name;
    int row, column;
    std::string text;
    int expectRow, expectColumn;
    int checkRow, checkColumn;
    char expectCode;
  };
  // The expected cursor is where the next character would go: 85 x's from column 1 fill row 5, put
  // five on row 6 and leave column 6. The tab from column 2 blanks columns 2 to 8, so Q lands in
  // 9. Code 29 steps back onto the A, which B then replaces. The literals with 1c and 1d are split
  // before the B because B is a hex digit and would otherwise be read as part of the escape.
  const Case cases[] = {
      {"fits in the row", 5, 10, "ABC", 5, 13, 5, 10, 'A'},
      {"does not fit: starts on the next row", 5, 78, "ABCD", 6, 5, 6, 1, 'A'},
      {"column 1 never moves first", 5, 1, std::string(85, 'x'), 6, 6, 6, 5, 'x'},
      {"column 80 carries on to the next row", 7, 80, "Z", 8, 1, 7, 80, 'Z'},
      {"code 8 is a glyph", 2, 2, "\x08", 2, 3, 2, 2, '\x08'},
      {"tab goes to the next 1+8k column", 3, 2, "\tQ", 3, 10, 3, 9, 'Q'},
      {"line feed is a new line", 3, 5, "A\nB", 4, 2, 4, 1, 'B'},
      {"carriage return is a new line", 3, 5, "A\rB", 4, 2, 4, 1, 'B'},
      {"28 moves right", 3, 5, "\x1c" "B", 3, 7, 3, 6, 'B'},
      {"29 moves left", 3, 5, "A\x1d" "B", 3, 6, 3, 5, 'B'},
      {"a line feed on row 25 stays on row 25", 25, 5, "A\nB", 25, 2, 25, 1, 'B'},
  };
  for (const Case& c : cases) {
    Console console;
    CellAt(console.screen, 1, 1).code = '*';  // moves if anything scrolls
    Locate(console, c.row, c.column);
    PrintText(console, c.text);
    EXPECT_EQ('*', CellAt(console.screen, 1, 1).code) << c.name << ": the screen scrolled";
    EXPECT_EQ(c.expectRow, console.cursorRow) << c.name;
    EXPECT_EQ(c.expectColumn, console.cursorColumn) << c.name;
    EXPECT_EQ(c.expectCode, static_cast<char>(CellAt(console.screen, c.checkRow, c.checkColumn).code))
        << c.name;
  }
}

TEST(PrintText, NewLineBelowRow24ScrollsRows1To24Only) {
  Console console;
  Locate(console, 1, 1);
  PrintText(console, "top");
  // Possible only because the key line is off in a new Console.
  Locate(console, 25, 1);
  PrintText(console, "bottom");
  Locate(console, 24, 1);
  PrintText(console, std::string(79, 'a'));
  EXPECT_EQ(1, CellAt(console.screen, 24, 80).code == ' ');  // 79 characters never scroll
  EXPECT_EQ("top", RowText(console.screen, 1).substr(0, 3));
  // Fills column 80, so the whole row moves up to row 23 and row 24 comes up blank, while row 25
  // keeps its text.
  PrintText(console, "b");  // the 80th character of row 24 scrolls
  EXPECT_EQ(24, console.cursorRow);
  EXPECT_EQ(1, console.cursorColumn);
  EXPECT_EQ(std::string(79, 'a') + "b", RowText(console.screen, 23));
  EXPECT_EQ(std::string(80, ' '), RowText(console.screen, 24));
  EXPECT_EQ("bottom", RowText(console.screen, 25).substr(0, 6));
  EXPECT_NE("top", RowText(console.screen, 1).substr(0, 3));
}

TEST(PrintText, FormFeedClearsAndBellRings) {
  Console console;
  PrintText(console, "junk\x0cX\x07");
  EXPECT_EQ('X', CellAt(console.screen, 1, 1).code);
  EXPECT_EQ(' ', CellAt(console.screen, 1, 2).code);
  EXPECT_EQ(1, console.terminal.headless.bells);
}

TEST(PrintText, UsesCurrentColours) {
  Console console;
  // Foreground 30 is 16 + 14: colour 14 with blinking, which the attribute keeps as a separate
  // property.
  SetColor(console, 30, 1, 4);
  PrintText(console, "A");
  uint8_t attribute = CellAt(console.screen, 1, 1).attribute;
  EXPECT_EQ(14, AttributeForeground(attribute));
  EXPECT_EQ(1, AttributeBackground(attribute));
  EXPECT_TRUE(AttributeBlinks(attribute));
  EXPECT_EQ(4, console.screen.border);
  SetColor(console, 7, 0);
  EXPECT_EQ(4, console.screen.border);  // an omitted border stays
}

TEST(PrintsNothingNew, SaysWhatPrintingThereWouldDo) {
  // The oracle is the print itself, on a second console holding the same screen: at the edges
  // of the rows that wrap, the row that scrolls and row 25, over cells that hold the text, that
  // differ in one glyph, and that differ only in colour.
  const int rows[] = {1, 23, 24, 25};
  const int columns[] = {1, 2, 40, 79, 80};
  const std::string texts[] = {"A", "AB", "AAAA", std::string(80, 'A')};
  for (int differing = 0; differing < 3; ++differing) {
    Console console;
    ClearScreen(console);
    for (int row = 1; row <= 25; ++row) {
      Locate(console, row, 1);
      PrintGlyphs(console, std::string(80, 'A'));
    }
    if (differing == 1) CellAt(console.screen, 24, 1).code = 'B';
    if (differing == 2) CellAt(console.screen, 25, 80).attribute = 0x17;
    for (int row : rows) {
      for (int column : columns) {
        for (const std::string& text : texts) {
          Console printed;
          printed.screen = console.screen;
          Locate(printed, row, column);
          PrintTextAsGlyphs(printed, text);
          EXPECT_EQ(printed.screen == console.screen, PrintsNothingNew(console, row, column, text))
              << "row " << row << ", column " << column << ", " << text.size()
              << " characters, screen " << differing;
        }
      }
    }
  }
}

// The tests run the program's own checks whatever the build type: a write outside the 80 by 25
// cells stops the run instead of landing in memory beside the screen.
// The cell the editor shows under its cursor is the drawn skeleton's, whether or not a byte in
// the rows moves the cursor while they are drawn.
TEST(ShownSkeletonCode, IsTheDrawnSkeletonsCell) {
  std::vector<std::string> plain(24, std::string(80, 'a'));
  plain[23][79] = 'z';
  std::vector<std::string> tab = plain;
  tab[4][10] = '\t';
  std::vector<std::string> formFeed = plain;
  formFeed[20][0] = '\x0c';
  std::vector<std::string> cursorLeft = plain;
  cursorLeft[7][3] = '\x1d';
  for (const auto& rows : {plain, tab, formFeed, cursorLeft}) {
    Screen drawn = DrawnSkeleton(rows);
    for (int row = 1; row <= 24; ++row) {
      for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(CellAt(drawn, row, column).code, ShownSkeletonCode(rows, row, column))
            << "row " << row << ", column " << column;
      }
    }
  }
}

TEST(ScreenDeathTest, ACellOutsideTheScreenStopsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Screen screen;
  for (auto [row, column] : {std::pair{26, 1}, {0, 1}, {1, 81}, {25, 0}}) {
    EXPECT_DEATH(CellAt(screen, row, column).code = 'X', "") << row << ", " << column;
  }
}

TEST(KeyLine, ShowsNumbersAndSixCharactersInReverse) {
  Console console;
  SetFunctionKey(console, 1, "\xc9");
  SetFunctionKey(console, 10, "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(15u, console.functionKeys[9].size());
  EXPECT_EQ(' ', CellAt(console.screen, 25, 1).code);  // off: nothing shown
  ShowKeyLine(console, true);
  std::string row = RowText(console.screen, 25);
  // Key 1's field is its digit, one character, five blanks of padding and the closing blank, so
  // key 2's digit is the ninth character.
  EXPECT_EQ("1\xc9      2", row.substr(0, 9));
  // Key 10 starts at column 73, index 72 in the string; only six of its 15 stored characters fit.
  EXPECT_EQ("0ABCDEF ", row.substr(72, 8));
  // The default colours 7 on 0 appear swapped, as 0 on 7.
  EXPECT_EQ(0, AttributeForeground(CellAt(console.screen, 25, 2).attribute));
  EXPECT_EQ(7, AttributeBackground(CellAt(console.screen, 25, 2).attribute));
  SetFunctionKey(console, 2, "Q");
  EXPECT_EQ('Q', CellAt(console.screen, 25, 10).code);  // redrawn at once
  ClearScreen(console);
  EXPECT_EQ('1', CellAt(console.screen, 25, 1).code);
  ShowKeyLine(console, false);
  EXPECT_EQ(std::string(80, ' '), RowText(console.screen, 25));
}

TEST(Locate, Row25WithKeyLineOnEndsTheRun) {
  Console console;
  Locate(console, 25, 1);  // allowed while the key line is off
  ShowKeyLine(console, true);
  // Caught by hand rather than with EXPECT_THROW, because the status and the report are checked
  // too.
  try {
    Locate(console, 25, 1);
    FAIL() << "Locate(25, 1) with the key line on must end the run";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(1, end.status);
    EXPECT_NE(std::string::npos, end.report.find("Illegal function call"));
  }
}

TEST(ReadKey, FunctionKeyDeliversItsString) {
  Console console;
  SetFunctionKey(console, 3, "AB");
  QueueKeys(console.terminal, "<f3><f4>x<idle>");
  std::vector<std::string> names;
  // Five reads for four scripted entries: F3 yields two characters, F4 has no string and arrives
  // as itself, and the idle entry gives one read without a key.
  for (int i = 0; i < 5; ++i) {
    std::optional<Key> key = ReadKey(console);
    names.push_back(key ? KeyName(*key) : "none");
  }
  EXPECT_EQ((std::vector<std::string>{"A", "B", "<f4>", "x", "none"}), names);
  EXPECT_THROW(ReadKey(console), ProgramEnd);  // the script is used up
}

}  // namespace
}  // namespace keyform
