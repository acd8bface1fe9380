#include "console/number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <limits>
#include <string>

#include "test/need_tool.h"
#include "test/test_support.h"

namespace keyform {
namespace {

// Bytes written as hexadecimal pairs in byte order, "00 00 20 84".
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

TEST(ReadNumber, DecimalAndExtendedForms) {
  struct Case {
    const char* text;
    bool extended;
    double expect;
  };
  const Case cases[] = {
      {"12", false, 12},
      {"1 2", false, 12},        // blanks skipped wherever they stand
      {"  7", false, 7},
      {"-.5", false, -0.5},
      {"+7", false, 7},
      {"- 3", false, -3},
      {"1.2.3", false, 1.2},     // a second point stops the reading
      {"5-3", false, 5},         // so does a minus sign after the start
      {"--5", false, 0},
      {".", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"abc", false, 0},
      {"3x4", false, 3},
      {"1E3", false, 1},         // no exponent without the extended form
      {"&H1F", false, 0},
      {"1E3", true, 1000},
      {"1.5D2", true, 150},
      {"2e-1", true, 0.2},
      {"4d+1", true, 40},
      {"1.E2", true, 100},
      {"1E", true, 1},           // an exponent letter without digits adds nothing
      {"E5", true, 0},
      {"&H1F", true, 31},
      {"&hff", true, 255},
      {"&O17", true, 15},
      {"&o17", true, 15},
      {"&17", true, 15},         // a lone ampersand is octal
      {"&18", true, 1},          // 8 is no octal digit
      {"&", true, 0},
      {"&H", true, 0},
      {"&HG", true, 0},
      {" &H 1 0", true, 16},
      {"1E999", true, std::numeric_limits<double>::max()},  // past double: the largest
      {"-1D999", true, -std::numeric_limits<double>::max()},
      {"1E-999", true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(c.expect, ReadNumber(c.text, c.extended))
        << '"' << c.text << '"' << (c.extended ? " extended" : "");
  }
}

// The real terminal takes the user's locale; one with a decimal comma must not change how a
// typed number reads.
TEST(ReadNumber, IgnoresTheLocalesDecimalComma) {
  test::TempDirectory locales;
  std::string command = "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() +
                        "' >/dev/null 2>&1";
  KEYFORM_NEED(std::system(command.c_str()) == 0, "cannot build a de_DE locale here");
  std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  ::setenv("LOCPATH", locales.path().c_str(), 1);
  bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  double plain = ReadNumber("32766.6", false);
  double extended = ReadNumber("1.5E1", true);
  std::setlocale(LC_NUMERIC, previous.c_str());
  ::unsetenv("LOCPATH");
  ASSERT_TRUE(switched);
  EXPECT_DOUBLE_EQ(32766.6, plain);
  EXPECT_DOUBLE_EQ(15, extended);
}

TEST(RoundHalfAway, HalvesGoAwayFromZero) {
  EXPECT_EQ(3, RoundHalfAway(2.5));
  EXPECT_EQ(-3, RoundHalfAway(-2.5));
  EXPECT_EQ(-1, RoundHalfAway(-0.5));
  EXPECT_EQ(0, RoundHalfAway(0.49));
  EXPECT_EQ(32767, RoundHalfAway(32766.6));
}

TEST(Packing, MicrosoftBinaryFormatAndIntegers) {
  struct Case {
    double value;
    const char* single;
    const char* dbl;
  };
  // Worked out by hand from the format: exponent byte last (bias 129), sign in the top bit
  // of the byte before it, fraction low byte first.
  const Case cases[] = {
      {0, "00 00 00 00", "00 00 00 00 00 00 00 00"},
      {1, "00 00 00 81", "00 00 00 00 00 00 00 81"},
      {10, "00 00 20 84", "00 00 00 00 00 00 20 84"},
      {-1, "00 00 80 81", "00 00 00 00 00 00 80 81"},
      {-10, "00 00 A0 84", "00 00 00 00 00 00 A0 84"},
      {0.5, "00 00 00 80", "00 00 00 00 00 00 00 80"},
      {-0.5, "00 00 80 80", "00 00 00 00 00 00 80 80"},
      {7, "00 00 60 83", "00 00 00 00 00 00 60 83"},
      {64400, "00 90 7B 90", "00 00 00 00 00 90 7B 90"},
      {32767, "00 FE 7F 8F", "00 00 00 00 00 FE 7F 8F"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.single, Hex(PackSingle(static_cast<float>(c.value)))) << c.value;
    EXPECT_EQ(c.dbl, Hex(PackDouble(c.value))) << c.value;
  }
  // 0.1 is not exact: each form carries the bits of its own precision.
  EXPECT_EQ("CD CC 4C 7D", Hex(PackSingle(0.1f)));
  EXPECT_EQ("D0 CC CC CC CC CC 4C 7D", Hex(PackDouble(0.1)));

  EXPECT_EQ("01 00", Hex(PackInt(1)));
  EXPECT_EQ("FF FF", Hex(PackInt(-1)));
  EXPECT_EQ("2C 01", Hex(PackInt(300)));
  EXPECT_EQ("03 80", Hex(PackInt(-32765)));
}

TEST(NumberText, BlankOrMinusBeforeAndBlankAfter) {
  EXPECT_EQ(" 5 ", NumberText(5));
  EXPECT_EQ(" 0 ", NumberText(0));
  EXPECT_EQ("-12 ", NumberText(-12));
}

}  // namespace
}  // namespace keyform
