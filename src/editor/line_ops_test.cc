/*
 * Checks the line operations by running them on a skeleton whose rows carry distinct letters and
 * comparing a compact picture of all 24 rows afterwards. The 80th characters are tracked apart
 * from the row bodies, because row 24 may be 79 or 80 long and its last character often moves
 * differently. The redraw tests then look at the screen itself, the colour numbers read from the
 * record, and the exception that out-of-range colours raise.
 */
#include "editor/line_ops.h"

#include <gtest/gtest.h>

#include <functional>

#include "console/program_end.h"
#include "program.h"
#include "test/test_support.h"

namespace keyform {
namespace {

// Row i is 79 copies of the i-th capital and the i-th small letter in column 80, so that
// where each row's body and each 80th character went can be read back at a glance.
test::SkeletonSetup Lettered(size_t row24Length) {
  test::SkeletonSetup skeleton{.colours = " 7 1 0"};
  for (int i = 0; i < kSkeletonRows; ++i) {
    skeleton.rows[i] = std::string(79, static_cast<char>('A' + i)) + static_cast<char>('a' + i);
  }
  // A length of 79 cuts off the 'x', giving the state row 24 has after a fill with blanks.
  skeleton.rows[23].resize(row24Length);
  return skeleton;
}

// Bodies then 80th characters of the 24 rows ('|' for a row 24 of 79, '?' for a mixed body).
std::string Layout(const Store& store) {
  std::string bodies, lasts;
  for (const std::string& row : store.rows) {
    // The first differing character may be at index 79 or be absent altogether; absent gives npos,
    // which also passes, so an all-blank row counts as uniform.
    bool uniform = row.find_first_not_of(row[0], 0) >= 79;
    bodies += uniform ? row[0] : '?';
    lasts += row.size() == 80 ? row[79] : '|';
  }
  return bodies + "/" + lasts;
}

// Covers a source shorter than, longer than and equal to the destination, and an empty one, which
// changes nothing.
TEST(RowCopyTest, OverwritesFromTheStartAndKeepsTheLength) {
  struct Case {
    std::string destination, source, expected;
  } cases[] = {
      {"abcdef", "XY", "XYcdef"},
      {"abc", "WXYZ", "WXY"},
      {"abc", "", "abc"},
      {"abc", "XYZ", "XYZ"},
  };
  for (Case& c : cases) {
    RowCopy(c.destination, c.source);
    EXPECT_EQ(c.expected, c.destination) << "source " << c.source;
  }
}

TEST(LineOperationsTest, MoveRowsAndTheHiddenCellAsTheirRowCopiesSay) {
  using Operation = std::function<void(Program&)>;
  // `expected` is in Layout's form, bodies before the slash and 80th characters after it.
  // DeleteLine(1) on 80-character rows ends in "wxx": row 23 receives row 24's 'x', while row 24
  // keeps its own because only 79 blanks are copied over it. EraseLine(24) copies 80 blanks and so
  // clears that 'x' too.
  struct Case {
    const char* name;
    size_t row24Length;
    Operation run;
    const char* expected;
  } cases[] = {
      {"nothing", 80, [](Program&) {},
       "ABCDEFGHIJKLMNOPQRSTUVWX/abcdefghijklmnopqrstuvwx"},
      {"DeleteLine(24)", 80, [](Program& p) { DeleteLine(p.console, p.store, 24); },
       "ABCDEFGHIJKLMNOPQRSTUVW /abcdefghijklmnopqrstuvwx"},
      {"DeleteLine(1)", 80, [](Program& p) { DeleteLine(p.console, p.store, 1); },
       "BCDEFGHIJKLMNOPQRSTUVWX /bcdefghijklmnopqrstuvwxx"},
      {"DeleteLine(1), row 24 of 79", 79, [](Program& p) { DeleteLine(p.console, p.store, 1); },
       "BCDEFGHIJKLMNOPQRSTUVWX /bcdefghijklmnopqrstuvww|"},
      {"InsertLine(1)", 80, [](Program& p) { InsertLine(p.console, p.store, 1); },
       " ABCDEFGHIJKLMNOPQRSTUVW/ abcdefghijklmnopqrstuvw"},
      {"InsertLine(1), row 24 of 79", 79, [](Program& p) { InsertLine(p.console, p.store, 1); },
       " ABCDEFGHIJKLMNOPQRSTUVW/ abcdefghijklmnopqrstuv|"},
      {"InsertLine(24)", 80, [](Program& p) { InsertLine(p.console, p.store, 24); },
       "ABCDEFGHIJKLMNOPQRSTUVW /abcdefghijklmnopqrstuvw "},
      {"EraseLine(24)", 80, [](Program& p) { EraseLine(p.console, p.store, 24); },
       "ABCDEFGHIJKLMNOPQRSTUVW /abcdefghijklmnopqrstuvw "},
      {"EraseLine(5)", 80, [](Program& p) { EraseLine(p.console, p.store, 5); },
       "ABCD FGHIJKLMNOPQRSTUVWX/abcd fghijklmnopqrstuvwx"},
      {"ReplaceLine(5) before any save", 80,
       [](Program& p) { ReplaceLine(p.console, p.store, p.editor, 5); },
       "ABCD FGHIJKLMNOPQRSTUVWX/abcd fghijklmnopqrstuvwx"},
      {"ReplaceLine(24) before any save", 80,
       [](Program& p) { ReplaceLine(p.console, p.store, p.editor, 24); },
       "ABCDEFGHIJKLMNOPQRSTUVW /abcdefghijklmnopqrstuvwx"},
      {"SaveLine(24), ReplaceLine(5)", 80,
       [](Program& p) {
         // Row 24 is saved with its 'x', so row 5 takes both the X body and the 'x' in column 80.
         SaveLine(p.editor, p.store, 24);
         ReplaceLine(p.console, p.store, p.editor, 5);
       },
       "ABCDXFGHIJKLMNOPQRSTUVWX/abcdxfghijklmnopqrstuvwx"},
      {"SaveLine(24), ReplaceLine(5), row 24 of 79", 79,
       [](Program& p) {
         // Here the saved row has no 80th character; the buffer supplies a blank, which replaces
         // row 5's 'e'.
         SaveLine(p.editor, p.store, 24);
         ReplaceLine(p.console, p.store, p.editor, 5);
       },
       "ABCDXFGHIJKLMNOPQRSTUVWX/abcd fghijklmnopqrstuvw|"},
      {"SaveLine(3), ReplaceLine(24)", 80,
       [](Program& p) {
         // Row 24 takes the C body but not the 'c', since ReplaceLine passes just 79 characters to
         // it.
         SaveLine(p.editor, p.store, 3);
         ReplaceLine(p.console, p.store, p.editor, 24);
       },
       "ABCDEFGHIJKLMNOPQRSTUVWC/abcdefghijklmnopqrstuvwx"},
      {"InsertLine(10), DeleteLine(10): row 23's last character comes back", 80,
       [](Program& p) { InsertLine(p.console, p.store, 10); DeleteLine(p.console, p.store, 10); },
       "ABCDEFGHIJKLMNOPQRSTUVW /abcdefghijklmnopqrstuvww"},
      {"InsertLine(10), row 24 of 79", 79, [](Program& p) { InsertLine(p.console, p.store, 10); },
       "ABCDEFGHI JKLMNOPQRSTUVW/abcdefghi jklmnopqrstuv|"},
  };
  for (const Case& c : cases) {
    // A fresh program for each case keeps one case's moves and saved line out of the next.
    auto program = test::LoadedSkeleton({}, "", Lettered(c.row24Length));
    c.run(*program);
    EXPECT_EQ(c.expected, Layout(program->store)) << c.name;
    // Lengths are checked separately because an operation that resized a row could still leave the
    // expected letters.
    EXPECT_EQ(c.row24Length, program->store.rows[23].size()) << c.name;
    for (int i = 0; i < 23; ++i) EXPECT_EQ(80u, program->store.rows[i].size()) << c.name;
  }
}

TEST(LineOperationsTest, SaveLineKeepsEightyCharactersAndLeavesTheScreenAlone) {
  for (size_t length : {80u, 79u}) {
    auto program = test::LoadedSkeleton({}, "", Lettered(length));
    // A copy of the whole screen, so that any redraw or stray print during the save shows up in
    // the comparison.
    Screen before = program->console.screen;
    SaveLine(program->editor, program->store, 24);
    EXPECT_EQ(std::string(79, 'X') + (length == 80 ? "x" : " "), program->editor.savedLine);
    EXPECT_EQ(before, program->console.screen);
  }
}

TEST(RedrawSkeletonTest, ShowsRowsInTheColourRecordsColoursWithoutTheHiddenCell) {
  auto program = test::LoadedSkeleton({}, "", Lettered(80));
  // Replaces just the six colour characters, read as three pairs: "14", " 1" and " 3".
  program->store.colourRecord.replace(0, 6, "14 1 3");
  // The redraw has to replace this 7 with the record's 14; drawing with the stored number would
  // fail below.
  program->store.foreground = 7;  // as after a fill: the numbers differ from the record
  SaveLine(program->editor, program->store, 1);          // leaves the screen as it was
  RedrawSkeleton(program->console, program->store);
  const Screen& screen = program->console.screen;
  EXPECT_EQ(14, program->store.foreground);
  EXPECT_EQ(1, program->store.background);
  EXPECT_EQ(3, program->store.border);
  EXPECT_EQ(3, screen.border);
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(program->store.rows[row - 1], RowText(screen, row));
  // The stored row still ends in 'x', but column 80 shows a blank because the redraw leaves that
  // character out.
  EXPECT_EQ(std::string(79, 'X') + " ", RowText(screen, 24)) << ScreenDump(screen);
  EXPECT_EQ(std::string(80, ' '), RowText(screen, 25));
  EXPECT_EQ(MakeAttribute(14, 1), CellAt(screen, 12, 40).attribute);
  // No row text reaches this cell or row 25, so their colours come from the clearing of the
  // screen.
  EXPECT_EQ(MakeAttribute(14, 1), CellAt(screen, 24, 80).attribute);
  EXPECT_EQ(MakeAttribute(14, 1), CellAt(screen, 25, 1).attribute);
}

TEST(RedrawSkeletonTest, ReadsEachTwoCharacterColourField) {
  for (const test::ColourReading& c : test::kColourReadings) {
    auto program = test::LoadedSkeleton({}, "", Lettered(80));
    program->store.colourRecord.replace(0, 6, c.record);
    // The redraw is the route by which the record's text becomes the three numbers, so both the
    // store and a drawn cell are checked.
    RedrawSkeleton(program->console, program->store);
    EXPECT_EQ(c.foreground, program->store.foreground) << c.record;
    EXPECT_EQ(c.background, program->store.background) << c.record;
    EXPECT_EQ(c.border, program->store.border) << c.record;
    EXPECT_EQ(MakeAttribute(c.foreground, c.background), CellAt(program->console.screen, 1, 1).attribute)
        << c.record;
  }
}

TEST(RedrawSkeletonTest, ColoursNoScreenCanShowEndTheRunWithAReport) {
  // Each record breaks one limit: foreground 99 is above 31, background 9 above 7, border 16 above
  // 15, and foreground -1 is below 0.
  for (const char* record : {"99 0 0", " 7 9 0", " 7 016", "-1 0 0"}) {
    auto program = test::LoadedSkeleton({}, "", Lettered(80));
    program->store.colourRecord.replace(0, 6, record);
    try {
      RedrawSkeleton(program->console, program->store);
      // Reached only if nothing was thrown; ADD_FAILURE does not stop the test, so the remaining
      // records are still tried.
      ADD_FAILURE() << record << " was drawn";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(1, end.status) << record;
      EXPECT_NE(std::string::npos, end.report.find("Illegal function call")) << record;
    }
  }
}

}  // namespace
}  // namespace keyform
