// SKELETON.BAS run by a real BASIC interpreter: MERGEd behind a small driver and called with
// GOSUB, it must paint every cell of the skeleton in the skeleton's colours.
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colours/colour_screen.h"
#include "console/cp437.h"
#include "testing/test_support.h"
#include "writer/basic_program.h"
#include "writer/basic_writer.h"
#include "tests/pcbasic_run.h"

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
  if (!testing::HavePcBasic()) GTEST_SKIP() << "pcbasic is not installed";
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
    ASSERT_TRUE(program->console.terminal.script.empty());

    testing::ExpectPaintedSkeleton(testing::RunSkeletonInPcBasic(dir.path(), c.start),
                                   SampleRows(), c.foreground, c.background);
  }
}

// Skeletons that between them hold every byte 0 to 255, alone among blanks and as a full row.
// Control bytes may clear the screen or move the cursor, which could hide what an earlier row
// painted, so each of them gets a skeleton of its own; the others share one, a row each.
struct ByteSkeleton {
  std::string what;
  std::array<std::string, kSkeletonRows> rows = BlankTexts<kSkeletonRows>(kRecordLength);
};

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
        // BASIC rings each bell for a quarter of a second; a run of eight shows as much.
        size_t run = code == 7 ? 8 : text.size();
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
  // The five awkward bytes side by side, in runs, at both ends and next to ordinary text.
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

// A cell of a BSAVE image at byte `at`: its character and attribute in hex.
std::string Hex(const std::string& bytes, size_t at) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = at; i < std::min(bytes.size(), at + 2); ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    text += std::string{digits[byte >> 4], digits[byte & 15], ' '};
  }
  return text;
}

// Each generated file is MERGEd as it was written, up to ten at a time (BASIC's memory is
// small). The driver paints each skeleton by GOSUB and then by PRINT of its raw rows, read
// from a file of 80-byte records, and saves the text screen after each (BSAVE of video memory)
// so that the two can be compared cell by cell here.
TEST(PcBasicRoundTripEndToEnd, EveryByteLoadsReturnsAndPaintsAsPrintOfTheRawRow) {
  if (!testing::HavePcBasic()) GTEST_SKIP() << "pcbasic is not installed";
  const std::string colourRecord = "14 1 0" + std::string(74, ' ');
  std::vector<ByteSkeleton> skeletons = EveryByteSkeletons();
  constexpr size_t kBatch = 10;
  for (size_t first = 0; first < skeletons.size(); first += kBatch) {
    size_t count = std::min(kBatch, skeletons.size() - first);
    TempDirectory dir;
    std::string merges, rawRows;
    std::string driver =
        "30000 ON ERROR GOTO 30900\r\n"
        "30001 DEF SEG=&HB800:OPEN \"ROWS.DAT\" FOR RANDOM AS #1 LEN=80:FIELD #1,80 AS R$\r\n";
    for (size_t j = 0; j < count; ++j) {
      const ByteSkeleton& skeleton = skeletons[first + j];
      long start = 1000 + 100 * static_cast<long>(j);
      ASSERT_FALSE(FindOverlongRow(skeleton.rows, start)) << skeleton.what;
      std::string name = "K" + std::to_string(j) + ".BAS";
      WriteFile(dir / name, FormatBasicProgram(skeleton.rows, colourRecord, start));
      merges += ":MERGE \"" + name + "\"";
      for (const std::string& row : skeleton.rows) rawRows += row;
      std::string n = std::to_string(j);
      driver += std::to_string(30002 + j) + " COLOR 2,4:CLS:GOSUB " + std::to_string(start) +
                ":BSAVE \"A" + n + ".BIN\",0,4000:COLOR 2,4:CLS:K=" + n +
                ":GOSUB 30800:BSAVE \"B" + n + ".BIN\",0,4000\r\n";
    }
    driver +=
        "30500 CLOSE:SYSTEM\r\n"
        "30800 COLOR 14,1,0:FOR I=1 TO 24:GET #1,K*24+I:IF I<24 THEN PRINT R$; ELSE PRINT "
        "LEFT$(R$,79);\r\n"
        "30801 NEXT I:RETURN\r\n"
        "30900 OPEN \"ERROR.TXT\" FOR OUTPUT AS #2:PRINT #2,\"error\";ERR;\"in line\";ERL\r\n"
        "30901 CLOSE:SYSTEM\r\n\x1a";
    WriteFile(dir / "DRIVER.BAS", driver);
    WriteFile(dir / "ROWS.DAT", rawRows);
    std::string command = "cd '" + dir.path().string() +
                          "' && timeout 120 pcbasic --interface=none --codepage=437 "
                          "--exec='LOAD \"DRIVER.BAS\"" + merges +
                          ":RUN 30000' --quit=True </dev/null >pcbasic.log 2>&1";
    ASSERT_LE(command.size(), 400u);
    std::system(command.c_str());
    std::string failure = ReadFile(dir / "ERROR.TXT") + ReadFile(dir / "pcbasic.log");
    for (size_t j = 0; j < count; ++j) {
      const std::string& what = skeletons[first + j].what;
      std::string n = std::to_string(j);
      std::string painted = ReadFile(dir / ("A" + n + ".BIN"));
      std::string printed = ReadFile(dir / ("B" + n + ".BIN"));
      // BSAVE writes a 7-byte header, the 4,000 bytes and an end-of-file byte.
      ASSERT_EQ(4008u, painted.size()) << what << ": the subroutine did not return. " << failure;
      ASSERT_EQ(4008u, printed.size()) << what << ": " << failure;
      size_t differs = 7;
      while (differs < 4007 && painted[differs] == printed[differs]) ++differs;
      if (differs < 4007) {
        size_t cell = (differs - 7) / 2;
        ADD_FAILURE() << what << ": row " << cell / 80 + 1 << ", column " << cell % 80 + 1
                      << " painted " << Hex(painted, 7 + cell * 2) << "but PRINT gives "
                      << Hex(printed, 7 + cell * 2);
      }
    }
  }
}

}  // namespace
}  // namespace keyform
