#include "store/file_report.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace keyform
