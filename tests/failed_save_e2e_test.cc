// The real binary on a disk that is full for it (the shell's file-size limit): a failed save
// keeps keyform running with the skeleton in memory, and a stop signal whose save fails still
// gives the terminal back and says what was not saved.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "store/skeleton_files.h"
#include "test/keyform_pane.h"
#include "test/need_tool.h"
#include "test/test_support.h"

namespace keyform {
namespace {

using test::Has;
using test::KeyformPid;
using test::KeyformSessionCommand;
using test::PassBanners;
using test::ReadFile;
using test::SelectSkeleton;
using test::TempDirectory;
using test::TmuxSession;
using test::WaitForExit;
using test::WriteFile;

class FailedSaveEndToEnd : public test::TmuxTest {};

TEST_F(FailedSaveEndToEnd, TheReportStaysUntilAKeyAndAStopSignalStillRestoresTheTerminal) {
  const std::string names = FormatNamesFile(DefaultNames());
  const std::string data = test::NumberedRecords("abc");
  WriteFile(directory / "SKELETON.MNU", names);
  WriteFile(directory / "SKELETON.DAT", data);
  // Files may not grow past 30 blocks (15 or 30 KB, as the shell counts them): neither a new
  // copy of SKELETON.DAT nor skeleton 20's records at offset 38,000 can be written.
  TmuxSession pane("ulimit -f 30 && " + KeyformSessionCommand(directory.path()));
  ASSERT_TRUE(pane.started());
  ASSERT_EQ("", PassBanners(pane));
  std::string capture = SelectSkeleton(pane, 20);
  ASSERT_TRUE(Has(capture, "8.  Return to Menu of Skeletons")) << capture;
  pane.SendKeys("6");
  pane.SendKeys("Enter");
  pane.SendKeys("8");
  pane.SendKeys("Enter");
  const std::string report = "SKELETON.DAT: cannot write: the file would exceed the size limit";
  capture = pane.WaitFor(report);
  ASSERT_TRUE(Has(test::PaneRow(capture, 24), report)) << capture;
  pane.SendKeys("Enter");
  capture = pane.WaitFor("Type your selection");
  EXPECT_TRUE(Has(capture, "Change Skeleton - Menu of Functions")) << capture;

  long keyform = KeyformPid(pane);
  ASSERT_GT(keyform, 0);
  ASSERT_EQ(0, ::kill(static_cast<pid_t>(keyform), SIGTERM));
  ASSERT_TRUE(WaitForExit(pane)) << pane.Capture();
  capture = pane.WaitFor("MODES=RESTORED");
  // The line is longer than the pane is wide.
  EXPECT_TRUE(Has(capture, "keyform: " + report + "; skele\nton 20 is not saved")) << capture;
  EXPECT_TRUE(Has(capture, "EXIT=" + std::to_string(128 + SIGTERM))) << capture;
  EXPECT_TRUE(Has(capture, "MODES=RESTORED")) << capture;
  EXPECT_EQ("0", pane.Display("#{alternate_on}")) << "the shell's screen is back";
  EXPECT_EQ(names, ReadFile(directory / "SKELETON.MNU"));
  EXPECT_EQ(data, ReadFile(directory / "SKELETON.DAT"));
}

}  // namespace
}  // namespace keyform
