/*
 * Checks the CP437 tables by a round trip through Unicode, a few fixed glyphs and whole strings.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

namespace keyform {
namespace {

TEST(Cp437, MapsAll256CodesBothWays) {
  for (int code = 1; code < 256; ++code) {
    char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(code));
    std::optional<uint8_t> back = UnicodeToCp437(cp);
    // ASSERT rather than EXPECT, since the next line dereferences the result.
    ASSERT_TRUE(back) << code;
    EXPECT_EQ(code, *back) << code;
  }
  EXPECT_EQ(U'☺', Cp437ToUnicode(1));
  EXPECT_EQ(U'▼', Cp437ToUnicode(31));
  EXPECT_EQ(U'⌂', Cp437ToUnicode(127));
  EXPECT_EQ(U'\u00A0', Cp437ToUnicode(255));
  EXPECT_EQ(U'╔', Cp437ToUnicode(201));
  EXPECT_EQ(U'∙', Cp437ToUnicode(249));
  // Byte 3 is reached both from its glyph, in the loop above, and from code point 3.
  EXPECT_EQ(3, *UnicodeToCp437(3));  // typed control codes keep their codes
  EXPECT_FALSE(UnicodeToCp437(U'€'));
  EXPECT_EQ("\xc9\xcd\xbb", Cp437FromUtf8("╔═╗"));
  EXPECT_EQ("╔═╗", Utf8FromCp437("\xc9\xcd\xbb"));
}

}  // namespace
}  // namespace keyform
