// The options of the screens in a real terminal: -q straight to the catalogue, -C for the files,
// and the SKELETON.BAS that choice 3 writes against the bas export.
#include <gtest/gtest.h>

#include "store/skeleton_files.h"
#include "testing/keyform_command.h"
#include "tests/keyform_pane.h"

namespace keyform {
namespace {

using testing::Has;
using testing::ReadFile;
using testing::RunKeyform;
using testing::ShellQuote;
using testing::TempDirectory;
using testing::TmuxSession;
using testing::WaitForExit;
using testing::WriteFile;

TEST(CommandLineEndToEnd, QuickStartInAnotherDirectoryAndChoice3AgainstTheBasExport) {
  if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDirectory files, elsewhere;
  std::string data = testing::NumberedRecords("-=");
  data.replace(50 * 80, 80, std::string(40, '\xcd') + "\xba\xc9\xbb\xc8\xbc" + std::string(35, '\xb1'));
  data.replace(73 * 80, 80, std::string(79, '\xc4') + "Z");  // the 80th cell of row 24
  data.replace(74 * 80, 6, "14 1 2");
  WriteFile(files / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
  WriteFile(files / "SKELETON.DAT", data);
  TmuxSession pane("cd " + ShellQuote(elsewhere.path().string()) + " && env TERM=tmux-256color " +
                   ShellQuote(KEYFORM_BINARY) + " -q -C " + ShellQuote(files.path().string()) +
                   "; echo EXIT=$?; sleep 30");
  ASSERT_TRUE(pane.started());
  // No key yet: the catalogue comes without the banner screens.
  std::string capture = pane.WaitForAll({"Menu of SKELETONS", "3-Exit"});
  ASSERT_TRUE(Has(capture, "3-Exit")) << capture;
  EXPECT_FALSE(Has(capture, "Please press the ENTER key")) << capture;

  capture = testing::SelectSkeleton(pane, 3);
  ASSERT_TRUE(Has(capture, "Type your selection")) << capture;
  pane.SendKeys("3 Enter");
  pane.WaitFor("10000");
  pane.SendKeys("Enter");
  pane.WaitFor("Type your selection");
  pane.SendKeys("8 Enter");
  pane.WaitForAll({"Menu of SKELETONS", "3-Exit"});
  pane.SendKeys("3 Enter");
  ASSERT_TRUE(WaitForExit(pane)) << pane.Capture();
  EXPECT_TRUE(Has(pane.Capture(), "EXIT=0"));

  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path())) << "every file is in -C's directory";
  std::string written = ReadFile(files / "SKELETON.BAS");
  ASSERT_FALSE(written.empty());
  testing::CommandResult exported = RunKeyform({"export", "3", "bas"}, files.path());
  EXPECT_EQ(0, exported.status);
  EXPECT_EQ(written, exported.out);
}

}  // namespace
}  // namespace keyform
