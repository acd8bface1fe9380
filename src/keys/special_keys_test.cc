#include "keys/special_keys.h"

#include <array>
#include <string>

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "test/test_support.h"

namespace keyform {
namespace {

using test::MakeProgram;
using test::TempDirectory;

// The keys as start-up leaves them: chart entries 33, 19, 32, 20, 37, 18, 6, 7, 55 and 52.
const std::array<std::string, 10> kStartUpKeys = {"\xC9", "\xBB", "\xC8", "\xBC", "\xCD",
                                                  "\xBA", "\xAE", "\xAF", "\xDF", "\xDC"};

// Key numbers start at 1 and the array at 0, hence n - 1; the tests later compare this same array
// with the console's keys.
std::unique_ptr<Program> KeysProgram(const TempDirectory& dir, std::string_view script) {
  auto program = MakeProgram(dir.path(), script);
  for (int n = 1; n <= 10; ++n) SetFunctionKey(program->console, n, kStartUpKeys[n - 1]);
  return program;
}

TEST(SpecialKeys, DrawsTheChartInItsColoursWithTheKeyLineOn) {
  TempDirectory dir;
  auto program = KeysProgram(dir, "<snap><esc>");
  RunSpecialCharacterKeys(program->console, program->field);
  const Screen& screen = program->console.terminal.headless.snapshots.at(0);
  const std::string dump = ScreenDump(screen);
  EXPECT_EQ("╔═══════════════════════════════════════════════════════════════╗" +
                std::string(15, ' '),
            RowUnicode(screen, 1)) << dump;
  EXPECT_EQ("║    SPECIAL CHARACTER ASSIGNMENTS", RowUnicode(screen, 2).substr(0, 36));
  // RowUnicode gives UTF-8, where a frame character takes three bytes: 63 plain characters and two
  // frame sides make 69 bytes for 65 columns.
  EXPECT_EQ("║    key.  Press ESCAPE to quit.                                ║",
            RowUnicode(screen, 10).substr(0, 69));
  EXPECT_EQ("╚", RowUnicode(screen, 12).substr(0, 3));
  EXPECT_EQ(std::string(80, ' '), RowText(screen, 13));
  EXPECT_EQ("   1: ⌐  10: ▓  19: ╗  28: ─  37: ═  46: ╓  55: ▀  64: Φ  73: ±" +
                std::string(17, ' '),
            RowUnicode(screen, 14)) << dump;
  EXPECT_EQ("   9: ▒  18: ║  27: ├  36: ╠  45: ╒  54: ▐  63: τ  72: ≡  81: ∙" +
                std::string(17, ' '),
            RowUnicode(screen, 22)) << dump;
  EXPECT_EQ(std::string(80, ' '), RowText(screen, 23));

  // Works back from the entry number to its place: entry 20 gives i = 19 % 9 + 1 = 2 and j = 19 /
  // 9 + 1 = 3, so row 15, column 21, code 188.
  for (int n = 1; n <= 81; ++n) {
    int i = (n - 1) % 9 + 1;
    int j = (n - 1) / 9 + 1;
    const Cell& cell = CellAt(screen, 13 + i, 7 * j);
    EXPECT_EQ(n + 168, cell.code) << "entry " << n;
    EXPECT_EQ(MakeAttribute(i % 2 == 1 ? 15 : 7, 1), cell.attribute) << "entry " << n;
    // Two columns left of the character is the label's colon, which must keep the plain colour
    // although its neighbour is coloured.
    EXPECT_EQ(MakeAttribute(7, 0), CellAt(screen, 13 + i, 7 * j - 2).attribute) << "label " << n;
  }
  EXPECT_EQ(MakeAttribute(7, 0), CellAt(screen, 1, 1).attribute);

  EXPECT_EQ("Which FUNCTION KEY do you want to assign? (01-10)", RowText(screen, 24).substr(0, 49));
  EXPECT_EQ("--", RowText(screen, 24).substr(69, 2)) << dump;
  EXPECT_EQ("1\xC9", RowText(screen, 25).substr(0, 2)) << dump;
  EXPECT_EQ("0\xDC", RowText(screen, 25).substr(72, 2)) << dump;
}

TEST(SpecialKeys, EscapeFirstLeavesEveryKeyAndBlanksTheKeyLine) {
  TempDirectory dir;
  auto program = KeysProgram(dir, "<esc>");
  RunSpecialCharacterKeys(program->console, program->field);
  EXPECT_EQ(kStartUpKeys, program->console.functionKeys);
  EXPECT_FALSE(program->console.keyLineOn);
  EXPECT_EQ(std::string(80, ' '), RowText(program->console.screen, 25));
  // An empty script shows that the one ESC was read by the number field: the message before it
  // takes no key.
  EXPECT_TRUE(program->console.terminal.headless.script.empty());
}

TEST(SpecialKeys, PutsTheChosenCharacterOnTheChosenKey) {
  struct Case {
    const char* keys;
    int key;
    int code;  ///< 0: every key stays as it was
  };
  // The expected code is 168 plus the entry: 81 gives 249 and 60 gives 228. The fourth case
  // assigns key 3 twice, and the later character wins; the fifth leaves at the second question,
  // after a key was chosen.
  for (const Case& c : {Case{"10<enter>81<enter><esc>", 10, 249}, Case{"1<enter>1<enter><esc>", 1, 169},
                        Case{"01<enter>33<enter><esc>", 1, 201},
                        Case{"3<enter>5<enter>3<enter>60<enter><esc>", 3, 228},
                        Case{"4<enter><esc>", 4, 0},
                        // Out of range or empty: the same field is asked again.
                        Case{"0<enter>11<enter>-1<enter><enter>2<enter>0<enter>82<enter>"
                             "<enter>50<enter><esc>",
                             2, 218}}) {
    TempDirectory dir;
    auto program = KeysProgram(dir, c.keys);
    RunSpecialCharacterKeys(program->console, program->field);
    std::array<std::string, 10> expected = kStartUpKeys;
    if (c.code) expected[c.key - 1] = std::string(1, static_cast<char>(c.code));
    EXPECT_EQ(expected, program->console.functionKeys) << c.keys;
    EXPECT_TRUE(program->console.terminal.headless.script.empty()) << c.keys;
    EXPECT_FALSE(program->console.keyLineOn);
  }
}

TEST(SpecialKeys, TheKeyLineShowsAnAssignmentAtOnce) {
  TempDirectory dir;
  // The first snapshot is taken while the character is being asked for, with key 10 still
  // unchanged; the second when the key question has come round again, with code 249 in place.
  auto program = KeysProgram(dir, "10<enter><snap>81<enter><snap><esc>");
  RunSpecialCharacterKeys(program->console, program->field);
  const Screen& asked = program->console.terminal.headless.snapshots.at(0);
  EXPECT_EQ("Which SPECIAL CHARACTER do you want assigned? (01-81)",
            RowText(asked, 24).substr(0, 53)) << ScreenDump(asked);
  EXPECT_EQ("0\xDC", RowText(asked, 25).substr(72, 2));
  const Screen& assigned = program->console.terminal.headless.snapshots.at(1);
  EXPECT_EQ("0\xF9      ", RowText(assigned, 25).substr(72, 8)) << ScreenDump(assigned);
  EXPECT_EQ("Which FUNCTION KEY do you want to assign? (01-10)",
            RowText(assigned, 24).substr(0, 49));
  // The chart is not drawn again, and stays.
  EXPECT_EQ(RowText(asked, 14), RowText(assigned, 14));
}

}  // namespace
}  // namespace keyform
