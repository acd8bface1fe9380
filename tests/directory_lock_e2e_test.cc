// Two keyforms in one directory: the real binary holds it in tmux, a second start is refused
// before it touches anything, and a kill -9 of the first frees the directory again.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "store/skeleton_files.h"
#include "tests/keyform_pane.h"
#include "testing/test_support.h"

namespace keyform {
namespace {

using testing::KeyformPid;
using testing::KeyformSessionCommand;
using testing::PassBanners;
using testing::ReadFile;
using testing::RunCommand;
using testing::TempDirectory;
using testing::TmuxSession;
using testing::WriteFile;

TEST(DirectoryLockEndToEnd, ASecondKeyformIsRefusedUntilTheFirstIsGone) {
  if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDirectory directory;
  const std::string names = FormatNamesFile(DefaultNames());
  const std::string data = testing::NumberedRecords("xyz");
  WriteFile(directory / "SKELETON.MNU", names);
  WriteFile(directory / "SKELETON.DAT", data);
  // What a save killed before its rename leaves, and a user's file that only looks alike.
  WriteFile(directory / "SKELETON.DAT.keyform-unsaved-Q7w2Zk", data.substr(0, 1000));
  WriteFile(directory / "SKELETON.DAT.123456", "backup");

  TmuxSession first(KeyformSessionCommand(directory.path()));
  ASSERT_TRUE(first.started());
  ASSERT_EQ("", PassBanners(first));
  long pid = KeyformPid(first);
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(std::filesystem::exists(directory / "SKELETON.DAT.keyform-unsaved-Q7w2Zk"));
  EXPECT_EQ("backup", ReadFile(directory / "SKELETON.DAT.123456"));

  std::string second = RunCommand("cd " + testing::ShellQuote(directory.path().string()) + " && " +
                                  testing::KeyformCommand() + " </dev/null 2>&1; echo \"EXIT=$?\"");
  EXPECT_EQ("keyform: the skeleton files in " +
                std::filesystem::canonical(directory.path()).string() +
                " are in use by another keyform (process " + std::to_string(pid) + ")\nEXIT=1\n",
            second);
  EXPECT_EQ(names, ReadFile(directory / "SKELETON.MNU"));
  EXPECT_EQ(data, ReadFile(directory / "SKELETON.DAT"));
  EXPECT_TRUE(testing::Has(first.Capture(), "Menu of SKELETONS")) << "the first one runs on";

  ::kill(static_cast<pid_t>(pid), SIGKILL);
  first.WaitFor("EXIT=");
  TmuxSession after(KeyformSessionCommand(directory.path()));
  ASSERT_TRUE(after.started());
  EXPECT_EQ("", PassBanners(after)) << "a killed keyform still held the directory";
}

}  // namespace
}  // namespace keyform
