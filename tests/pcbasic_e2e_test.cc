// SKELETON.BAS run by a real BASIC interpreter: MERGEd behind a small driver and called with
// GOSUB, it must paint every cell of the skeleton in the skeleton's colours.
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "colours/colour_screen.h"
#include "console/cp437.h"
#include "testing/test_support.h"
#include "writer/basic_writer.h"
#include "tests/pcbasic_run.h"

namespace keyform {
namespace {

using testing::TempDirectory;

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

TEST(PcBasicRoundTrip, TheGeneratedSubroutinePaintsTheSkeleton) {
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

}  // namespace
}  // namespace keyform
