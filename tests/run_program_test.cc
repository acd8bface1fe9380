#include "shell/run_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/skeleton_files.h"
#include "test/ordinary_user.h"
#include "test/test_support.h"
#include "test/whole_run.h"

namespace keyform {
namespace {

using test::AfterBanners;
using test::Inode;
using test::ReadFile;
using test::RunScript;
using test::TempDirectory;
using test::WriteFile;


struct Files {
  std::string names = FormatNamesFile(DefaultNames());
  std::string data = test::NumberedRecords("abcdefghijklmnopqrstuvwxyz");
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
  test::Run run = RunScript(ended.path(), AfterBanners("2<enter>3<enter>6<enter>"));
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
    test::Run run = RunScript(directory.path(), AfterBanners(keys));
    EXPECT_TRUE(run.end.inputEnded) << keys;
    ExpectUnchanged(directory, files);
    if (keys.empty()) {
      EXPECT_EQ(before, Inode(directory / "SKELETON.DAT")) << "not rewritten";
    }
  }
}

TEST(RunProgramTest, AnyKeyPassesTheBannersAndIsNotPassedOn) {
  TempDirectory directory;
  test::Run run = RunScript(directory.path(), "<f1><up>3<enter>");
  EXPECT_FALSE(run.end.inputEnded);
  EXPECT_EQ(0, run.program->console.terminal.headless.bells);
  EXPECT_EQ("Skeleton Generator Program Ended", RowText(run.screen(), 1).substr(0, 32));
}

// Run by an ordinary user: each failed write is reported on row 24 until a key, the work stays
// in memory and the user goes on; writable files are saved even in a directory they may not
// write.
TEST(RunProgramTest, WriteProtectionIsReportedAndTheWorkKept) {
  const std::string denied = ": cannot write: Permission denied";
  const std::string menu = "Function: - 1-Change Skeleton Names  2-Select Skeleton  3-Exit";
  const std::string noCopy = "SKELETON.keyform-recover" + denied + " / " + std::string(kNoCrashCopyRow);
  struct Case {
    const char* what;
    bool directoryReadOnly;
    bool namesReadOnly;
    std::string outcome;  // the end, row 24 at each report, name 1 in memory
  } cases[] = {// The recovery file cannot be made in the directory: it is named with what a crash
               // would now cost.
               {"read-only directory", true, false,
                "0|" + noCopy + "|" + menu + "|SKELETON.BAS" + denied + "|xENU ENTRY  1"},
               // "3-Exit" tries the names once more and says that they are lost.
               {"read-only directory and SKELETON.MNU", true, true,
                "1SKELETON.MNU" + denied + "; the skeleton names are not saved|" + noCopy +
                    "|SKELETON.MNU" + denied + "|SKELETON.BAS" + denied + "|xENU ENTRY  1"},
               {"read-only SKELETON.BAS", false, false,
                "0|SKELETON.BAS" + denied + "|xENU ENTRY  1"}};
  for (const Case& c : cases) {
    TempDirectory directory;
    Files files;
    Write(directory, files);
    WriteFile(directory / "SKELETON.BAS", "old");
    std::string outcome = test::OutcomeAsOrdinaryUser(directory.path(), [&] {
      ::chmod((directory / "SKELETON.BAS").c_str(), 0444);
      if (c.namesReadOnly) ::chmod((directory / "SKELETON.MNU").c_str(), 0444);
      if (c.directoryReadOnly) ::chmod(directory.path().c_str(), 0555);
      // Rename entry 1 (<snap> at the reports, if any: the recovery file's, once, and the
      // names file's), then blank skeleton 3, generate (<snap> at the report), save and end.
      test::Run run = RunScript(
          directory.path(),
          AfterBanners(std::string("1<enter>x<enter>") + (c.directoryReadOnly ? "<snap><enter>" : "") +
                       "<esc>" + (c.directoryReadOnly ? "<snap><enter>" : "") +
                       "2<enter>3<enter>6<enter>3<enter><enter><snap><enter>8<enter>3<enter>"));
      ::chmod(directory.path().c_str(), 0755);
      std::string text = std::to_string(run.end.status) + run.end.report + "|";
      for (const Screen& screen : run.program->console.terminal.headless.snapshots) {
        text += test::MessageRows(screen) + "|";
      }
      return text + run.program->store.names[0];
    });
    EXPECT_EQ(c.outcome, outcome) << c.what;
    std::string data = files.data;
    data.replace(50 * 80, 24 * 80, std::string(24 * 80, ' '));
    data.replace(74 * 80, 6, " 70000");
    EXPECT_EQ(data, ReadFile(directory / "SKELETON.DAT")) << c.what;
    std::string names = files.names;
    if (!c.namesReadOnly) names[0] = 'x';
    EXPECT_EQ(names, ReadFile(directory / "SKELETON.MNU")) << c.what;
    EXPECT_EQ("old", ReadFile(directory / "SKELETON.BAS")) << c.what;
    EXPECT_EQ(3, std::distance(std::filesystem::directory_iterator(directory.path()), {}))
        << c.what << ": something was left behind";
  }
}

}  // namespace
}  // namespace keyform
