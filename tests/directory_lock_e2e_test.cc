// Two keyforms in one directory: the real binary holds it in tmux, a second start is refused
// before it touches anything, and a kill -9 of the first frees the directory again.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "store/skeleton_files.h"
#include "test/keyform_pane.h"
#include "test/need_tool.h"
#include "test/test_support.h"

namespace keyform {
namespace {

using test::KeyformPid;
using test::KeyformSessionCommand;
using test::PassBanners;
using test::ReadFile;
using test::RunCommand;
using test::TempDirectory;
using test::TmuxSession;
using test::WriteFile;

// What a second keyform says when `directory` is held by keyform `pid`.
std::string InUse(const std::filesystem::path& directory, long pid) {
  return "keyform: " + std::filesystem::canonical(directory).string() +
         ": cannot take the skeleton files: another keyform has them (process " +
         std::to_string(pid) + ")\n";
}

// keyform started in `directory` with standard input from /dev/null: what it printed and its
// exit status.
std::string SecondStart(const std::filesystem::path& directory) {
  return RunCommand("cd " + test::ShellQuote(directory.string()) + " && " +
                    test::KeyformCommand() + " </dev/null 2>&1; echo \"EXIT=$?\"");
}

class DirectoryLockEndToEnd : public test::TmuxTest {};

TEST_F(DirectoryLockEndToEnd, ASecondKeyformIsRefusedUntilTheFirstIsGone) {
  const std::string names = FormatNamesFile(DefaultNames());
  const std::string data = test::NumberedRecords("xyz");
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

  std::string second = SecondStart(directory.path());
  EXPECT_EQ(InUse(directory.path(), pid) + "EXIT=1\n", second);
  EXPECT_EQ(names, ReadFile(directory / "SKELETON.MNU"));
  EXPECT_EQ(data, ReadFile(directory / "SKELETON.DAT"));
  EXPECT_TRUE(test::Has(first.Capture(), "Menu of SKELETONS")) << "the first one runs on";

  ::kill(static_cast<pid_t>(pid), SIGKILL);
  first.WaitFor("EXIT=");
  TmuxSession after(KeyformSessionCommand(directory.path()));
  ASSERT_TRUE(after.started());
  EXPECT_EQ("", PassBanners(after)) << "a killed keyform still held the directory";
}

// A catalogue shared through symbolic links (Y's files lead to X's): whichever of X and Y
// keyform holds, a second one in the other is refused and named the directory that really
// holds the files.
TEST_F(DirectoryLockEndToEnd, ACatalogueSharedThroughLinksIsHeldWhereItLives) {
  for (bool firstInX : {true, false}) {
    TempDirectory top;
    std::filesystem::path x = top / "X";
    std::filesystem::path y = top / "Y";
    std::filesystem::create_directories(x);
    std::filesystem::create_directories(y);
    const std::string names = FormatNamesFile(DefaultNames());
    WriteFile(x / "SKELETON.MNU", names);
    WriteFile(x / "SKELETON.DAT", test::NumberedRecords("xyz"));
    std::filesystem::create_symlink("../X/SKELETON.MNU", y / "SKELETON.MNU");
    std::filesystem::create_symlink("../X/SKELETON.DAT", y / "SKELETON.DAT");

    TmuxSession first(KeyformSessionCommand(firstInX ? x : y));
    ASSERT_TRUE(first.started());
    ASSERT_EQ("", PassBanners(first));
    long pid = KeyformPid(first);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(InUse(x, pid) + "EXIT=1\n", SecondStart(firstInX ? y : x)) << firstInX;
    EXPECT_EQ(names, ReadFile(x / "SKELETON.MNU"));
    EXPECT_TRUE(std::filesystem::is_symlink(y / "SKELETON.MNU"));
  }
}

// The directory keyform works in is renamed while it runs and a new one made under the old
// name, where a second keyform starts: the first one's renaming still goes into its own
// directory, and the second one's files stay as they were.
TEST_F(DirectoryLockEndToEnd, ARenamedDirectoryIsStillTheOneWritten) {
  TempDirectory top;
  std::filesystem::path place = top / "screens";
  std::filesystem::create_directories(place);
  const std::string names = FormatNamesFile(DefaultNames());
  WriteFile(place / "SKELETON.MNU", names);
  WriteFile(place / "SKELETON.DAT", test::NumberedRecords("xyz"));
  TmuxSession first(KeyformSessionCommand(place));
  ASSERT_TRUE(first.started());
  ASSERT_EQ("", PassBanners(first));

  std::filesystem::rename(place, top / "screens.old");
  std::filesystem::create_directories(place);
  TmuxSession second(KeyformSessionCommand(place));
  ASSERT_TRUE(second.started());
  ASSERT_EQ("", PassBanners(second)) << "the new directory is another one";
  const std::string secondNames = ReadFile(place / "SKELETON.MNU");
  ASSERT_EQ(names, secondNames) << "made on first use";

  first.SendKeys("1");
  first.SendKeys("Enter");
  first.WaitFor("MENU ENTRY  1");
  first.Type("Moved");
  first.SendKeys("Enter");
  first.WaitFor("MENU ENTRY  2-");
  first.SendKeys("Escape");
  first.WaitFor("3-Exit");
  first.SendKeys("3");
  first.SendKeys("Enter");
  ASSERT_TRUE(test::WaitForExit(first)) << first.Capture();
  EXPECT_TRUE(test::Has(first.Capture(), "EXIT=0")) << first.Capture();
  EXPECT_EQ("Moved", ReadFile(top / "screens.old" / "SKELETON.MNU").substr(0, 5));
  EXPECT_EQ(secondNames, ReadFile(place / "SKELETON.MNU"));
  EXPECT_FALSE(std::filesystem::exists(place / "SKELETON.BAS"));
}

}  // namespace
}  // namespace keyform
