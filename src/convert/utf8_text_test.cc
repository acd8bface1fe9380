/*
 * Checks the text converter in both directions: rows to plain and coloured lines, and UTF-8 lines
 * to CP437 rows. The reading tests cover accepted text, text that is cut or blanked with a note,
 * and bytes refused as invalid. Accepted text goes through Read, which also fails the test on an
 * unexpected error, while the invalid cases call ReadUtf8Text themselves to see the cause.
 */
#include "convert/utf8_text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace keyform {
namespace {

TEST(Utf8TextTest, RowsBecomeLinesOfGlyphs) {
  SkeletonImage image;
  // The length 7 is given because the first byte is NUL, which would otherwise end the literal at
  // once; 7 + 73 fills the 80 columns.
  image.rows[0] = std::string("\x00\x01\x0a\x1b\xc9\xcd\xff", 7) + std::string(73, '-');
  image.rows[23][79] = '!';
  std::string text = FormatPlainText(image);
  // Byte 10 in the row comes out as a glyph, so the first LF found is the one that ends the line.
  EXPECT_EQ(" ☺◙←╔═\u00a0" + std::string(73, '-') + "\n", text.substr(0, text.find('\n') + 1));
  // The last row is plain ASCII, so its 80 cells and the LF take exactly 81 bytes.
  EXPECT_EQ(std::string(79, ' ') + "!\n", text.substr(text.size() - 81));
  EXPECT_EQ(24, std::count(text.begin(), text.end(), '\n'));

  image.foreground = 9;
  image.background = 4;
  std::string coloured = FormatColouredText(image);
  // Foreground 9 is bright blue and background 4 is red in PC order; SGR numbers blue 4 and red 1,
  // which gives 1;34 and 41.
  std::string last = "\x1b[1;34;41m" + std::string(79, ' ') + "!\x1b[0m\n";
  EXPECT_EQ(last, coloured.substr(coloured.size() - last.size()));
  EXPECT_EQ(24, std::count(coloured.begin(), coloured.end(), '\n'));
}

ImportedSkeleton Read(std::string_view text) {
  ImportedSkeleton read;
  std::optional<std::string> error = ReadUtf8Text(text, read);
  // The message is evaluated only when the check fails, and then `error` holds a value.
  EXPECT_FALSE(error) << *error;
  return read;
}

TEST(Utf8TextTest, LinesAreReadAsTypingMapsCharacters) {
  struct Case {
    const char* what;
    std::string text;
    int row;
    std::string start;
  } cases[] = {
      {"LF", "one\ntwo\n", 2, "two "},
      {"CR LF", "one\r\ntwo\r\n", 2, "two "},
      {"no final line end", "one\ntwo", 2, "two "},
      {"glyphs to CP437", "╔═☺⌂é\u00a0", 1, "\xc9\xcd\x01\x7f\x82\xff"},
      {"a look-alike", "β", 1, "\xe1"},
      {"tabs to multiples of 8", "a\tb\t\tc", 1, "a       b               c"},
      {"a short line fills with blanks", "ab", 1, "ab" + std::string(78, ' ')},
      {"missing lines are blank", "ab", 24, std::string(80, ' ')},
      {"a byte-order mark is skipped", "\xef\xbb\xbfhi", 1, "hi "},
      {"control characters keep their codes", std::string("\x01\x1b", 2), 1, "\x01\x1b "},
      {"combining marks join their letters", "e\u0301A\u0308n\u0303C\u0327|", 1,
       "\x82\x8e\xa4\x80|"},
  };
  for (const Case& c : cases) {
    ImportedSkeleton read = Read(c.text);
    // Only the start of the row is compared, so blanks at the end of `start` are what proves the
    // filling. In the tab case b lands at index 8 and c, after two tabs, at index 24.
    EXPECT_EQ(c.start, read.rows[c.row - 1].substr(0, c.start.size())) << c.what;
    EXPECT_FALSE(read.hasColours);
  }
}

TEST(Utf8TextTest, WhatDoesNotFitIsCutOrBlankedAndNamed) {
  std::string text = "a😀b\n" + std::string(85, 'x') + "\n" + std::string(81, 'y') + "\n" +
                     "q\u0301r\n";
  for (int line = 5; line <= 26; ++line) text += "line\n";
  ImportedSkeleton read = Read(text);
  EXPECT_EQ("a b", read.rows[0].substr(0, 3));
  EXPECT_EQ(std::string(80, 'x'), read.rows[1]);
  EXPECT_EQ("qr ", read.rows[3].substr(0, 3)) << "a mark takes no column";
  std::vector<std::string> expected = {
      "line 1, column 2: U+1F600 has no CP437 form; a blank stands for it",
      "line 2: columns 81 to 85 cut: a skeleton has 80 columns",
      "line 3: column 81 cut: a skeleton has 80 columns",
      "line 4, column 1: U+0301 has no CP437 form with the character before it and is left out",
      "lines 25 to 26 cut: a skeleton has 24 rows",
  };
  // Comparing the whole list fixes the order too: notes follow the lines, and the one on cut lines
  // comes last.
  EXPECT_EQ(expected, read.notes);
}

TEST(Utf8TextTest, InvalidUtf8IsAnErrorThatNamesWhere) {
  struct Case {
    std::string text;
    std::string cause;
  } cases[] = {
      {"ok\nab\xff", "invalid UTF-8 at line 2, byte 3 of the line"},
      {"\xc3", "invalid UTF-8 at line 1, byte 1 of the line"},            // cut short
      {"x\xc0\xaf", "invalid UTF-8 at line 1, byte 2 of the line"},       // overlong
      {"\xed\xa0\x80", "invalid UTF-8 at line 1, byte 1 of the line"},    // a surrogate
      {"\xf4\x90\x80\x80", "invalid UTF-8 at line 1, byte 1 of the line"},  // past U+10FFFF
      {"\xe2\x95", "invalid UTF-8 at line 1, byte 1 of the line"},
  };
  for (const Case& c : cases) {
    ImportedSkeleton read;
    std::optional<std::string> error = ReadUtf8Text(c.text, read);
    // Stops before the dereference below when the bytes were accepted.
    ASSERT_TRUE(error) << c.cause;
    EXPECT_EQ(c.cause, *error);
  }
}

}  // namespace
}  // namespace keyform
