#include "file_screens/file_report.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace keyform
