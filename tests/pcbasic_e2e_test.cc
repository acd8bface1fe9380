// SKELETON.BAS run by a real BASIC interpreter: MERGEd behind a small driver and called with
// GOSUB, it must paint every cell that the design editor shows for the skeleton, in its colours.
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colours/colour_screen.h"
#include "editor/design_editor.h"
#include "console/cp437.h"
#include "testing/test_support.h"
#include "writer/basic_program.h"
#include "writer/basic_writer.h"
#include "tests/pcbasic_run.h"
#include "testing/need_tool.h"

namespace keyform {
namespace {

using testing::ReadFile;
using testing::TempDirectory;
using testing::WriteFile;

std::string Inside(std::string_view text) {
  std::string row = "║" + std::string(text);
  std::string cp437 = Cp437FromUtf8(row);
  cp437.resize(79, ' ');
  return cp437 + Cp437FromUtf8("║");
}

// A framed skeleton with text on several rows, every code from 128 to 255, the printable ASCII
// characters but the double quote, and a row 24 whose 80th character must not be painted.
std::array<std::string, kSkeletonRows> SampleRows() {
  std::array<std::string, kSkeletonRows> rows;
  rows[0] = Cp437FromUtf8("╔") + std::string(78, '\xCD') + Cp437FromUtf8("╗");
  for (int r = 1; r < 22; ++r) rows[r] = Inside("");
  rows[2] = Inside("                                 MAIN MENU");
  rows[4] = Inside("  1. Customers          2. Orders          3. Reports");
  std::string high;
  for (int code = 128; code < 206; ++code) high += static_cast<char>(code);
  rows[6] = Inside(Utf8FromCp437(high));
  high.clear();
  for (int code = 206; code < 256; ++code) high += static_cast<char>(code);
  rows[7] = Inside(Utf8FromCp437(high));
  std::string ascii = "!";
  for (int code = 35; code < 127; ++code) ascii += static_cast<char>(code);
  rows[9] = Inside(ascii.substr(0, 78));
  rows[10] = Inside(ascii.substr(78));
  rows[20] = Inside("  Press ESCAPE to quit");
  rows[22] = Cp437FromUtf8("╚") + std::string(78, '\xCD') + Cp437FromUtf8("╝");
  rows[23] = " Status: ready" + std::string(65, '\xB0') + "\xDB";
  return rows;
}

TEST(PcBasicRoundTripEndToEnd, TheGeneratedSubroutinePaintsTheSkeleton) {
  KEYFORM_NEED(testing::HavePcBasic(), "pcbasic is not installed");
  struct Case {
    const char* colourKeys;  ///< for the colour screen; empty: never coloured
    const char* startKeys;
    long start;
    int foreground;
    int background;
  };
  // The colour screen's answers are the colour numbers plus 1; its preview waits for a key.
  for (const Case& c : {Case{"15<enter>2<del><enter>5<del><enter><enter><esc>",
                             "2<del><del><del><del><enter>", 2, 14, 1},
                        Case{"1<del><enter>8<del><enter><enter><enter><esc>", "<enter>", 10000, 0, 7},
                        Case{"13<enter>4<del><enter><enter><enter><esc>", "64400<enter>", 64400, 12,
                             3},
                        Case{"", "<enter>", 10000, 0, 0}}) {
    SCOPED_TRACE(std::string("start ") + std::to_string(c.start) + ", colours " +
                 std::to_string(c.foreground) + " on " + std::to_string(c.background));
    TempDirectory dir;
    testing::SkeletonSetup skeleton;
    skeleton.rows = SampleRows();
    auto program = testing::LoadedSkeleton(dir.path(), std::string(c.colourKeys) + c.startKeys, skeleton);
    if (*c.colourKeys) RunColourScreen(*program);
    ASSERT_FALSE(RunBasicWriter(*program));
    ASSERT_TRUE(program->console.terminal.headless.script.empty());

    testing::ExpectPaintedSkeleton(testing::RunSkeletonInPcBasic(dir.path(), c.start),
                                   SampleRows(), c.foreground, c.background);
  }
}

// Rows of letters and digits, each row a different stretch of the sequence, so that a row
// moved, shifted or cleared shows in every cell.
std::array<std::string, kSkeletonRows> LetteredRows() {
  static const std::string kSymbols =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<std::string, kSkeletonRows> rows;
  for (int r = 0; r < kSkeletonRows; ++r) {
    for (int c = 0; c < kRecordLength; ++c) rows[r] += kSymbols[(r * 11 + c) % kSymbols.size()];
  }
  return rows;
}

// The bytes that PRINT acts on: bell, tab, line feed, home, form feed, return, the cursor moves.
constexpr int kActedOn[] = {7, 9, 10, 11, 12, 13, 28, 29, 30, 31};

struct ByteSkeleton {
  std::string what;
  std::array<std::string, kSkeletonRows> rows = BlankTexts<kSkeletonRows>(kRecordLength);
};

// Each file is run as a user would, after COLOR with the skeleton's own colours and CLS, up to
// ten in one pcbasic session, and compared cell by cell with the editor's screen.
void ExpectEachPaintsTheEditorScreen(const std::vector<ByteSkeleton>& skeletons,
                                     std::string_view colourRecord, const std::string& caller) {
  constexpr size_t kBatch = 10;
  for (size_t first = 0; first < skeletons.size(); first += kBatch) {
    size_t count = std::min(kBatch, skeletons.size() - first);
    TempDirectory dir;
    std::vector<testing::SubroutineRun> runs;
    for (size_t j = 0; j < count; ++j) {
      const ByteSkeleton& skeleton = skeletons[first + j];
      long start = 1000 + 100 * static_cast<long>(j);
      ASSERT_FALSE(FindOverlongRow(skeleton.rows, start)) << skeleton.what;
      runs.push_back({FormatBasicProgram(skeleton.rows, colourRecord, start), start, caller});
    }
    std::vector<testing::PcBasicScreen> painted = testing::PaintInPcBasic(dir.path(), runs);
    for (size_t j = 0; j < count; ++j) {
      SCOPED_TRACE(skeletons[first + j].what);
      testing::ExpectPaintsTheEditorScreen(
          painted[j], testing::EditorScreen(skeletons[first + j].rows, colourRecord));
    }
  }
}

TEST(PcBasicRoundTripEndToEnd, EveryByteThatPrintActsOnPaintsAsTheEditorShowsIt) {
  KEYFORM_NEED(testing::HavePcBasic(), "pcbasic is not installed");
  struct Place {
    const char* what;
    int row, column;
  };
  // The first cell, the middle of a row, the last cell of row 23 (row 24 follows it without a
  // cursor move of its own) and the last cell the subroutine writes.
  const Place places[] = {{"start", 1, 1}, {"middle", 12, 40}, {"end", 23, 80}, {"last", 24, 79}};
  std::vector<ByteSkeleton> skeletons;
  for (int code : kActedOn) {
    for (const Place& place : places) {
      ByteSkeleton skeleton{std::to_string(code) + " at the " + place.what, LetteredRows()};
      skeleton.rows[place.row - 1][place.column - 1] = static_cast<char>(code);
      skeletons.push_back(skeleton);
    }
  }
  ByteSkeleton oneRow{"all ten in row 10", LetteredRows()};
  ByteSkeleton spread{"all ten on rows 2 to 20", LetteredRows()};
  for (size_t k = 0; k < std::size(kActedOn); ++k) {
    oneRow.rows[9][4 + 7 * k] = static_cast<char>(kActedOn[k]);
    spread.rows[1 + 2 * k][(17 * k + 3) % 80] = static_cast<char>(kActedOn[k]);
  }
  skeletons.push_back(oneRow);
  skeletons.push_back(spread);
  skeletons.push_back({"an ordinary framed form", SampleRows()});
  ExpectEachPaintsTheEditorScreen(skeletons, "14 1 0", "COLOR 14,1,0");
}

// A Tab typed in the editor is stored as 9 and shown as blanks up to the next tab stop; choice 3
// writes a file that paints the screen the editor shows on its next entry.
TEST(PcBasicRoundTripEndToEnd, ATabTypedInTheEditorPaintsAsTheEditorShowsIt) {
  KEYFORM_NEED(testing::HavePcBasic(), "pcbasic is not installed");
  TempDirectory dir;
  testing::SkeletonSetup skeleton;
  skeleton.rows = LetteredRows();
  skeleton.colours = "10 5 0";
  auto program = testing::LoadedSkeleton(
      dir.path(), "<enter><down><down>NAME:<tab>VALUE<esc><enter><enter>", skeleton);
  RunDesignEditor(*program);
  ASSERT_EQ('\t', program->store.rows[2][5]);
  ASSERT_FALSE(RunBasicWriter(*program));
  EnterDesignEditor(*program);
  ASSERT_TRUE(program->console.terminal.headless.script.empty());
  ASSERT_EQ("NAME:   VALUE", RowText(program->console.screen, 3).substr(0, 13));
  std::vector<testing::PcBasicScreen> painted = testing::PaintInPcBasic(
      dir.path(), {{ReadFile(dir / "SKELETON.BAS"), 10000, "COLOR 10,5,0"}});
  testing::ExpectPaintsTheEditorScreen(painted.front(), program->console.screen);
}

// Skeletons that between them hold every byte 0 to 255, alone among blanks and as a full row.
// Control bytes may clear the screen or move the cursor, which could hide what an earlier row
// painted, so each of them gets a skeleton of its own; the others share one, a row each.
std::vector<ByteSkeleton> EveryByteSkeletons() {
  std::vector<ByteSkeleton> skeletons;
  for (bool full : {false, true}) {
    ByteSkeleton shared;
    int sharedRows = 0;
    auto flush = [&] {
      if (sharedRows > 0) skeletons.push_back(shared);
      shared = ByteSkeleton{};
      sharedRows = 0;
    };
    for (int code = 0; code < 256; ++code) {
      char byte = static_cast<char>(code);
      bool alone = code < 32 || code == 127;
      ByteSkeleton own;
      ByteSkeleton& skeleton = alone ? own : shared;
      int row = alone ? code % kSkeletonRows : sharedRows++;
      std::string& text = skeleton.rows[row];
      if (full) {
        // BASIC rings each bell for a quarter of a second; a run of eight shows as much. A
        // glyph that PRINT acts on costs a POKE: ten fit in a line beside the row.
        bool poked = code == 11 || code == 30 || code == 31;
        size_t run = code == 7 ? 8 : poked ? 10 : text.size();
        text.replace(0, run, std::string(run, byte));
      } else {
        // Columns vary from the first to the last printed one, where the quotes meet the byte.
        int last = row == kSkeletonRows - 1 ? 78 : 79;
        text[std::min(last, code * 37 % 80)] = byte;
      }
      skeleton.what += (skeleton.what.empty() ? std::string(full ? "rows full of " : "alone: ")
                                              : std::string(",")) +
                       std::to_string(code);
      if (alone) skeletons.push_back(own);
      if (sharedRows == kSkeletonRows) flush();
    }
    flush();
  }
  // The bytes a quoted string cannot carry side by side, in runs, at both ends and next to
  // ordinary text.
  ByteSkeleton mixed;
  mixed.what = "runs and neighbours of 0, 10, 13, 26 and 34";
  mixed.rows[0] = std::string("\"\"A\0B\nC\rD\x1a" "E\"\"\"F", 15);
  mixed.rows[1] = std::string(16, '\0') + std::string(16, '\n') + std::string(16, '\r') +
                  std::string(16, '\x1a') + std::string(16, '"');
  mixed.rows[2] = std::string(40, ' ') + "\"quoted\"" + std::string(31, ' ') + '\x1a';
  for (std::string& row : mixed.rows) row.resize(kRecordLength, ' ');
  mixed.rows[23] = std::string(78, '"') + "\r\n";  // its 80th byte is cut
  skeletons.push_back(mixed);
  return skeletons;
}

// Each generated file is MERGEd as it was written and must load, return and paint the editor's
// screen; the caller's colours differ from the skeleton's, which the subroutine sets itself.
TEST(PcBasicRoundTripEndToEnd, EveryByteLoadsReturnsAndPaintsAsTheEditorShowsIt) {
  KEYFORM_NEED(testing::HavePcBasic(), "pcbasic is not installed");
  ExpectEachPaintsTheEditorScreen(EveryByteSkeletons(), "14 1 0", "COLOR 2,4");
}

}  // namespace
}  // namespace keyform
