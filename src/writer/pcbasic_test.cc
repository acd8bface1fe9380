// SKELETON.BAS run by a real BASIC interpreter: MERGEd behind a small driver and called with
// GOSUB, it must paint every cell of the skeleton in the skeleton's colours.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colours/colour_screen.h"
#include "console/cp437.h"
#include "testing/test_support.h"
#include "writer/basic_writer.h"

namespace keyform {
namespace {

using testing::MakeProgram;
using testing::ReadFile;
using testing::TempDirectory;
using testing::WriteFile;

bool HavePcBasic() { return std::system("command -v pcbasic >/dev/null 2>&1") == 0; }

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

struct Painted {
  int code = 0;
  int attribute = 0;
};

// Runs the driver and SKELETON.BAS in `dir`: the cell at row 24, column 80 before the GOSUB,
// then the 24 x 80 cells after it, as SCREEN reads them back.
std::vector<Painted> RunInPcBasic(const TempDirectory& dir, long start, std::string& failure) {
  std::string driver =
      "30000 ON ERROR GOTO 30010\r\n"
      "30001 COLOR 2,4:CLS:B0=SCREEN(24,80):B1=SCREEN(24,80,1):GOSUB " + std::to_string(start) +
      "\r\n"
      "30002 OPEN \"OUT.TXT\" FOR OUTPUT AS #1:PRINT #1, B0; B1\r\n"
      "30003 FOR R=1 TO 24:FOR C=1 TO 80:PRINT #1, SCREEN(R,C); SCREEN(R,C,1):NEXT C,R\r\n"
      "30004 CLOSE #1:SYSTEM\r\n"
      "30010 OPEN \"ERROR.TXT\" FOR OUTPUT AS #2:PRINT #2, \"error\"; ERR; \"in line\"; ERL\r\n"
      "30011 CLOSE #2:SYSTEM\r\n";
  WriteFile(dir / "DRIVER.BAS", driver);
  std::string command = "cd '" + dir.path().string() +
                        "' && timeout 120 pcbasic --interface=none --codepage=437 "
                        "--exec='LOAD \"DRIVER.BAS\":MERGE \"SKELETON.BAS\":RUN 30000' "
                        "--quit=True </dev/null >pcbasic.log 2>&1";
  int status = std::system(command.c_str());
  std::vector<Painted> cells;
  std::istringstream out(ReadFile(dir / "OUT.TXT"));
  Painted cell;
  while (out >> cell.code >> cell.attribute) cells.push_back(cell);
  if (cells.size() != 1 + 24u * 80u) {
    failure = "pcbasic status " + std::to_string(status) + ", " + std::to_string(cells.size()) +
              " cells; " + ReadFile(dir / "ERROR.TXT") + ReadFile(dir / "pcbasic.log");
  }
  return cells;
}

TEST(PcBasicRoundTrip, TheGeneratedSubroutinePaintsTheSkeleton) {
  if (!HavePcBasic()) GTEST_SKIP() << "pcbasic is not installed";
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
    auto program = MakeProgram(dir.path(), std::string(c.colourKeys) + c.startKeys);
    LoadFieldTables(program->field.tables);
    Store& store = program->store;
    store.rows = SampleRows();
    store.number = 1;
    store.loaded = true;
    if (*c.colourKeys) RunColourScreen(*program);
    RunBasicWriter(*program);
    ASSERT_TRUE(program->console.terminal.script.empty());

    std::string failure;
    std::vector<Painted> cells = RunInPcBasic(dir, c.start, failure);
    ASSERT_EQ(1 + 24u * 80u, cells.size()) << failure;
    std::array<std::string, kSkeletonRows> rows = SampleRows();
    int wrong = 0;
    for (int r = 1; r <= 24; ++r) {
      for (int column = 1; column <= 80; ++column) {
        const Painted& cell = cells[1 + (r - 1) * 80 + column - 1];
        // The subroutine never writes row 24, column 80: the driver's cleared cell stays.
        bool painted = r < 24 || column < 80;
        int code = painted ? static_cast<uint8_t>(rows[r - 1][column - 1]) : cells[0].code;
        int attribute =
            painted ? MakeAttribute(c.foreground, c.background) : cells[0].attribute;
        if ((cell.code != code || cell.attribute != attribute) && ++wrong <= 5) {
          ADD_FAILURE() << "row " << r << ", column " << column << ": " << cell.code << " in "
                        << cell.attribute << ", expected " << code << " in " << attribute;
        }
      }
    }
    EXPECT_EQ(0, wrong);
  }
}

}  // namespace
}  // namespace keyform
