#include "shell/run_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/skeleton_files.h"
#include "testing/test_support.h"
#include "tests/whole_run.h"

namespace keyform {
namespace {

using testing::AfterBanners;
using testing::Inode;
using testing::ReadFile;
using testing::RunScript;
using testing::TempDirectory;
using testing::WriteFile;


struct Files {
  std::string names = FormatNamesFile(DefaultNames());
  std::string data = testing::NumberedRecords("abcdefghijklmnopqrstuvwxyz");
};

void Write(const TempDirectory& directory, const Files& files) {
  WriteFile(directory / "SKELETON.MNU", files.names);
  WriteFile(directory / "SKELETON.DAT", files.data);
}

void ExpectUnchanged(const TempDirectory& directory, const Files& files) {
  EXPECT_EQ(files.names, ReadFile(directory / "SKELETON.MNU"));
  EXPECT_EQ(files.data, ReadFile(directory / "SKELETON.DAT"));
  for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
    std::string name = entry.path().filename();
    EXPECT_TRUE(name == "SKELETON.MNU" || name == "SKELETON.DAT") << "left behind: " << name;
  }
}

TEST(RunProgramTest, WhenInputEndsALoadedSkeletonIsSavedAsChoice8WouldSaveIt) {
  TempDirectory ended, saved;
  Write(ended, Files{});
  Write(saved, Files{});
  testing::Run run = RunScript(ended.path(), AfterBanners("2<enter>3<enter>6<enter>"));
  EXPECT_TRUE(run.end.inputEnded);
  EXPECT_EQ(0, run.end.status);
  RunScript(saved.path(), AfterBanners("2<enter>3<enter>6<enter>8<enter>"));
  std::string data = ReadFile(ended / "SKELETON.DAT");
  EXPECT_EQ(ReadFile(saved / "SKELETON.DAT"), data);
  EXPECT_EQ(std::string(80, ' '), data.substr(50 * 80, 80)) << "skeleton 3's rows were blanked";
  // Without message 12: the function menu is still on the screen as the user left it.
  EXPECT_EQ("Type your selection and press ENTER", RowText(run.screen(), 24).substr(0, 35));
}

TEST(RunProgramTest, WhenInputEndsDuringRenamingTheNamesChangedSoFarAreWritten) {
  TempDirectory ended, escaped;
  Write(ended, Files{});
  Write(escaped, Files{});
  // Name 1 changed, name 2 half typed when the keyboard goes away: kept as ESC would keep it.
  RunScript(ended.path(), AfterBanners("1<enter>FIRST<enter>SEC"));
  RunScript(escaped.path(), AfterBanners("1<enter>FIRST<enter>SEC<esc>"));
  std::string names = ReadFile(ended / "SKELETON.MNU");
  EXPECT_EQ(ReadFile(escaped / "SKELETON.MNU"), names);
  EXPECT_EQ(0u, names.find("FIRSTENTRY  1\r\nMENU ENTRY  2\r\n"));  // typed over the old name
}

TEST(RunProgramTest, WhenInputEndsWithNothingLoadedNoFileIsWritten) {
  for (std::string_view keys : {"", "2<enter>4<enter>8<enter>"}) {
    TempDirectory directory;
    Files files;
    Write(directory, files);
    ino_t before = Inode(directory / "SKELETON.DAT");
    testing::Run run = RunScript(directory.path(), AfterBanners(keys));
    EXPECT_TRUE(run.end.inputEnded) << keys;
    ExpectUnchanged(directory, files);
    if (keys.empty()) {
      EXPECT_EQ(before, Inode(directory / "SKELETON.DAT")) << "not rewritten";
    }
  }
}

TEST(RunProgramTest, AnyKeyPassesTheBannersAndIsNotPassedOn) {
  TempDirectory directory;
  testing::Run run = RunScript(directory.path(), "<f1><up>3<enter>");
  EXPECT_FALSE(run.end.inputEnded);
  EXPECT_EQ(0, run.program->console.terminal.bells);
  EXPECT_EQ("Skeleton Generator Program Ended", RowText(run.screen(), 1).substr(0, 32));
}

TEST(RunProgramTest, AReadOnlyDirectoryEndsTheRenamingWithAReport) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes in read-only directories (the full disk covers it)";
  TempDirectory directory;
  Files files;
  Write(directory, files);
  ::chmod(directory.path().c_str(), 0555);
  testing::Run run = RunScript(directory.path(), AfterBanners("1<enter>x<enter><esc>"));
  ::chmod(directory.path().c_str(), 0755);
  EXPECT_EQ(1, run.end.status);
  EXPECT_EQ("Permission denied (write-protected) in file SKELETON.MNU", run.end.report);
  ExpectUnchanged(directory, files);
}

}  // namespace
}  // namespace keyform
