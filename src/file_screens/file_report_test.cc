#include "file_screens/file_report.h"

#include <gtest/gtest.h>

#include "field/field_tables.h"
#include "testing/test_support.h"

namespace keyform {
namespace {

// Row 24 holds the report up to column 79, over whatever was there; a directory name too long
// for it gives way from its start, so that what failed and why stay in view.
TEST(FileReport, TheRowFitsTheReportAndKeepsItsCause) {
  const std::string longDirectory = "/home/someone/a/rather/deep/tree/of/shared/screens/for/the/office";
  struct Case {
    FileError error;
    std::string row;
  } cases[] = {
      {{"SKELETON.DAT", "cannot write", "No space left on device"},
       "SKELETON.DAT: cannot write: No space left on device"},
      {{longDirectory, "cannot search", "Permission denied"},
       "...deep/tree/of/shared/screens/for/the/office: cannot search: Permission denied"},
  };
  for (const Case& c : cases) {
    std::string row = FileErrorRow(c.error);
    EXPECT_EQ(79u, row.size());
    EXPECT_EQ(c.row.substr(0, 79), row.substr(0, c.row.size())) << row;
    EXPECT_EQ(std::string(79 - std::min<size_t>(79, c.row.size()), ' '),
              row.substr(std::min<size_t>(79, c.row.size())));
  }
}

// Where the real terminal sleeps across polls, a report waiting for its key wakes no more often
// than a message waiting for one; the headless backend counts the wake-ups. Both take the whole
// key, so the rest of a function key's string is not typed on.
TEST(FileReport, WaitsForItsKeyAsAFieldDoes) {
  auto waitsFor = [](bool report) {
    auto program = testing::MakeProgram({}, "<idle*40><f1>");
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
