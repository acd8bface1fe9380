#include "file_screens/file_report.h"

#include <gtest/gtest.h>

#include "field/field_tables.h"
#include "test/test_support.h"

namespace keyform {
namespace {

// Row 24 holds the report up to column 79, over whatever was there; a directory name too long
// for it gives way from its start, so that what failed and why stay in view; a cause too long
// for one row goes on in row 24 below the name's row, broken at a blank.
TEST(FileReport, TheRowsFitTheReportAndKeepItsCause) {
  const std::string longDirectory = "/home/someone/a/rather/deep/tree/of/shared/screens/for/the/office";
  const std::string longCause =
      "rows 2-5 and 9 need lines longer than BASIC's limit of 255 characters: each POKE costs";
  struct Case {
    FileError error;
    std::vector<std::string> rows;
  } cases[] = {
      {{"SKELETON.DAT", "cannot write", "No space left on device"},
       {"SKELETON.DAT: cannot write: No space left on device"}},
      {{longDirectory, "cannot search", "Permission denied"},
       {"...deep/tree/of/shared/screens/for/the/office: cannot search: Permission denied"}},
      {{"SKELETON.BAS", "not written", longCause},
       {"SKELETON.BAS: not written: rows 2-5 and 9 need lines longer than BASIC's limit",
        "of 255 characters: each POKE costs"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> rows = FileErrorRows(c.error);
    ASSERT_EQ(c.rows.size(), rows.size()) << rows.front();
    for (size_t k = 0; k < rows.size(); ++k) {
      std::string expected = c.rows[k];
      expected.resize(79, ' ');
      EXPECT_EQ(expected, rows[k]);
    }
  }
}

// A long cause takes rows 23 and 24, drawn as glyphs in white on black over the screen.
TEST(FileReport, ALongCauseIsShownOnTwoRows) {
  auto program = test::MakeProgram({}, "<snap>x");
  SetColor(program->console, 14, 1);
  ShowFileErrorUntilKey(program->console, {"SKELETON.BAS", "not written",
                                           "row 7 needs a line longer than BASIC's limit of 255 "
                                           "characters: each \x1E \x1F \x0B costs a POKE"});
  const Screen& shown = program->console.terminal.headless.snapshots.at(0);
  std::string first = "SKELETON.BAS: not written: row 7 needs a line longer than BASIC's limit of 255";
  std::string second = "characters: each \x1E \x1F \x0B costs a POKE";
  EXPECT_EQ(first + std::string(80 - first.size(), ' '), RowText(shown, 23));
  EXPECT_EQ(second + std::string(80 - second.size(), ' '), RowText(shown, 24));
  EXPECT_EQ(MakeAttribute(7, 0), CellAt(shown, 23, 1).attribute);
  EXPECT_EQ(14, program->console.foreground);
}

// Where the real terminal sleeps across polls, a report waiting for its key wakes no more often
// than a message waiting for one; the headless backend counts the wake-ups. Both take the whole
// key, so the rest of a function key's string is not typed on.
TEST(FileReport, WaitsForItsKeyAsAFieldDoes) {
  auto waitsFor = [](bool report) {
    auto program = test::MakeProgram({}, "<idle*40><f1>");
    program->console.terminal.headless.waitsSpanPolls = true;
    SetFunctionKey(program->console, 1, "AB");
    LoadFieldTables(program->field.tables);
    if (report) {
      ShowFileErrorUntilKey(program->console, {"SKELETON.DAT", "cannot write", "Disk full"});
    } else {
      RunField(*program, "24050101OwBP");
    }
    EXPECT_EQ(40, program->console.terminal.headless.idlePolls) << "the wait did not span the polls";
    EXPECT_TRUE(program->console.terminal.headless.script.empty());
    EXPECT_EQ("", program->console.pendingKeyText);
    return program->console.terminal.headless.waits;
  };
  int fieldWaits = waitsFor(false);
  EXPECT_LE(waitsFor(true), fieldWaits);
  EXPECT_LT(fieldWaits, 40);
}

}  // namespace
}  // namespace keyform
