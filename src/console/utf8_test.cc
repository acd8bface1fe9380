/*
 * Pins the decoder's three outcomes with tables of raw bytes: valid at the first and last code
 * point of each length, invalid for malformed forms, and incomplete for a text that stops inside a
 * character. Refused and cut bytes also go through the whole-text check, which must fail for both,
 * since no later bytes can complete them.
 */
#include "console/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace keyform {
namespace {

TEST(Utf8, ReadsEveryLengthUpToItsLimits) {
  struct Case {
    std::string bytes;
    char32_t codePoint;
  };
  // The NUL needs the counted constructor, as a string made from a plain literal would end at it
  // and be empty. D7FF and E000 are the neighbours of the surrogate gap.
  const Case cases[] = {
      {std::string(1, '\0'), 0},  {"\x7f", 0x7F},           {"\xc2\x80", 0x80},
      {"\xdf\xbf", 0x7FF},        {"\xe0\xa0\x80", 0x800},  {"\xed\x9f\xbf", 0xD7FF},
      {"\xee\x80\x80", 0xE000},   {"\xef\xbf\xbf", 0xFFFF}, {"\xf0\x90\x80\x80", 0x10000},
      {"\xf4\x8f\xbf\xbf", 0x10FFFF},
  };
  for (const Case& c : cases) {
    // The x behind the bytes shows that decoding stops at the character's own end: for E0 A0 80
    // the length must be 3, not 4.
    Utf8Character character = DecodeUtf8(c.bytes + "x");
    EXPECT_EQ(Utf8Status::kValid, character.status) << testing::PrintToString(c.bytes);
    EXPECT_EQ(c.codePoint, character.codePoint) << testing::PrintToString(c.bytes);
    EXPECT_EQ(c.bytes.size(), character.length) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8, RefusesEveryInvalidForm) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // A hex escape takes in all the hex digits that follow it, so the ASCII byte after one has to be
  // something else, such as the x used here.
  const Case cases[] = {
      {"a stray continuation byte", "\x80"},
      {"the last continuation byte", "\xbf"},
      {"C0: a two-byte overlong form of '/'", "\xc0\xaf"},
      {"C1: an overlong 'A'", "\xc1\x81"},
      {"a three-byte overlong form of U+07FF", "\xe0\x9f\xbf"},
      {"a four-byte overlong form of U+FFFF", "\xf0\x8f\xbf\xbf"},
      {"the first surrogate", "\xed\xa0\x80"},
      {"the last surrogate", "\xed\xbf\xbf"},
      {"U+110000, past the last code point", "\xf4\x90\x80\x80"},
      {"F5: past U+10FFFF", "\xf5\x80\x80\x80"},
      {"FE and FF are never UTF-8", "\xfe"},
      {"a five-byte form", "\xf8\x88\x80\x80\x80"},
      {"a lead byte followed by ASCII", "\xc3x"},
      {"a three-byte character broken in its last byte", "\xe2\x94x"},
      {"a four-byte character broken in its third byte", "\xf0\x9f\x28\x80"},
  };
  for (const Case& c : cases) {
    Utf8Character character = DecodeUtf8(c.bytes);
    EXPECT_EQ(Utf8Status::kInvalid, character.status) << c.what;
    EXPECT_EQ(1u, character.length) << c.what << ": only the first byte is taken";
    EXPECT_FALSE(IsValidUtf8("ok" + c.bytes + "ok")) << c.what;
  }
}

// A stream may end inside a character that is still coming; a whole text may not.
TEST(Utf8, ACharacterCutShortIsIncompleteAndAWholeTextWithOneIsInvalid) {
  for (std::string cut : {"\xc3", "\xe2\x94", "\xf0\x9f\x98", "\xf4\x8f"}) {
    EXPECT_EQ(Utf8Status::kIncomplete, DecodeUtf8(cut).status) << testing::PrintToString(cut);
    EXPECT_FALSE(IsValidUtf8("ab" + cut)) << testing::PrintToString(cut);
  }
  // A cut whose bytes so far are already wrong is invalid at once.
  EXPECT_EQ(Utf8Status::kInvalid, DecodeUtf8("\xed\xa0").status);
  // F4 allows a second byte up to 8F, so 90 is refused without waiting for two more bytes, while
  // F4 8F above is still incomplete.
  EXPECT_EQ(Utf8Status::kInvalid, DecodeUtf8("\xf4\x90").status);
  EXPECT_TRUE(IsValidUtf8("") && IsValidUtf8("a╔€😀"));
}

}  // namespace
}  // namespace keyform
