// A whole run: choice 6 fills a skeleton with blanks, the editor shows it, choice 8 saves it.
#include <gtest/gtest.h>

#include <string>

#include "console/screen.h"
#include "store/skeleton_files.h"
#include "test/whole_run.h"

namespace keyform {
namespace {

TEST(FillWithBlanksTest, AFillThenChoice8WritesTheBlankSkeletonAndItsRecordOnlyForThatSkeleton) {
  test::TempDirectory directory;
  std::string data(kDataFileSize, '#');
  data.replace((6 * 25 + 24) * 80, 80, "14 1 2" + std::string(74, ' '));
  test::WriteFile(directory / "SKELETON.DAT", data);
  test::WriteFile(directory / "SKELETON.MNU", FormatNamesFile(DefaultNames()));

  // Fill skeleton 7, look at it in the editor, save it with choice 8.
  test::Run run = test::RunScript(
      directory.path(),
      std::string(test::kPastBanners) + "2<enter>07<enter>6<enter>2<enter><enter><snap><esc>8<enter>");
  ASSERT_TRUE(run.end.inputEnded) << run.end.report;
  ASSERT_EQ(1u, run.program->console.terminal.headless.snapshots.size());

  std::string expected = data;
  expected.replace(6 * 25 * 80, 24 * 80, std::string(24 * 80, ' '));
  expected.replace((6 * 25 + 24) * 80, 6, " 70000");
  EXPECT_EQ(expected, test::ReadFile(directory / "SKELETON.DAT"));
  EXPECT_EQ(79u, run.program->store.rows[23].size());

  const Screen& editor = run.program->console.terminal.headless.snapshots[0];
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(std::string(80, ' '), RowText(editor, row)) << ScreenDump(editor);
    EXPECT_EQ(MakeAttribute(7, 0), CellAt(editor, row, 40).attribute) << "row " << row;
  }
  EXPECT_EQ(0, editor.border);
}

}  // namespace
}  // namespace keyform
