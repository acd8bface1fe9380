// The recovery file in whole headless runs: kept by the design editor on the clock the script
// moves, offered at the next start with R and D, refused when it is not one keyform can read.
#include <gtest/gtest.h>
#include <pwd.h>

#include <optional>
#include <string>

#include "console/screen.h"
#include "editor/design_editor.h"
#include "store/recovery.h"
#include "store/skeleton_files.h"
#include "test/ordinary_user.h"
#include "test/test_support.h"
#include "test/whole_run.h"

namespace keyform {
namespace {

using test::ReadFile;
using test::TempDirectory;
using test::WriteFile;

std::string Repeat(std::string_view step, int times) {
  std::string steps;
  for (int i = 0; i < times; ++i) steps += step;
  return steps;
}

// What the recovery file keeps of row 1, or "none".
std::string KeptRowStart(const std::filesystem::path& directory) {
  FoundRecovery found = ReadRecoveryFile(FileDirectory{directory, -1, {}});
  if (!found.present || found.error) return "none";
  return found.contents.records.substr(0, 4);
}

// Each <idle> is one 50 ms poll of the headless clock: the second key waits for the second
// after the first write, and a pass that changes nothing writes nothing.
TEST(RecoveryRunTest, TheEditorKeepsTypedKeysWithinASecond) {
  TempDirectory directory;
  WriteFile(directory / "SKELETON.DAT", std::string(40000, ' '));
  auto program = test::LoadedSkeleton(directory.path(), "<enter>ab" + Repeat("<idle>", 20) +
                                                               Repeat("<idle>", 40) + "<esc>");
  program->recovery.active = true;
  NoteNamesOnDisk(program->recovery, program->store);
  NoteSkeletonOnDisk(program->recovery, program->store);
  EnterDesignEditor(*program);
  EXPECT_EQ("none", KeptRowStart(directory.path())) << "entering wrote something";

  RunDesignEditorPass(*program);
  EXPECT_EQ("a   ", KeptRowStart(directory.path())) << "the first key is kept at once";
  RunDesignEditorPass(*program);
  for (int pass = 1; pass < 20; ++pass) {
    RunDesignEditorPass(*program);
    EXPECT_EQ("a   ", KeptRowStart(directory.path())) << "pass " << pass << " within the second";
  }
  RunDesignEditorPass(*program);
  EXPECT_EQ("ab  ", KeptRowStart(directory.path())) << "a second after the first write";
  ino_t written = test::Inode(directory / "SKELETON.keyform-recover");
  for (int pass = 0; pass < 40; ++pass) RunDesignEditorPass(*program);
  EXPECT_EQ(written, test::Inode(directory / "SKELETON.keyform-recover"));
  EXPECT_FALSE(RunDesignEditorPass(*program));
}

// Skeleton 3 and name 5 left unsaved by an earlier run; the start-up offers them first.
struct Leftover {
  std::string data = test::NumberedRecords("abc");
  std::string names = FormatNamesFile(DefaultNames());
  RecoveryContents work;
  Leftover() {
    work.number = 3;
    work.records = std::string(2000, 'k');
    work.names[4] = "Kept name";
    work.pid = 777;
    work.time = 1798200000;
  }
  // Kept for `directory` by the user running the test, or by user `uid`.
  std::string File(const TempDirectory& directory, std::optional<uid_t> uid = std::nullopt) const {
    RecoveryContents stamped = work;
    StampRecovery(stamped, FileDirectory{directory.path(), -1, {}});
    if (uid) stamped.uid = *uid;
    return FormatRecoveryFile(stamped);
  }
  void Write(const TempDirectory& directory) const {
    WriteFile(directory / "SKELETON.DAT", data);
    WriteFile(directory / "SKELETON.MNU", names);
    WriteFile(directory / "SKELETON.keyform-recover", File(directory));
  }
};

TEST(RecoveryRunTest, TheNextStartOffersTheWorkBack) {
  Leftover leftover;
  std::string restoredData = leftover.data;
  restoredData.replace(2 * 2000, 2000, leftover.work.records);
  std::array<std::string, kSkeletons> restoredNames = DefaultNames();
  restoredNames[4] = "Kept name";
  struct Case {
    const char* keys;  // at the offer
    int bells;
    bool restored;
  } cases[] = {
      {"R", 0, true}, {"r", 0, true}, {"D", 0, false}, {"x<f1><enter><esc>d", 4, false},
      // A paste is no answer, its first line as little as its rest; one bell for it.
      {"<paste>R<paste>e<paste-rest><enter><paste-rest>D<paste>d<paste>D<paste>r<paste>Rd", 1, false},
      {"<paste>D<paste>e<paste>a<paste>r<paste-rest><enter>R", 1, true},
  };
  for (const Case& c : cases) {
    TempDirectory directory;
    leftover.Write(directory);
    test::Run run = test::RunScript(
        directory.path(), std::string("<snap>") + c.keys + test::AfterBanners("3<enter>"));
    EXPECT_EQ(0, run.end.status) << c.keys << ": " << run.end.report;
    EXPECT_EQ(c.bells, run.program->console.terminal.headless.bells) << c.keys;
    EXPECT_EQ(c.restored ? restoredData : leftover.data, ReadFile(directory / "SKELETON.DAT"))
        << c.keys;
    EXPECT_EQ(c.restored ? FormatNamesFile(restoredNames) : leftover.names,
              ReadFile(directory / "SKELETON.MNU"))
        << c.keys;
    EXPECT_FALSE(std::filesystem::exists(directory / "SKELETON.keyform-recover")) << c.keys;
    EXPECT_EQ(c.restored ? "Kept name" : "MENU ENTRY  5", run.program->store.names[4]) << c.keys;

    // The offer, before any banner screen: the skeleton by number and name, when and by whom,
    // the names, and what R and D do.
    ASSERT_EQ(1u, run.program->console.terminal.headless.snapshots.size());
    const Screen& offer = run.program->console.terminal.headless.snapshots[0];
    // Inside the frame, without the blanks at the end.
    auto row = [&](int n) {
      std::string text = RowText(offer, n).substr(n == 24 ? 0 : 1, n == 24 ? 80 : 78);
      return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ("Unsaved Work Found", row(3).substr(29, 18)) << ScreenDump(offer);
    EXPECT_EQ("    Left unsaved at " + RecoveryTimeText(1798200000) + " by " + test::UserName() +
                  " (keyform process 777):",
              row(6));
    EXPECT_EQ("    Skeleton  3  MENU ENTRY  3", row(8));
    EXPECT_EQ("    Names typed in the catalogue:", row(10));
    EXPECT_EQ("     5  Kept name", row(11));
    EXPECT_EQ("Type R to restore the unsaved work or D to discard it.", row(24));
  }
}

// An R that fails part of the way says on the offer what it wrote, and D then leaves the
// catalogue as the offer says: SKELETON.MNU refused after SKELETON.DAT took the skeleton, or
// SKELETON.DAT refused before anything was written.
TEST(RecoveryRunTest, AFailedRSaysWhatItWroteAndDLeavesItSo) {
  Leftover leftover;
  std::string restoredData = leftover.data;
  restoredData.replace(2 * 2000, 2000, leftover.work.records);
  struct Case {
    const char* readOnly;
    std::string report;  // row 24 after R
    std::string said;    // row 5 of the offer after it
    std::string dRow;    // row 22
    bool skeletonWritten;
  } cases[] = {
      {"SKELETON.MNU", "SKELETON.MNU: cannot write: Permission denied",
       "R stopped: SKELETON.DAT has the skeleton back, SKELETON.MNU not the names.",
       "D.  Discard the names; SKELETON.DAT keeps the restored skeleton", true},
      {"SKELETON.DAT", "SKELETON.DAT: cannot write: Permission denied",
       "R stopped: nothing was written.", "D.  Discard it", false},
  };
  for (const Case& c : cases) {
    TempDirectory directory;
    leftover.Write(directory);
    // The work of the user the run is made as.
    if (::geteuid() == 0) {
      WriteFile(directory / "SKELETON.keyform-recover", leftover.File(directory, ::getpwnam("nobody")->pw_uid));
    }
    std::string outcome = test::OutcomeAsOrdinaryUser(directory.path(), [&] {
      ::chmod((directory / c.readOnly).c_str(), 0444);
      test::Run run = test::RunScript(directory.path(),
                                      std::string("R<snap><enter><snap>D") + test::AfterBanners("3<enter>"));
      const auto& snapshots = run.program->console.terminal.headless.snapshots;
      if (snapshots.size() != 2) return std::string("snapshots: ") + std::to_string(snapshots.size());
      auto row = [&](const Screen& screen, int n) {
        std::string text = RowText(screen, n).substr(n == 24 ? 0 : 1, n == 24 ? 80 : 78);
        text = text.substr(0, text.find_last_not_of(' ') + 1);
        return text.substr(std::min(text.size(), text.find_first_not_of(' ')));
      };
      return std::to_string(run.end.status) + "|" + row(snapshots[0], 24) + "|" + row(snapshots[1], 5) +
             "|" + row(snapshots[1], 22);
    });
    EXPECT_EQ("0|" + c.report + "|" + c.said + "|" + c.dRow, outcome) << c.readOnly;
    EXPECT_EQ(c.skeletonWritten ? restoredData : leftover.data, ReadFile(directory / "SKELETON.DAT"))
        << c.readOnly;
    EXPECT_EQ(leftover.names, ReadFile(directory / "SKELETON.MNU")) << c.readOnly;
    EXPECT_FALSE(std::filesystem::exists(directory / "SKELETON.keyform-recover")) << c.readOnly;
  }
}

// Without R or D nothing is decided: the input ends and the file waits for the next start.
// A file keyform cannot read back ends the start with its name and stays as it is.
TEST(RecoveryRunTest, AnUndecidedOrUnreadableFileIsLeftInPlace) {
  Leftover leftover;
  TempDirectory first;
  std::string damaged = leftover.File(first);
  damaged[100] ^= 1;
  struct Case {
    std::string file;  // "": the leftover's own
    int status;
    std::string report;
  } cases[] = {
      {"", 0, ""},
      {damaged, 1,
       "SKELETON.keyform-recover: cannot read: Damaged (its checksum does not match); it is left "
       "as it is: move it away to start keyform here"},
      {"notes\n", 1,
       "SKELETON.keyform-recover: cannot read: Not a recovery file of keyform; it is left as it "
       "is: move it away to start keyform here"},
  };
  for (const Case& c : cases) {
    TempDirectory directory;
    leftover.Write(directory);
    std::string file = c.file.empty() ? leftover.File(directory) : c.file;
    WriteFile(directory / "SKELETON.keyform-recover", file);
    test::Run run = test::RunScript(directory.path(), "x");
    EXPECT_EQ(c.status, run.end.status);
    EXPECT_EQ(c.report, run.end.report);
    EXPECT_EQ(file, ReadFile(directory / "SKELETON.keyform-recover"));
    EXPECT_EQ(leftover.data, ReadFile(directory / "SKELETON.DAT"));
    EXPECT_EQ(leftover.names, ReadFile(directory / "SKELETON.MNU"));
  }
}

// Work that reaches the files takes the recovery file with it; work that cannot is kept in it.
TEST(RecoveryRunTest, TheFileLastsOnlyAsLongAsUnsavedWork) {
  TempDirectory directory;
  Leftover leftover;
  WriteFile(directory / "SKELETON.DAT", leftover.data);
  WriteFile(directory / "SKELETON.MNU", leftover.names);
  // Skeleton 2 typed on and saved with choice 8, then "3-Exit".
  test::Run run = test::RunScript(
      directory.path(), test::AfterBanners("2<enter>2<enter>2<enter><enter>xyz<esc>8<enter>3<enter>"));
  EXPECT_EQ(0, run.end.status);
  EXPECT_EQ("xyz", ReadFile(directory / "SKELETON.DAT").substr(2000, 3));
  EXPECT_FALSE(std::filesystem::exists(directory / "SKELETON.keyform-recover"));
}

}  // namespace
}  // namespace keyform
