// SKELETON.BAS run by a real BASIC interpreter: MERGEd behind a small driver and called with
// GOSUB, it must paint every cell that the design editor shows for the skeleton, in its colours.
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colours/colour_screen.h"
#include "console/cp437.h"
#include "editor/design_editor.h"
#include "test/need_tool.h"
#include "test/pcbasic_run.h"
#include "test/test_support.h"
#include "writer/basic_program.h"
#include "writer/basic_writer.h"

namespace keyform {
namespace {

using test::ReadFile;
using test::TempDirectory;
using test::WriteFile;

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
  KEYFORM_NEED(test::HavePcBasic(), "pcbasic is not installed");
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
    test::SkeletonSetup skeleton;
    skeleton.rows = SampleRows();
    auto program = test::LoadedSkeleton(dir.path(), std::string(c.colourKeys) + c.startKeys, skeleton);
    if (*c.colourKeys) RunColourScreen(*program);
    ASSERT_FALSE(RunBasicWriter(*program));
    ASSERT_TRUE(program->console.terminal.headless.script.empty());

    test::ExpectPaintedSkeleton(test::RunSkeletonInPcBasic(dir.path(), c.start),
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
    std::vector<test::SubroutineRun> runs;
    for (size_t j = 0; j < count; ++j) {
      const ByteSkeleton& skeleton = skeletons[first + j];
      long start = 1000 + 100 * static_cast<long>(j);
      ASSERT_TRUE(FindOverlongRows(skeleton.rows, start).empty()) << skeleton.what;
      runs.push_back({FormatBasicProgram(skeleton.rows, colourRecord, start), start, caller, ""});
    }
    std::vector<test::PcBasicScreen> painted = test::PaintInPcBasic(dir.path(), runs);
    for (size_t j = 0; j < count; ++j) {
      SCOPED_TRACE(skeletons[first + j].what);
      test::ExpectPaintsTheEditorScreen(
          painted[j], test::EditorScreen(skeletons[first + j].rows, colourRecord));
    }
  }
}

TEST(PcBasicRoundTripEndToEnd, EveryByteThatPrintActsOnPaintsAsTheEditorShowsIt) {
  KEYFORM_NEED(test::HavePcBasic(), "pcbasic is not installed");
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

// A Tab typed in the editor is stored as 9 and shown as blanks up to the next tab stop, on row
// 24 (or from the end of row 23 into it) no further than column 79; choice 3 writes a file that
// paints the screen the editor shows on its next entry, the frame's top line on row 1 included.
TEST(PcBasicRoundTripEndToEnd, ATabTypedInTheEditorPaintsAsTheEditorShowsIt) {
  KEYFORM_NEED(test::HavePcBasic(), "pcbasic is not installed");
  struct Case {
    const char* keys;  // in the editor, after the key that ends the help screen's pause
    int row, column;   // where the tab is stored
    const char* startKeys;
    long start;
  } cases[] = {
      {"<down><down>NAME:<tab>VALUE", 3, 6, "1<enter>", 10000},
      {"<left*5><tab>", 24, 75, "2<enter>", 20000},
      {"<left*3><tab>x", 24, 77, "4<enter>", 40000},
      {"<up><left><left><tab>", 23, 79, "5<enter>", 50000},
  };
  TempDirectory dir;
  std::vector<test::SubroutineRun> runs;
  std::vector<Screen> shown;
  for (const Case& c : cases) {
    test::SkeletonSetup skeleton;
    skeleton.rows = SampleRows();
    skeleton.colours = "10 5 0";
    auto program = test::LoadedSkeleton(
        dir.path(), std::string("<enter>") + c.keys + "<esc>" + c.startKeys + "<enter>", skeleton);
    RunDesignEditor(*program);
    ASSERT_EQ('\t', program->store.rows[c.row - 1][c.column - 1]) << c.keys;
    ASSERT_FALSE(RunBasicWriter(*program));
    EnterDesignEditor(*program);
    ASSERT_TRUE(program->console.terminal.headless.script.empty());
    ASSERT_EQ(skeleton.rows[0], RowText(program->console.screen, 1)) << c.keys;
    shown.push_back(program->console.screen);
    runs.push_back({ReadFile(dir / "SKELETON.BAS"), c.start, "COLOR 10,5,0", ""});
  }
  ASSERT_EQ("NAME:   VALUE", RowText(shown[0], 3).substr(0, 13));
  std::vector<test::PcBasicScreen> painted = test::PaintInPcBasic(dir.path(), runs);
  for (size_t j = 0; j < runs.size(); ++j) {
    SCOPED_TRACE(cases[j].keys);
    test::ExpectPaintsTheEditorScreen(painted[j], shown[j]);
  }
}

// The most glyphs that need a POKE a row holds from line 10000, at the start of a row otherwise
// blank and of a row full of text, and at the end of one: one more is refused, the row named.
TEST(PcBasicRoundTripEndToEnd, ARowWithTheMostPokesALineHoldsIsWrittenAndPainted) {
  KEYFORM_NEED(test::HavePcBasic(), "pcbasic is not installed");
  struct Case {
    const char* what;
    int row;
    bool text;
    bool fromEnd;
    size_t most;
    long start;
  } cases[] = {
      {"row 1 otherwise blank", 1, false, false, 19, 10000},
      {"row 1 full of text", 1, true, false, 13, 20000},
      {"the end of row 12 full of text", 12, true, true, 11, 40000},
  };
  auto rowsWith = [](const Case& c, size_t glyphs) {
    std::array<std::string, kSkeletonRows> rows = LetteredRows();
    std::string& row = rows[c.row - 1];
    if (!c.text) row = std::string(kRecordLength, ' ');
    for (size_t k = 0; k < glyphs; ++k) row[c.fromEnd ? 79 - k : k] = k % 2 ? '\x1f' : '\x1e';
    return rows;
  };
  TempDirectory dir;
  std::vector<test::SubroutineRun> runs;
  for (const Case& c : cases) {
    ASSERT_TRUE(FindOverlongRows(rowsWith(c, c.most), c.start).empty()) << c.what;
    std::vector<OverlongRow> refused = FindOverlongRows(rowsWith(c, c.most + 1), c.start);
    ASSERT_EQ(1u, refused.size()) << c.what;
    EXPECT_EQ(c.row, refused[0].row) << c.what;
    std::string file = FormatBasicProgram(rowsWith(c, c.most), "14 1 0", c.start);
    size_t line = file.find("\r\n" + std::to_string(c.start + c.row)) + 2;
    EXPECT_LE(file.find("\r\n", line) - line, 255u) << c.what;
    runs.push_back({file, c.start, "COLOR 2,4", ""});
  }
  std::vector<test::PcBasicScreen> painted = test::PaintInPcBasic(dir.path(), runs);
  for (size_t j = 0; j < runs.size(); ++j) {
    SCOPED_TRACE(cases[j].what);
    test::ExpectPaintsTheEditorScreen(painted[j],
                                         test::EditorScreen(rowsWith(cases[j], cases[j].most), "14 1 0"));
  }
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
  KEYFORM_NEED(test::HavePcBasic(), "pcbasic is not installed");
  ExpectEachPaintsTheEditorScreen(EveryByteSkeletons(), "14 1 0", "COLOR 2,4");
}

// The subroutine in the caller's own program: wherever the caller left the cursor, and however
// often it is called, it paints the editor's screen. Text alone scrolls into place; a file
// with POKEs starts from the first cell, so they land where they are aimed. A file without
// POKEs keeps the caller's segment; one with them leaves BASIC's own, so the caller sets its
// segment again before its next POKE (a POKE aimed at the screen would land in BASIC's memory).
TEST(PcBasicRoundTripEndToEnd, TheSubroutinePaintsTheEditorScreenInTheCallersProgram) {
  KEYFORM_NEED(test::HavePcBasic(), "pcbasic is not installed");
  ByteSkeleton plain{"a framed form", SampleRows()};
  ByteSkeleton poked{"a framed form with ▲ ▼ ♂", SampleRows()};
  poked.rows[0][0] = '\x1e';
  poked.rows[2][4] = '\x1f';
  poked.rows[11][39] = '\x0b';
  poked.rows[22][79] = '\x1e';
  poked.rows[23][78] = '\x1f';
  // The sum of the numbers set before the GOSUB and FNA(1) is 24.5; anything else jumps to the
  // driver's error line (an IF would take the rest of the line with it).
  constexpr const char* kKeepsVariables =
      "A$=\"k\":X=1.5:I%=7:R=2:C=3:Z(5)=9:DEF FNA(Q)=Q+1:GOSUB @:"
      "ON 1+(A$+STR$(X+I%+R+C+Z(5)+FNA(1))=\"k 24.5\") GOTO 30900";
  // What the caller's own POKE leaves in row 24, column 80.
  constexpr int kCallersPoke = 'P';
  constexpr int kMarker = test::kUntouchedMarker;
  struct Caller {
    const char* what;
    const char* plainCall;  // @ stands for the starting line number
    const char* pokedCall;
    int plainLast;  // row 24, column 80 afterwards, without POKEs and with them
    int pokedLast;
  } callers[] = {
      {"CLS and GOSUB", "GOSUB @", "GOSUB @", kMarker, kMarker},
      // Text alone scrolls the marker away; the file with POKEs never scrolls.
      {"GOSUB twice", "GOSUB @:GOSUB @", "GOSUB @:GOSUB @", ' ', kMarker},
      {"LOCATE 12,40 and GOSUB", "LOCATE 12,40:GOSUB @", "LOCATE 12,40:GOSUB @", ' ', kMarker},
      {"DEF SEG=&HB800, GOSUB, then POKE", "DEF SEG=&HB800:GOSUB @:POKE 3838,80",
       "DEF SEG=&HB800:GOSUB @:DEF SEG=&HB800:POKE 3838,80", kCallersPoke, kCallersPoke},
      // The caller's variables and function are as it left them (else the driver stops with an
      // error and paints nothing).
      {"variables of the caller's own", kKeepsVariables, kKeepsVariables, kMarker, kMarker},
  };
  TempDirectory dir;
  std::vector<test::SubroutineRun> runs;
  long start = 1000;
  for (const Caller& caller : callers) {
    for (const ByteSkeleton* skeleton : {&plain, &poked}) {
      std::string call = skeleton == &plain ? caller.plainCall : caller.pokedCall;
      for (size_t at; (at = call.find('@')) != std::string::npos;) {
        call.replace(at, 1, std::to_string(start));
      }
      runs.push_back({FormatBasicProgram(skeleton->rows, "14 1 0", start), start, "COLOR 2,4", call});
      start += 100;
    }
  }
  std::vector<test::PcBasicScreen> painted = test::PaintInPcBasic(dir.path(), runs);
  size_t j = 0;
  for (const Caller& caller : callers) {
    for (const ByteSkeleton* skeleton : {&plain, &poked}) {
      SCOPED_TRACE(std::string(caller.what) + ", " + skeleton->what);
      test::ExpectPaintsTheEditorScreen(painted[j++], test::EditorScreen(skeleton->rows, "14 1 0"),
                                           skeleton == &plain ? caller.plainLast : caller.pokedLast);
    }
  }
}

}  // namespace
}  // namespace keyform
