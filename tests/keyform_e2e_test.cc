// End to end: the keyform binary in a detached tmux session of 80 by 25, keys sent with
// send-keys, the pane captured, and the skeleton files checked afterwards.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>

#include "store/skeleton_files.h"
#include "test/keyform_pane.h"
#include "test/need_tool.h"
#include "test/test_support.h"

namespace keyform {
namespace {

using test::ReadFile;
using test::TempDirectory;
using test::WriteFile;

using test::Has;
using test::KeyformSessionCommand;
using test::PassBanners;
using test::SelectSkeleton;
using test::TmuxSession;
using test::WaitForExit;

// These tests drive the keyform binary through a shell in a tmux pane and judge it from outside:
// by the captured screen, the EXIT and MODES marks the shell prints afterwards, and the bytes left
// in the two SKELETON files of the test's directory. Each test starts its own session and waits
// for a known text before it relies on a screen. The file checks at the end come after
// WaitForExit, so keyform can no longer be writing.
class KeyformEndToEnd : public test::TmuxTest {};

TEST_F(KeyformEndToEnd, FirstUseRenameSelectFillSaveAndExit) {
  TmuxSession pane(KeyformSessionCommand(directory.path()));
  ASSERT_TRUE(pane.started());
  std::string problem = PassBanners(pane);
  ASSERT_EQ("", problem);
  // The test wrote neither file, so keyform has created both by the time the catalogue shows. The
  // 40000 blanks are 20 skeletons of 25 records of 80 bytes.
  EXPECT_EQ(FormatNamesFile(DefaultNames()), ReadFile(directory / "SKELETON.MNU"));
  EXPECT_EQ(std::string(40000, ' '), ReadFile(directory / "SKELETON.DAT"));

  // Rename skeleton 1, then ESC at name 2.
  pane.SendKeys("1");
  pane.SendKeys("Enter");
  pane.WaitFor("Press ESCAPE to quit.");
  // Delete takes the old name away before the new one is typed; a leftover character would fail
  // the exact comparison of SKELETON.MNU below.
  for (int i = 0; i < 13; ++i) pane.SendKeys("DC");
  pane.Type("Accounts, 1989");
  pane.SendKeys("Enter");
  pane.WaitFor("Accounts, 1989");
  pane.SendKeys("Escape");
  // "3-Exit" is drawn after the names, so waiting for both texts means the catalogue is complete
  // before the next choice is sent.
  std::string capture = pane.WaitForAll({"Accounts, 1989", "3-Exit"});
  ASSERT_TRUE(Has(capture, "  1  Accounts, 1989")) << capture;

  // Select skeleton 3, fill it, save it with choice 8.
  capture = SelectSkeleton(pane, 3);
  ASSERT_TRUE(Has(capture, "8.  Return to Menu of Skeletons")) << capture;
  pane.SendKeys("6");
  pane.SendKeys("Enter");
  pane.SendKeys("8");
  pane.SendKeys("Enter");
  capture = pane.WaitForAll({"Menu of SKELETONS", "3-Exit"});
  ASSERT_TRUE(Has(capture, "Menu of SKELETONS")) << capture;
  pane.SendKeys("3");
  pane.SendKeys("Enter");
  ASSERT_TRUE(WaitForExit(pane)) << pane.Capture();
  // The shell prints the modes mark after the exit status, so seeing EXIT= alone does not mean
  // that this line is there yet.
  capture = pane.WaitFor("MODES=RESTORED");
  EXPECT_TRUE(Has(capture, "Skeleton Generator Program Ended")) << capture;
  EXPECT_TRUE(Has(capture, "EXIT=0")) << capture;
  EXPECT_TRUE(Has(capture, "MODES=RESTORED")) << capture;

  std::array<std::string, 20> names = DefaultNames();
  names[0] = "Accounts, 1989";
  EXPECT_EQ(FormatNamesFile(names), ReadFile(directory / "SKELETON.MNU"));
  std::string data = ReadFile(directory / "SKELETON.DAT");
  std::string expected(40000, ' ');
  // Skeleton 3 starts at record 2 * 25 = 50, counted from 0, so record 74 is its 25th and starts
  // at byte 5920. Its 24 text rows were blank already, so the fill shows only in these six bytes.
  expected.replace(74 * 80, 6, " 70000");
  EXPECT_EQ(expected, data);
}

// The Linux console has no alternate screen: the catalogue would stay above the end line.
TEST_F(KeyformEndToEnd, WithoutAnAlternateScreenTheEndLineIsAloneOnAClearedScreen) {
  TmuxSession pane("echo SHELL-BEFORE; " + KeyformSessionCommand(directory.path(), {"linux", "C.UTF-8", ""}));
  ASSERT_TRUE(pane.started());
  ASSERT_EQ("", PassBanners(pane));
  pane.SendKeys("3 Enter");
  ASSERT_TRUE(WaitForExit(pane)) << pane.Capture();
  std::string capture = pane.WaitFor("MODES=RESTORED");
  std::vector<std::string> lines = test::Lines(capture);
  ASSERT_GE(lines.size(), 3u) << capture;
  // With the end line in row 0, neither SHELL-BEFORE nor the catalogue can still stand above it;
  // the loop below rules out remains underneath.
  EXPECT_EQ("Skeleton Generator Program Ended", lines[0]) << capture;
  EXPECT_EQ("EXIT=0", lines[1]) << capture;
  EXPECT_EQ("MODES=RESTORED", lines[2]) << capture;
  for (size_t row = 3; row < lines.size(); ++row) EXPECT_EQ("", lines[row]) << capture;
}

TEST_F(KeyformEndToEnd, AHangUpSavesTheLoadedSkeletonAndGivesTheTerminalBack) {
  WriteFile(directory / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
  std::string data;
  // Neighbouring records hold different letters (record 50 is all Z, record 49 all Y), so a save
  // that lands one record off shows in the comparison.
  for (int r = 1; r <= 500; ++r) data += std::string(80, static_cast<char>('A' + r % 26));
  WriteFile(directory / "SKELETON.DAT", data);
  TmuxSession pane(KeyformSessionCommand(directory.path()));
  ASSERT_TRUE(pane.started());
  ASSERT_EQ("", PassBanners(pane));

  SelectSkeleton(pane, 3);
  // Fill skeleton 3, then open the editor, whose help screen shows that the fill is done.
  pane.SendKeys("6");
  pane.SendKeys("Enter");
  pane.SendKeys("2");
  pane.SendKeys("Enter");
  std::string capture = pane.WaitFor("CURSOR CONTROL");
  ASSERT_TRUE(Has(capture, "CURSOR CONTROL")) << capture;

  long keyform = test::KeyformPid(pane);
  // The check must come before kill: a process id of 0 would send the signal to the test's own
  // process group.
  ASSERT_GT(keyform, 0) << "keyform's process id";
  ASSERT_EQ(0, ::kill(static_cast<pid_t>(keyform), SIGHUP));
  ASSERT_TRUE(WaitForExit(pane)) << pane.Capture();
  capture = pane.WaitFor("MODES=RESTORED");
  // 129 is 128 + SIGHUP (1), and the usual end line must be missing because the run did not end
  // through choice 3.
  EXPECT_TRUE(Has(capture, "EXIT=129")) << capture;
  EXPECT_TRUE(Has(capture, "MODES=RESTORED")) << capture;
  EXPECT_FALSE(Has(capture, "Skeleton Generator Program Ended")) << capture;

  std::string expected = data;
  // Only skeleton 3 may differ: its 24 text rows turn blank and its 25th record gets a new start,
  // keeping the other 74 letters. Every other record must come back as it was.
  expected.replace(50 * 80, 24 * 80, std::string(24 * 80, ' '));
  expected.replace(74 * 80, 6, " 70000");
  EXPECT_EQ(expected, ReadFile(directory / "SKELETON.DAT"));
  EXPECT_EQ(FormatNamesFile(DefaultNames()), ReadFile(directory / "SKELETON.MNU"));
}

TEST_F(KeyformEndToEnd, AFileFailureIsReportedAfterTheTerminalIsRestored) {
  std::string names = FormatNamesFile(DefaultNames());
  names = names.substr(0, names.rfind("MENU")) + "\x1a";  // 19 names
  WriteFile(directory / "SKELETON.MNU", names);
  WriteFile(directory / "SKELETON.DAT", std::string(40000, 'x'));
  TmuxSession pane(KeyformSessionCommand(directory.path()));
  ASSERT_TRUE(pane.started());
  // PassBanners cannot be used here, since it waits for a catalogue that never shows: the names
  // are refused after the title screen is answered.
  pane.WaitForAll({"Dear Programmers", "Please press the ENTER key"});
  pane.SendKeys("Enter");
  pane.WaitFor("G E N E R A T O R");
  pane.SendKeys("Enter");
  ASSERT_TRUE(WaitForExit(pane)) << pane.Capture();
  std::string capture = pane.WaitFor("MODES=RESTORED");
  // The report and the exit mark are matched as one text, which proves that the message stands on
  // the shell's screen directly above EXIT=1.
  EXPECT_TRUE(Has(capture,
                  "keyform: SKELETON.MNU: cannot read: Input past end (fewer than 20 names)\nEXIT=1"))
      << capture;
  EXPECT_TRUE(Has(capture, "MODES=RESTORED")) << capture;
  // A failed start must leave both files byte for byte as they were, the short names file
  // included.
  EXPECT_EQ(names, ReadFile(directory / "SKELETON.MNU"));
  EXPECT_EQ(std::string(40000, 'x'), ReadFile(directory / "SKELETON.DAT"));
}

TEST_F(KeyformEndToEnd, ATerminalThatCannotPlaceTheCursorIsRefusedWithAReport) {
  TmuxSession pane(KeyformSessionCommand(directory.path(), {"dumb", "", ""}));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(WaitForExit(pane)) << pane.Capture();
  // No further wait is needed: the report comes before the exit mark, which is already on the
  // screen.
  std::string capture = pane.Capture();
  EXPECT_TRUE(Has(capture, "cannot place the cursor")) << capture;
  EXPECT_TRUE(Has(capture, "EXIT=2")) << capture;
  EXPECT_FALSE(std::filesystem::exists(directory / "SKELETON.DAT")) << "nothing is set up";
}

}  // namespace
}  // namespace keyform
