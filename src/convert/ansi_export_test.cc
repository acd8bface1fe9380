/*
 * Compares exported files with exact bytes: the colour sequence at the front, the placed rows, the
 * SAUCE record at the end, and the notes on blanked cells. The record is read back through
 * SplitSauce, so its fields are checked as a reader would see them.
 */
#include "convert/ansi_export.h"

#include <gtest/gtest.h>

#include "console/pc_colours.h"
#include "convert/sauce.h"

namespace keyform {
namespace {

TEST(AnsiExportTest, PcColoursBecomeAnsiColoursWithBoldForTheBrightOnes) {
  // PC and ANSI numbers swap red and blue: PC 1 is ANSI 34 and PC 4 is 31. Foreground 28 is 16 + 8
  // + 4, which gives blink (5), bold (1) and 31.
  struct Case {
    int foreground, background;
    const char* sgr;
  } cases[] = {
      {7, 0, "\x1b[37;40m"},   {1, 4, "\x1b[34;41m"},   {4, 1, "\x1b[31;44m"},
      {3, 6, "\x1b[36;43m"},   {6, 3, "\x1b[33;46m"},   {2, 5, "\x1b[32;45m"},
      {8, 0, "\x1b[1;30;40m"}, {14, 1, "\x1b[1;33;44m"}, {15, 7, "\x1b[1;37;47m"},
      {17, 0, "\x1b[5;34;40m"}, {28, 2, "\x1b[1;5;31;42m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.sgr, ColourSgr(c.foreground, c.background)) << c.foreground << " on " << c.background;
    SkeletonImage image;
    image.foreground = c.foreground;
    image.background = c.background;
    // The 4 is the length of the reset before the colours, the 6 that of the position sequence for
    // row 1.
    EXPECT_EQ(std::string("\x1b[0m") + c.sgr + "\x1b[1;1H", FormatAnsiArt(image, "").bytes.substr(0, 4 + strlen(c.sgr) + 6));
  }
}

TEST(AnsiExportTest, EachRowIsPlacedAndCarriesAll80Bytes) {
  SkeletonImage image;
  // Each row has its own letter, `a` to `x`, and a bar in column 80, so a misplaced row or a lost
  // last column shows.
  for (int r = 0; r < kSkeletonRows; ++r) image.rows[r] = std::string(79, 'a' + r) + "|";
  image.name = "ART";
  AnsiArt art = FormatAnsiArt(image, "20261222");
  std::string expected = "\x1b[0m\x1b[37;40m";
  for (int r = 1; r <= kSkeletonRows; ++r) {
    expected += "\x1b[" + std::to_string(r) + ";1H" + std::string(79, 'a' + r - 1) + "|";
  }
  expected += "\x1b[0m";
  // After the picture come one end-of-file byte and the 128 bytes of the SAUCE record.
  ASSERT_EQ(expected.size() + 1 + 128, art.bytes.size());
  EXPECT_EQ(expected, art.bytes.substr(0, expected.size()));
  EXPECT_EQ('\x1a', art.bytes[expected.size()]);
  SauceSplit split = SplitSauce(art.bytes);
  ASSERT_TRUE(split.sauce);
  EXPECT_EQ(expected.size(), split.sauce->fileSize);
  EXPECT_EQ(1, split.sauce->dataType);
  EXPECT_EQ(1, split.sauce->fileType);
  EXPECT_EQ(80, split.sauce->tInfo1);
  EXPECT_EQ(24, split.sauce->tInfo2);
  EXPECT_TRUE(art.notes.empty());
}

TEST(AnsiExportTest, BytesThatActAsControlsAreWrittenAsBlanksAndNamed) {
  SkeletonImage image;
  // Five of these eight bytes become blanks; 1, 127 and 255 must come through unchanged.
  image.rows[0] = std::string("\x0a\x0d\x1a\x1b\x01\x09\x7f\xff", 8) + std::string(72, ' ');
  // A second cell with byte 27, in the last corner, makes its note plural while the first place
  // stays in row 1.
  image.rows[23][79] = 27;
  AnsiArt art = FormatAnsiArt(image, "");
  size_t start = art.bytes.find("\x1b[1;1H") + 6;
  EXPECT_EQ(std::string("    \x01 \x7f\xff", 8), art.bytes.substr(start, 8));
  // One line a kind of byte, however many cells hold it.
  image.rows[5] = std::string(80, '\t');
  // The 80 tabs of row 6 and the one in row 1, column 6 make the 81 expected.
  art = FormatAnsiArt(image, "");
  // The notes are ordered by byte value and not by place: byte 9 leads although bytes 10 to 27
  // stand before it in row 1.
  std::vector<std::string> expected = {
      "byte 9: 81 cells written as blanks (an ANSI file cannot show it), the first at row 1, "
      "column 6",
      "byte 10: 1 cell written as a blank (an ANSI file cannot show it), at row 1, column 1",
      "byte 13: 1 cell written as a blank (an ANSI file cannot show it), at row 1, column 2",
      "byte 26: 1 cell written as a blank (an ANSI file cannot show it), at row 1, column 3",
      "byte 27: 2 cells written as blanks (an ANSI file cannot show it), the first at row 1, "
      "column 4",
  };
  EXPECT_EQ(expected, art.notes);
}

}  // namespace
}  // namespace keyform
