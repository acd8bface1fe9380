#include "editor/design_editor.h"

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "console/key_codes.h"
#include "console/program_end.h"
#include "program.h"
#include "test/test_support.h"

namespace keyform {
namespace {

const std::string kBlanks(80, ' ');

// Skeleton 3: blank rows, white on blue, green border.
const test::SkeletonSetup kSkeleton3{.number = 3, .colours = " 7 1 2"};

// Runs the editor: true when it was left with ESC, false when the script ran out inside it.
bool Edit(Program& program) {
  try {
    RunDesignEditor(program);
    return true;
  } catch (const ProgramEnd& end) {
    // A ProgramEnd for any other reason fails the test with its report. The caller still gets
    // false and goes on to its own checks.
    EXPECT_TRUE(end.inputEnded) << end.report;
    return false;
  }
}

// The CP437 text at `row` from `column`, as long as `utf8` is, for comparing with `utf8`.
std::string Shown(const Screen& screen, int row, int column, std::string_view utf8) {
  // The length is counted in CP437 characters, one per cell, not in UTF-8 bytes. "1╔      2" is 9
  // cells but 11 bytes, so its byte length would take in two columns too many.
  return Utf8FromCp437(RowText(screen, row).substr(column - 1, Cp437FromUtf8(utf8).size()));
}

// Joins the rows without separators. With 80 characters in each row, the cell at row r, column c
// is at index (r - 1) * 80 + c - 1.
std::string StoredText(const Store& store) {
  std::string text;
  for (const std::string& row : store.rows) text += row;
  return text;
}

// Row 24, column 80 is reached by wrapping and then pulled back one column: Left from 1,1 wraps to
// 24,80 and ends on 24,79, as does Down from 23,80. The pulled-back column is not remembered, so
// Up from 24,79 gives 23,79. End is not a key MoveCursor handles and leaves the position alone.
TEST(MoveCursorTest, WrapsAndClampsOffRow24Column80) {
  struct Case {
    int row, column, code, expectedRow, expectedColumn;
  } cases[] = {
      {24, 79, kRight, 24, 79}, {23, 80, kRight, 24, 1},  {5, 80, kRight, 6, 1},
      {1, 1, kLeft, 24, 79},    {24, 1, kLeft, 23, 80},   {5, 1, kLeft, 4, 80},
      {1, 80, kUp, 24, 79},     {1, 40, kUp, 24, 40},     {23, 80, kDown, 24, 79},
      {24, 79, kDown, 1, 79},   {24, 5, kDown, 1, 5},     {24, 79, kHome, 1, 1},
      {12, 80, kHome, 1, 1},    {7, 7, kEnd, 7, 7},       {24, 79, kUp, 23, 79},
  };
  for (const Case& c : cases) {
    EditorState editor;
    editor.cursorRow = c.row;
    editor.cursorColumn = c.column;
    MoveCursor(editor, c.code);
    EXPECT_EQ(c.expectedRow, editor.cursorRow) << c.row << "," << c.column << " key " << c.code;
    EXPECT_EQ(c.expectedColumn, editor.cursorColumn) << c.row << "," << c.column << " key " << c.code;
  }
}

TEST(DesignEditorTest, KeysStoreMoveOrChangeNothing) {
  struct Case {
    const char* keys;  // after the key that ends the help screen's pause
    int row, column;
    std::vector<std::tuple<int, int, char>> stored;  // row, column, character
  } cases[] = {
      {"ab", 1, 3, {{1, 1, 'a'}, {1, 2, 'b'}}},
      {"<left>ab", 24, 79, {{24, 79, 'b'}}},          // row 24, column 79 is the last cell
      {"<up><left>q", 24, 1, {{23, 80, 'q'}}},        // row 23, column 80, then on to row 24
      {"<right><right><enter>", 2, 1, {}},
      {"<up><right><right><enter>", 1, 1, {}},        // ENTER on row 24
      {"<left><home>", 1, 1, {}},
      {"<down><down>x<enter>y", 4, 2, {{3, 1, 'x'}, {4, 1, 'y'}}},
      {"<right>\"<right>", 1, 3, {}},                  // the double quote is refused
      {"<right><down><end><pgup><pgdn><ins><del><s-f1><c-f3><a-f1><alt-q><alt-z><c-left><unknown>",
       2, 2, {}},
      {"<bs><tab>é", 1, 4, {{1, 1, '\x08'}, {1, 2, '\x09'}, {1, 3, '\x82'}}},
      // Characters with ESC's and ENTER's numbers are stored, not acted on.
      {"←♪x", 1, 4, {{1, 1, '\x1b'}, {1, 2, '\x0d'}, {1, 3, 'x'}}},
      // A paste's line ends go on in the next row here.
      {"a<paste-rest><enter><paste-rest>b", 2, 2, {{1, 1, 'a'}, {2, 1, 'b'}}},
  };
  for (const Case& c : cases) {
    test::TempDirectory directory;
    auto program = test::LoadedSkeleton(directory.path(), std::string("<enter>") + c.keys, kSkeleton3);
    EXPECT_FALSE(Edit(*program)) << c.keys;
    std::string expected = std::string(24 * 80, ' ');
    for (auto [row, column, character] : c.stored) expected[(row - 1) * 80 + column - 1] = character;
    EXPECT_EQ(expected, StoredText(program->store)) << c.keys;
    EXPECT_EQ(c.row, program->editor.cursorRow) << c.keys;
    EXPECT_EQ(c.column, program->editor.cursorColumn) << c.keys;
    EXPECT_EQ(80u, program->store.rows[23].size()) << c.keys;
  }
}

TEST(DesignEditorTest, EntryShowsHelpThenPauseThenTheSkeletonWithTheKeyLine) {
  test::TempDirectory directory;
  auto program = test::LoadedSkeleton(directory.path(), "<snap><f10><snap>", kSkeleton3);
  program->store.rows[0].replace(0, 5, "Hello");
  SetFunctionKey(program->console, 1, Cp437FromUtf8("╔"));
  SetFunctionKey(program->console, 10, "xyz");  // its whole string ends the pause
  EXPECT_FALSE(Edit(*program));
  const auto& snapshots = program->console.terminal.headless.snapshots;
  ASSERT_EQ(2u, snapshots.size());
  const Screen& help = snapshots[0];
  EXPECT_EQ("╔═════════╗  1.  Use CURSOR", Shown(help, 2, 1, "╔═════════╗  1.  Use CURSOR")) << ScreenDump(help);
  EXPECT_EQ("Please press the ENTER key", RowText(help, 24).substr(0, 26)) << ScreenDump(help);
  EXPECT_EQ(0, help.border);

  const Screen& editor = snapshots[1];
  EXPECT_EQ("Hello" + std::string(75, ' '), RowText(editor, 1)) << ScreenDump(editor);
  EXPECT_EQ("1╔      2", Shown(editor, 25, 1, "1╔      2")) << ScreenDump(editor);
  EXPECT_EQ("0xyz   ", RowText(editor, 25).substr(72, 7));
  EXPECT_EQ(MakeAttribute(7, 1), CellAt(editor, 12, 12).attribute);
  EXPECT_EQ(2, editor.border);
  EXPECT_EQ("Hello" + std::string(75, ' '), program->store.rows[0]);
  EXPECT_EQ(kBlanks, program->store.rows[1]) << "the pause's function key typed into the skeleton";
}

TEST(DesignEditorTest, IdlePassesBlinkTheCursorCellAndNeverStoreTheGlyph) {
  test::TempDirectory directory;
  std::string script = "<enter>";
  for (int i = 0; i < 12; ++i) script += "<idle><snap>";
  auto program = test::LoadedSkeleton(directory.path(), script, kSkeleton3);
  program->store.rows[0][0] = 'M';
  EXPECT_FALSE(Edit(*program));
  std::string shown;
  for (const Screen& screen : program->console.terminal.headless.snapshots) {
    char code = static_cast<char>(CellAt(screen, 1, 1).code);
    shown += code == kCursorGlyph ? '#' : code;
  }
  EXPECT_EQ("##MMMM######", shown);
  EXPECT_EQ(1, program->editor.blinkCount);
  EXPECT_EQ("M" + kBlanks.substr(1), program->store.rows[0]);
  for (int i = 1; i < 24; ++i) EXPECT_EQ(kBlanks, program->store.rows[i]);
  // Only the cursor cell differs between two idle frames.
  Screen first = program->console.terminal.headless.snapshots[1];
  Screen second = program->console.terminal.headless.snapshots[2];
  CellAt(first, 1, 1) = CellAt(second, 1, 1);
  EXPECT_EQ(first, second);
}

TEST(DesignEditorTest, BlinkStateCarriesOverAndTypingDoesNotAdvanceIt) {
  test::TempDirectory directory;
  auto program = test::LoadedSkeleton(directory.path(), "<enter><idle*3><esc>", kSkeleton3);
  program->store.rows[0][0] = 'M';
  EXPECT_TRUE(Edit(*program));
  EXPECT_EQ(3, program->editor.blinkCount);
  EXPECT_EQ("M", program->editor.cursorText);

  // Second entry: the cursor starts at row 1, column 1 again; a typed character keeps the
  // blink and draws the kept cursor text on the cell it moved to.
  QueueKeys(program->console.terminal, "<enter>z<snap>");
  EXPECT_FALSE(Edit(*program));
  EXPECT_EQ(3, program->editor.blinkCount);
  EXPECT_EQ('z', program->store.rows[0][0]);
  const Screen& screen = program->console.terminal.headless.snapshots.back();
  EXPECT_EQ("zM", RowText(screen, 1).substr(0, 2));
  EXPECT_EQ(' ', program->store.rows[0][1]);
}

TEST(DesignEditorTest, StatusLineShowsPositionAndTheNameCutOrPaddedTo21) {
  struct Case {
    std::string name, keys, expected;
  } cases[] = {
      {"Short", "<down><right>",
       "CURSOR ROW:  2  CURSOR COLUMN:  2       Skeleton Name: Short                    "},
      {"A name much longer than twenty-one", "<left>",
       "CURSOR ROW: 24  CURSOR COLUMN: 79       Skeleton Name: A name much longer th    "},
  };
  for (const Case& c : cases) {
    test::TempDirectory directory;
    auto program = test::LoadedSkeleton(directory.path(), "<enter>" + c.keys + "<snap>", kSkeleton3);
    program->store.names[2] = c.name;
    program->editor.cursorPositionDisplay = true;
    SetFunctionKey(program->console, 1, "A");
    EXPECT_FALSE(Edit(*program));
    EXPECT_EQ(c.expected, StatusLineText(program->editor, program->store).append(4, ' ')) << c.name;
    const Screen& screen = program->console.terminal.headless.snapshots.back();
    EXPECT_EQ(c.expected, RowText(screen, 25)) << ScreenDump(screen);
    EXPECT_EQ(MakeAttribute(7, 1), CellAt(screen, 25, 1).attribute);
    EXPECT_FALSE(program->console.keyLineOn);
  }
}

TEST(DesignEditorTest, EscLeavesKeyLineOffWhiteOnBlackAndTheSkeletonBorder) {
  test::TempDirectory directory;
  auto program = test::LoadedSkeleton(directory.path(), "<enter>Hi<snap><esc>", kSkeleton3);
  SetFunctionKey(program->console, 1, "A");
  EXPECT_TRUE(Edit(*program));
  EXPECT_EQ('1', CellAt(program->console.terminal.headless.snapshots.at(0), 25, 1).code);
  const Console& console = program->console;
  EXPECT_FALSE(console.keyLineOn);
  EXPECT_EQ(kBlanks, RowText(console.screen, 25));
  EXPECT_EQ(7, console.foreground);
  EXPECT_EQ(0, console.background);
  EXPECT_EQ(2, console.screen.border);
  EXPECT_EQ("Hi", program->store.rows[0].substr(0, 2));
}

TEST(DesignEditorTest, LineOperationsKeepTheCursorAndTheBlink) {
  struct Case {
    const char* keys;
    bool redraws;
    const char* row3;
  } cases[] = {
      {"<alt-s>", false, "abcdefg"}, {"<alt-d>", true, "      "},  {"<alt-r>", true, "      "},
      {"<alt-i>", true, "      "},   {"<alt-e>", true, "      "},
  };
  for (const Case& c : cases) {
    test::TempDirectory directory;
    auto program = test::LoadedSkeleton(
        directory.path(), std::string("<enter><down><down>abcdefg<left><left><idle*2><snap>") + c.keys + "<snap>",
        kSkeleton3);
    EXPECT_FALSE(Edit(*program)) << c.keys;
    const auto& snapshots = program->console.terminal.headless.snapshots;
    ASSERT_EQ(2u, snapshots.size());
    EXPECT_EQ(c.redraws, snapshots[0] != snapshots[1]) << c.keys;
    EXPECT_EQ(c.row3, program->store.rows[2].substr(0, std::string_view(c.row3).size())) << c.keys;
    EXPECT_EQ(c.row3, RowText(snapshots[1], 3).substr(0, std::string_view(c.row3).size())) << c.keys;
    EXPECT_EQ(3, program->editor.cursorRow) << c.keys;
    EXPECT_EQ(6, program->editor.cursorColumn) << c.keys;
    // Two Downs, two Lefts and two idle passes advanced it; typing and the ALT key did not.
    EXPECT_EQ(6, program->editor.blinkCount) << c.keys;
  }
}

TEST(DesignEditorTest, APastedScreenIsStoredWithoutWaitsInTheLoop) {
  std::string pasted;
  for (int i = 0; i < 23 * 80 + 79; ++i) pasted += static_cast<char>('!' + i % 90);
  for (char& c : pasted) {
    if (c == '"' || c == '<') c = '.';
  }
  test::TempDirectory directory;
  auto program = test::LoadedSkeleton(directory.path(), "<enter><snap>", kSkeleton3);
  program->editor.cursorPositionDisplay = true;
  EXPECT_FALSE(Edit(*program));
  long pausedAtEntry = program->console.terminal.headless.pausedMilliseconds;
  QueueKeys(program->console.terminal, "<enter>" + pasted + "<snap>");
  EXPECT_FALSE(Edit(*program));
  EXPECT_EQ(pausedAtEntry * 2, program->console.terminal.headless.pausedMilliseconds);
  EXPECT_EQ(pasted, StoredText(program->store).substr(0, pasted.size()));
  EXPECT_EQ(' ', program->store.rows[23][79]);
  const Screen& screen = program->console.terminal.headless.snapshots.back();
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(pasted.substr((row - 1) * 80, 80), RowText(screen, row)) << ScreenDump(screen);
  }
  EXPECT_EQ(pasted.substr(23 * 80, 78), RowText(screen, 24).substr(0, 78));
  EXPECT_EQ(24, program->editor.cursorRow);
  EXPECT_EQ(79, program->editor.cursorColumn);
}

// A framed form: row 1 its top line, so a screen that scrolled or cleared shows at once.
std::array<std::string, kSkeletonRows> FramedRows() {
  std::array<std::string, kSkeletonRows> rows;
  rows[0] = Cp437FromUtf8("╔") + std::string(78, '\xCD') + Cp437FromUtf8("╗");
  for (int r = 1; r < kSkeletonRows; ++r) {
    for (int c = 0; c < kRecordLength; ++c) rows[r] += static_cast<char>('A' + (r * 7 + c) % 26);
  }
  return rows;
}

// The screen right after entry is what the redraw shows; the cursor blinking over any stored
// byte, or leaving it, changes only its own cell, to the cursor glyph or to what the redraw
// showed there: a stored byte acts in the redraw and nowhere else.
TEST(DesignEditorTest, TheCursorOverAStoredControlByteChangesOnlyItsOwnCell) {
  struct Case {
    const char* what;
    std::vector<std::tuple<int, int, char>> bytes;  // row, column, byte
    std::string keys;                              // after the entry's snapshot
  } cases[] = {
      {"a form feed at row 1, column 1, two blink cycles", {{1, 1, '\x0c'}}, "<idle><snap>"},
      {"a bell, a tab, a line feed, a form feed and a return passed over on row 5",
       {{5, 3, '\x07'}, {5, 6, '\t'}, {5, 9, '\n'}, {5, 12, '\x0c'}, {5, 15, '\r'}},
       "<down*4><snap>"},
  };
  for (Case& c : cases) {
    if (c.keys == "<idle><snap>") {
      for (int i = 1; i < 22; ++i) c.keys += "<idle><snap>";
    } else {
      for (int column = 1; column < 17; ++column) c.keys += "<right><snap><idle><snap><idle*3><snap>";
    }
    test::TempDirectory directory;
    test::SkeletonSetup skeleton = kSkeleton3;
    skeleton.rows = FramedRows();
    for (auto [row, column, byte] : c.bytes) skeleton.rows[row - 1][column - 1] = byte;
    auto program = test::LoadedSkeleton(directory.path(), "<enter><snap>" + c.keys, skeleton);
    EXPECT_FALSE(Edit(*program)) << c.what;
    const auto& snapshots = program->console.terminal.headless.snapshots;
    const Screen& entry = snapshots.front();
    int bellsAtEntry = c.bytes.size() > 1 ? 1 : 0;  // the redraw rings the stored bell once
    EXPECT_EQ(bellsAtEntry, program->console.terminal.headless.bells) << c.what;
    std::string shownAtCursor;
    for (size_t k = 1; k < snapshots.size(); ++k) {
      int changed = 0;
      for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) {
          const Cell& now = CellAt(snapshots[k], row, column);
          const Cell& drawn = CellAt(entry, row, column);
          if (now == drawn) continue;
          ++changed;
          EXPECT_EQ(kCursorGlyph, static_cast<char>(now.code))
              << c.what << ", step " << k << ", row " << row << ", column " << column << "\n"
              << ScreenDump(snapshots[k]);
        }
      }
      EXPECT_LE(changed, 1) << c.what << ", step " << k << "\n" << ScreenDump(snapshots[k]);
      if (c.bytes.size() == 1) shownAtCursor += CellAt(snapshots[k], 1, 1).code == '\x08' ? '#' : '-';
    }
    if (c.bytes.size() == 1) {
      EXPECT_EQ("##----#####" "##----#####", shownAtCursor) << c.what;
    }
  }
}

// A tab typed on row 24, or one near the end of row 23 that reaches into it, blanks up to
// column 79 at most: the screen never scrolls, now or at the next entry, and row 1 stays.
TEST(DesignEditorTest, ATabNearTheLastCellNeverScrollsTheScreen) {
  struct Case {
    const char* keys;  // after the key that ends the help screen's pause
    int row, column;   // where the tab is stored
  } cases[] = {
      {"<left*5><tab>", 24, 75},
      {"<left><left><tab>", 24, 78},
      {"<up><left><left><tab>", 23, 79},
  };
  for (const Case& c : cases) {
    test::TempDirectory directory;
    test::SkeletonSetup skeleton = kSkeleton3;
    skeleton.rows = FramedRows();
    auto program =
        test::LoadedSkeleton(directory.path(), std::string("<enter>") + c.keys + "<snap><esc>", skeleton);
    EXPECT_TRUE(Edit(*program)) << c.keys;
    ASSERT_EQ('\t', program->store.rows[c.row - 1][c.column - 1]) << c.keys;
    const Screen typed = program->console.terminal.headless.snapshots.back();
    QueueKeys(program->console.terminal, "<enter>");
    EnterDesignEditor(*program);
    for (const Screen& screen : {typed, program->console.screen}) {
      EXPECT_EQ(skeleton.rows[0], RowText(screen, 1)) << c.keys << "\n" << ScreenDump(screen);
      EXPECT_EQ(' ', CellAt(screen, 24, 80).code) << c.keys << "\n" << ScreenDump(screen);
    }
    const Screen& entered = program->console.screen;
    for (int column = c.column; column <= 79 && c.row == 24; ++column) {
      EXPECT_EQ(' ', CellAt(entered, 24, column).code) << c.keys << ", column " << column << "\n"
                                                        << ScreenDump(entered);
    }
    // The next entry shows what the writer paints.
    Screen drawn = DrawnSkeleton(program->store.rows);
    for (int row = 1; row <= 24; ++row) {
      EXPECT_EQ(RowText(drawn, row), RowText(program->console.screen, row)) << c.keys << ", row " << row;
    }
  }
}

}  // namespace
}  // namespace keyform
