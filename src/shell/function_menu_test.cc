/*
 * Tests the function menu by playing scripted keys through whole runs in a temporary directory,
 * then checking the screens, the program state and the bytes left in SKELETON.DAT. Scripts pass
 * the banners first, then choose in the catalogue menu (2 and a number open a skeleton, 3 exits)
 * before they reach the function menu. The last test measures stack use, to hold the menus to
 * returning rather than nesting.
 */
#include "shell/function_menu.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include "console/cp437.h"
#include "store/skeleton_files.h"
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

std::string PatternData() { return test::NumberedRecords("ABCDEFGHIJKLMNOPQRSTUVWXYZ"); }

void PrepareFiles(const TempDirectory& directory, const std::string& data) {
  WriteFile(directory / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
  WriteFile(directory / "SKELETON.DAT", data);
}

// Expects a freshly drawn menu that waits for a choice. Row 24 is checked apart because the prompt
// is written over the panel's blank row: 35 characters of text, 24 blanks, a dash in column 60 and
// two blanks, which also shows that no earlier choice is left in the field.
void ExpectMenuScreen(const Screen& screen) {
  auto rows = FunctionMenuRows();
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(Cp437FromUtf8(rows[row - 1]), RowText(screen, row)) << row << "\n" << ScreenDump(screen);
  }
  std::string prompt = "Type your selection and press ENTER";
  EXPECT_EQ(prompt + std::string(59 - prompt.size(), ' ') + "-  ", RowText(screen, 24).substr(0, 62));
}

TEST(FunctionMenuTest, ScreenRows) {
  auto rows = FunctionMenuRows();
  ASSERT_EQ(24u, rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    // Rows are measured after conversion to CP437, where each character is one byte, so size() and
    // the substr offsets below count screen columns.
    EXPECT_EQ(i == 23 ? 79u : 80u, Cp437FromUtf8(rows[i]).size()) << i + 1;
  }
  const char* texts[] = {"Change Function Key values",
                         "Design/Change the Skeleton",
                         "Create BASIC program lines (creates file: SKELETON.BAS)",
                         "Turn on Cursor Position Display",
                         "Turn on Function Key Display",
                         "Fill Skeleton with Blanks",
                         "Change Skeleton Colors",
                         "Return to Menu of Skeletons"};
  for (int choice = 1; choice <= 8; ++choice) {
    // Choices stand on every second row: choice 1 is at index 6 (screen row 7) and choice 8 at
    // index 20 (screen row 21).
    std::string row = Cp437FromUtf8(rows[4 + 2 * choice]);
    EXPECT_EQ(std::to_string(choice) + ".", row.substr(16, 2));
    EXPECT_EQ(texts[choice - 1], row.substr(20, std::string(texts[choice - 1]).size()));
  }
  EXPECT_EQ("Change Skeleton - Menu of Functions", Cp437FromUtf8(rows[3]).substr(20, 35));
  EXPECT_EQ(Cp437FromUtf8("╔"), Cp437FromUtf8(rows[2]).substr(12, 1));
  EXPECT_EQ(Cp437FromUtf8("╝"), Cp437FromUtf8(rows[4]).substr(65, 1));
}

TEST(FunctionMenuTest, RefusesEverythingButOneToEightAndRedrawsAfter4And5) {
  TempDirectory directory;
  PrepareFiles(directory, PatternData());
  test::Run run = RunScript(
      directory.path(),
      AfterBanners("2<enter>1<enter>90a<esc><enter><snap>4<enter><snap>5<enter>"));
  const Program& program = *run.program;
  // 9, 0, a, ESC and a bare ENTER leave the menu waiting, with three bells in the whole run.
  EXPECT_EQ(3, program.console.terminal.headless.bells);
  ASSERT_EQ(2u, program.console.terminal.headless.snapshots.size());
  ExpectMenuScreen(program.console.terminal.headless.snapshots[0]);
  ExpectMenuScreen(program.console.terminal.headless.snapshots[1]);
  EXPECT_FALSE(program.editor.cursorPositionDisplay);
  // The script stops after choice 5, so the final screen is the menu as it was redrawn after that
  // choice.
  ExpectMenuScreen(run.screen());

  // A run of its own, because the first one ends with choice 5, which clears the flag again.
  test::Run on = RunScript(directory.path(), AfterBanners("2<enter>1<enter>4<enter>"));
  EXPECT_TRUE(on.program->editor.cursorPositionDisplay);
}

TEST(FunctionMenuTest, Choice8StraightAfterSelectionWritesTheSameRecordsBack) {
  TempDirectory directory;
  // The 64 bytes after the last record belong to no skeleton; a save has to carry them over
  // unchanged.
  std::string data = PatternData() + std::string(64, '\x1a');
  PrepareFiles(directory, data);
  // The bytes come out equal whether or not anything was written, so a changed inode is what shows
  // that a new file took the old one's place.
  ino_t before = Inode(directory / "SKELETON.DAT");
  test::Run run = RunScript(directory.path(), AfterBanners("2<enter>5<enter>8<enter><snap>"));
  EXPECT_EQ(data, ReadFile(directory / "SKELETON.DAT"));
  EXPECT_NE(before, Inode(directory / "SKELETON.DAT")) << "the file was written";
  ASSERT_EQ(1u, run.program->console.terminal.headless.snapshots.size());
  EXPECT_EQ("Menu of SKELETONS", RowText(run.program->console.terminal.headless.snapshots[0], 2).substr(5, 17));
  EXPECT_FALSE(run.program->store.loaded);
}

// A skeleton takes 25 records of 80 bytes, 24 rows and then a colour record. Skeleton 4 therefore
// starts at record 3 * 25 = 75, counted from 0, and has its colours in record 99; everything
// before 75 and from 100 on must stay as it was.
TEST(FunctionMenuTest, FillThenChoice8StoresBlankRowsAndTheFillColours) {
  TempDirectory directory;
  std::string data = PatternData();
  PrepareFiles(directory, data);
  RunScript(directory.path(), AfterBanners("2<enter>4<enter>6<enter>8<enter>"));
  std::string saved = ReadFile(directory / "SKELETON.DAT");
  ASSERT_EQ(data.size(), saved.size());
  EXPECT_EQ(data.substr(0, 75 * 80), saved.substr(0, 75 * 80));
  EXPECT_EQ(data.substr(100 * 80), saved.substr(100 * 80));
  EXPECT_EQ(std::string(24 * 80, ' '), saved.substr(75 * 80, 24 * 80));
  // Two characters each: foreground 7, background 0, border 0.
  EXPECT_EQ(" 70000", saved.substr(99 * 80, 6));
}

TEST(FunctionMenuTest, ExitLeavesOnlyTheEndLine) {
  TempDirectory directory;
  // No files are prepared: start-up creates them in the empty directory.
  test::Run run = RunScript(directory.path(), AfterBanners("3<enter>"));
  EXPECT_EQ(0, run.end.status);
  EXPECT_FALSE(run.end.inputEnded);
  EXPECT_EQ("", run.end.report);
  std::string line = "Skeleton Generator Program Ended";
  EXPECT_EQ(line + std::string(80 - line.size(), ' '), RowText(run.screen(), 1));
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(std::string(80, ' '), RowText(run.screen(), row)) << row;
  EXPECT_EQ(7, AttributeForeground(CellAt(run.screen(), 1, 1).attribute));
  EXPECT_EQ(1, run.program->console.cursorStartLine);
  EXPECT_EQ(9, run.program->console.cursorStopLine);
}

// Runs the script on a thread whose stack is painted first; returns the stack's high-water
// mark in bytes.
size_t StackUsedBy(const std::filesystem::path& directory, const std::string& script,
                   test::Run& run) {
  constexpr size_t kStackSize = 4 * 1024 * 1024;
  constexpr unsigned char kPaint = 0xA5;
  // Must outlive the thread that runs on it, which the join below ensures, as it does for `job`.
  std::vector<unsigned char> stack(kStackSize, kPaint);
  struct Job {
    const std::filesystem::path* directory;
    const std::string* script;
    test::Run* run;
  } job{&directory, &script, &run};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, stack.data(), stack.size());
  pthread_t thread;
  int started = pthread_create(
      &thread, &attributes,
      [](void* argument) -> void* {
        Job& job = *static_cast<Job*>(argument);
        *job.run = RunScript(*job.directory, *job.script);
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  // With no thread there is nothing to measure, so the whole stack is reported as used.
  if (started != 0) return kStackSize;
  pthread_join(thread, nullptr);
  // The stack grows down from the end of the buffer, so the paint that survives lies at its start.
  // If the first 4,100,000 of the 4,194,304 bytes are still painted, 94,304 were used.
  size_t untouched = 0;
  while (untouched < stack.size() && stack[untouched] == kPaint) ++untouched;
  return kStackSize - untouched;
}

std::string RoundTrips(int trips) {
  std::string script = AfterBanners("");
  for (int trip = 0; trip < trips; ++trip) {
    // The numbers run from 1 to 20 and start over: trip 0 opens skeleton 1, trip 19 skeleton 20,
    // trip 20 skeleton 1 again.
    script += "2<enter>" + std::to_string(trip % 20 + 1) + "<enter>8<enter>";
  }
  return script + "3<enter>";
}

// Two thousand trips from the catalogue to the function menu and back need no more stack than
// two: no menu runs the next one inside itself.
TEST(FunctionMenuTest, GoingBackAndForthDoesNotDeepenTheStack) {
  TempDirectory directory;
  std::string data = PatternData();
  PrepareFiles(directory, data);
  test::Run few, many;
  size_t fewUsed = StackUsedBy(directory.path(), RoundTrips(2), few);
  size_t manyUsed = StackUsedBy(directory.path(), RoundTrips(2000), many);
  for (const test::Run* run : {&few, &many}) {
    // Both runs must get as far as the exit choice, or their stack figures would not cover all the
    // trips.
    EXPECT_EQ(0, run->end.status);
    EXPECT_FALSE(run->end.inputEnded);
    EXPECT_EQ("Skeleton Generator Program Ended", RowText(run->screen(), 1).substr(0, 32));
  }
  // The allowance is about two bytes for each of the 1998 extra trips, so a call frame left behind
  // by every trip would far exceed it.
  EXPECT_LE(manyUsed, fewUsed + 4096) << "stack bytes used: " << fewUsed << " for 2 trips";
  // Each trip ends in a save, so the records must also survive being rewritten about two thousand
  // times.
  EXPECT_EQ(data, ReadFile(directory / "SKELETON.DAT"));
}

}  // namespace
}  // namespace keyform
