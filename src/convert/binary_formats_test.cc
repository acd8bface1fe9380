/*
 * Checks the BIN and XBin writers byte by byte, reads their output back, and then feeds the
 * readers hand-built files. Pairs makes the cells, XBinHeader or FormatSauce the data around them,
 * and Width stands in where a BIN has no SAUCE record to give its width. A reader returns an empty
 * optional on success and puts whatever the skeleton could not keep into `notes`; many tests
 * compare those notes word for word and in order. A new note, or a new place for an old one,
 * therefore shows up here.
 */
#include "convert/binary_formats.h"

#include <gtest/gtest.h>

#include "convert/sauce.h"

namespace keyform {
namespace {

// Cell n holds byte n % 256, so the 1,920 cells go through every byte value seven times and a
// half, control codes and byte 0 included. Neighbouring cells differ, which makes a shift by one
// cell visible.
SkeletonImage Varied() {
  SkeletonImage image;
  for (int r = 0; r < kSkeletonRows; ++r) {
    for (int c = 0; c < kRecordLength; ++c) image.rows[r][c] = static_cast<char>((r * 80 + c) % 256);
  }
  image.foreground = 14;
  image.background = 1;
  image.name = "FORM";
  return image;
}

// Foregrounds from 16 up blink and set bit 7: 18 on 3 is 0x80 + 3 * 16 + 2 = 0xB2. The second half
// of the loop takes the byte apart again with ColoursOfAttribute, so both directions have to
// agree.
TEST(BinaryFormatsTest, TheAttributeIsBackgroundTimes16PlusForeground) {
  struct Case {
    int foreground, background;
    uint8_t attribute;
  } cases[] = {{7, 0, 0x07}, {14, 1, 0x1E}, {0, 7, 0x70}, {15, 4, 0x4F}, {18, 3, 0xB2}};
  for (const Case& c : cases) {
    SkeletonImage image;
    image.foreground = c.foreground;
    image.background = c.background;
    std::string bin = FormatBinaryText(image, "20260101");
    // The cast is needed where char is signed: 0xB2 is stored as a negative char and would not
    // equal the number 178.
    EXPECT_EQ(static_cast<char>(c.attribute), bin[1]) << c.foreground << " on " << c.background;
    // The attribute of the last cell: 2 * 1919 + 1 = 3839.
    EXPECT_EQ(static_cast<char>(c.attribute), bin[3839]);
    int foreground = 0, background = 0;
    ColoursOfAttribute(c.attribute, foreground, background);
    EXPECT_EQ(c.foreground, foreground);
    EXPECT_EQ(c.background, background);
  }
}

TEST(BinaryFormatsTest, BinIsTheCellsByte26AndASauceRecordWithTheWidth) {
  std::string bin = FormatBinaryText(Varied(), "20261222");
  // 1,920 cells of two bytes, byte 26, and a SAUCE record of 128 bytes.
  ASSERT_EQ(3840u + 1 + 128, bin.size());
  EXPECT_EQ('\x1a', bin[3840]);
  EXPECT_EQ(static_cast<char>(81 % 256), bin[2 * 81]);  // row 2, column 2
  EXPECT_EQ(static_cast<char>(1919 % 256), bin[2 * 1919]) << "the 80th cell of row 24";
  SauceSplit split = SplitSauce(bin);
  ASSERT_TRUE(split.sauce);
  EXPECT_EQ(3840u, split.content.size());
  // The recorded size covers the cells alone, without byte 26 or the record itself.
  EXPECT_EQ(3840u, split.sauce->fileSize);
  EXPECT_EQ(5, split.sauce->dataType);
  EXPECT_EQ(40, split.sauce->fileType);
  EXPECT_EQ(80, split.sauce->tInfo1);
  EXPECT_EQ(24, split.sauce->tInfo2);
  // The title field is 35 characters wide and filled with blanks: 4 + 31.
  EXPECT_EQ("FORM" + std::string(31, ' '), split.sauce->title);
  EXPECT_EQ("20261222", split.sauce->date);
}

TEST(BinaryFormatsTest, XBinIsItsHeaderThenTheSameCells) {
  SkeletonImage image = Varied();
  std::string xb = FormatXBin(image);
  // The length is passed because the header contains zero bytes, at which a plain C string would
  // end. Width 80 and height 24 are words with the low byte first: 50 00 and 18 00.
  EXPECT_EQ(std::string("XBIN\x1a\x50\x00\x18\x00\x10\x00", 11), xb.substr(0, 11));
  // substr(11) runs to the end of the file, so this also proves that nothing follows the cells.
  EXPECT_EQ(FormatBinaryText(image, "20261222").substr(0, 3840), xb.substr(11));
}

TEST(BinaryFormatsTest, BothReadBackTheCellsAndTheColours) {
  // Blinking, and never coloured: 0 on 0 everywhere keeps its characters and its colours.
  for (auto [foreground, background] : {std::pair{21, 6}, std::pair{0, 0}, std::pair{16, 0}}) {
    SkeletonImage image = Varied();
    image.foreground = foreground;
    image.background = background;
    for (bool xbin : {false, true}) {
      ImportedSkeleton read;
      std::optional<std::string> error =
          xbin ? ReadXBin(FormatXBin(image), read)
               : ReadBinaryText(FormatBinaryText(image, "20260101"), read);
      ASSERT_FALSE(error) << *error;
      EXPECT_EQ(image.rows, read.rows) << foreground;
      EXPECT_TRUE(read.hasColours);
      EXPECT_EQ(foreground, read.foreground);
      EXPECT_EQ(background, read.background);
      // notes[0] is evaluated only when the expectation fails, and then the list has an entry.
      EXPECT_TRUE(read.notes.empty()) << read.notes[0];
    }
  }
}

// Interleaves the characters with one attribute: "hi" and 7 give h, 7, i, 7. The braces matter,
// since std::string{c, attribute} is a text of two characters, while parentheses would repeat
// `attribute` c times.
std::string Pairs(std::string_view characters, char attribute) {
  std::string cells;
  for (char c : characters) cells += std::string{c, attribute};
  return cells;
}

ImportSettings Width(int width) {
  ImportSettings settings;
  settings.width = width;
  return settings;
}

TEST(BinaryFormatsTest, TheColoursAreThePairMostCellsHaveAndTheOthersAreCounted) {
  // 1900 is 23 * 80 + 60, so row 24 ends in the 20 cells of the minority colour. They lose their
  // colour but keep their character.
  std::string cells = Pairs(std::string(1900, 'a'), 0x1F) + Pairs(std::string(20, 'b'), 0x07);
  ImportedSkeleton read;
  ASSERT_FALSE(ReadBinaryText(cells, read, Width(80)));
  EXPECT_EQ(15, read.foreground);
  EXPECT_EQ(1, read.background);
  ASSERT_EQ(1u, read.notes.size());
  EXPECT_NE(std::string::npos, read.notes[0].find("20 cells in other colours")) << read.notes[0];
  EXPECT_EQ(std::string(60, 'a') + std::string(20, 'b'), read.rows[23]);
}

TEST(BinaryFormatsTest, AWiderOrTallerPictureIsCutAndNoted) {
  // 160 columns by 30 rows, as SAUCE gives the width: FileType is half of it.
  std::string cells;
  // The halves differ, so a row that took its cells from the wrong half, or a wrong width, would
  // show an 'R'.
  for (int r = 0; r < 30; ++r) cells += Pairs(std::string(80, 'L') + std::string(80, 'R'), 0x07);
  SauceRecord sauce;
  sauce.dataType = 5;
  sauce.fileType = 80;
  sauce.fileSize = static_cast<uint32_t>(cells.size());
  ImportedSkeleton read;
  ASSERT_FALSE(ReadBinaryText(cells + "\x1a" + FormatSauce(sauce), read));
  EXPECT_EQ(std::string(80, 'L'), read.rows[0]);
  EXPECT_EQ(std::string(80, 'L'), read.rows[23]);
  ASSERT_EQ(2u, read.notes.size());
  EXPECT_EQ("rows 25 to 30 cut: a skeleton has 24 rows", read.notes[0]);
  EXPECT_EQ("columns 81 to 160 cut: a skeleton has 80 columns", read.notes[1]);
}

// A glyph in its own background's colour shows nothing in the file: the skeleton keeps a blank.
TEST(BinaryFormatsTest, InkHiddenInItsBackgroundIsABlankAndCounted) {
  // 1917 is 23 * 80 + 77, which puts the three hidden cells at the end of row 24. The two with
  // 0x11 are blue on blue and, once blank, look like the rest of the picture. The one with 0x00
  // shows a black background, so it is counted a second time as a cell in other colours.
  std::string cells = Pairs(std::string(1917, 'a'), 0x1F) + Pairs("\xdb\xb1", 0x11) +
                      Pairs("\xdb", 0x00);
  ImportedSkeleton read;
  ASSERT_FALSE(ReadBinaryText(cells, read, Width(80)));
  EXPECT_EQ(std::string(77, 'a') + "   ", read.rows[23]);
  EXPECT_EQ((std::vector<std::string>{
                "3 cells draw their character in the colour of their background, which shows "
                "nothing: kept as blanks",
                "1 cell in other colours than foreground 15 (highlighted white) on background 1 "
                "(blue), which the skeleton takes for all its cells"}),
            read.notes);
}

TEST(BinaryFormatsTest, ABinOfOnlyASauceRecordIsRefused) {
  SauceRecord sauce;
  sauce.dataType = 5;
  sauce.fileType = 40;
  ImportedSkeleton read;
  // With nothing before byte 26 the content is empty. Had the file been accepted, value_or would
  // give "read" and the comparison would fail.
  EXPECT_EQ("the file holds a SAUCE record and no cells",
            ReadBinaryText("\x1a" + FormatSauce(sauce), read).value_or("read"));
}

TEST(BinaryFormatsTest, ShortFilesFillWithBlanksAndAHalfCellIsNoted) {
  ImportedSkeleton read;
  // Five bytes are two cells and a half. The width is given so that the note about an assumed
  // width stays away and the half cell's note is the only one.
  ASSERT_FALSE(ReadBinaryText(Pairs("hi", 0x07) + "x", read, Width(80)));
  EXPECT_EQ("hi" + std::string(78, ' '), read.rows[0]);
  EXPECT_EQ(std::string(80, ' '), read.rows[1]);
  ASSERT_EQ(1u, read.notes.size());
  EXPECT_EQ("the last byte is half a cell and is left out", read.notes[0]);
}

// Writes only the low byte of width and height and a high byte of 0, so neither may exceed 255.
// Palette, font and cells are to be appended by the caller in that order, as `flags` announces
// them.
std::string XBinHeader(int width, int height, int flags, int fontHeight = 16) {
  return std::string("XBIN\x1a") + static_cast<char>(width) + '\0' + static_cast<char>(height) +
         '\0' + static_cast<char>(fontHeight) + static_cast<char>(flags);
}

TEST(BinaryFormatsTest, XBinReadsPaletteFontAndCompressedRuns) {
  // One run of each kind: plain pairs, one character, one attribute, one cell repeated.
  std::string runs = std::string("\x01" "a\x07" "b\x1f", 5) +   // 2 plain cells
                     std::string("\x42" "c\x07\x07\x07", 5) +   // 'c' thrice, attributes given
                     std::string("\x81\x07" "de", 4) +          // attribute 7, 'd' 'e'
                     std::string("\xC3" "f\x07", 3);            // 'f' on 7, four times
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"compressed", XBinHeader(11, 1, 4) + runs},
  };
  ImportedSkeleton compressed;
  ASSERT_FALSE(ReadXBin(cases[0].file, compressed));
  EXPECT_EQ("abcccdeffff", compressed.rows[0].substr(0, 11));
  // Ten of the eleven cells have attribute 7 and only 'b' has 0x1f, so 7 is the colour most cells
  // share.
  EXPECT_EQ(7, compressed.foreground);
}

// The PC's palette, 0 to 63 a channel, as XBin editors write it.
std::string PcPalette() {
  // The reader widens a level to 0 to 255 with level << 2 | level >> 4: 21 becomes 85, 42 becomes
  // 170 and 63 becomes 255. Colour 6 has half the green, which makes it brown and not dark yellow.
  const int levels[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                             {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                             {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                             {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  std::string palette;
  for (const auto& colour : levels) {
    for (int level : colour) palette += static_cast<char>(level);
  }
  return palette;
}

// What the skeleton shows in the PC's colours and glyphs is named, not passed over.
TEST(BinaryFormatsTest, XBinPaletteEntriesAndOwnFontAreNamed) {
  std::string pale = PcPalette();
  pale.replace(3, 3, "\x3f\x30\x30");  // colour 1 a pale pink
  // Blue falls from 63 to 40, that is from 255 to 162, well beyond the difference of 4 that the
  // reader lets pass.
  pale[3 * 9 + 2] = 40;                 // light blue a shade darker
  // 256 characters of 8 rows, a byte per row; the size must match the font height in the header,
  // or the cells would be read from the wrong place.
  std::string font(8 * 256, '\x18');
  // Four cells, of which three count as showing a glyph, since the blank is left out.
  std::string cells = Pairs("xy z", 0x17);
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> notes;
  } cases[] = {
      {"the PC's palette", XBinHeader(4, 1, 1) + PcPalette() + cells, {}},
      {"another palette", XBinHeader(4, 1, 1) + pale + cells,
       {"the file's palette gives colours 1 and 9 (2 of 16) other shades than a PC's, which the "
        "skeleton shows"}},
      {"its own font", XBinHeader(4, 1, 2, 8) + font + cells,
       {"the file carries its own font (256 characters, 8 pixels high), which is not kept: 3 "
        "cells show its glyphs, the skeleton a PC's"}},
      // Bit 3 picks the second 256 characters, not a bright foreground.
      {"a font of 512", XBinHeader(4, 1, 2 | 16, 8) + font + font + Pairs("xy", 0x1F) + Pairs(" z", 0x17),
       {"the file carries its own font (512 characters, 8 pixels high), which is not kept: 3 "
        "cells show its glyphs, the skeleton a PC's",
        "2 cells show characters of the font's second 256 (attribute bit 3), which the skeleton "
        "shows as the CP437 character of the same number"}},
  };
  for (const Case& c : cases) {
    ImportedSkeleton read;
    ASSERT_FALSE(ReadXBin(c.file, read)) << c.what;
    // The fifth character lies beyond the picture's 4 columns and has to be blank.
    EXPECT_EQ("xy z ", read.rows[0].substr(0, 5)) << c.what;
    std::vector<std::string> named;
    // Keeps the notes about palette and font only, so that other notes on so small a picture do
    // not matter here.
    for (const std::string& note : read.notes) {
      if (note.find("palette") != std::string::npos || note.find("font") != std::string::npos) {
        named.push_back(note);
      }
    }
    EXPECT_EQ(c.notes, named) << c.what;
    // In the file with 512 characters 0x1F loses bit 3 and becomes 0x17, so its foreground is 7
    // and not 15.
    EXPECT_EQ(7, read.foreground) << c.what;
  }
}

// Rows far below the skeleton are counted, not read, and every count is the true one.
TEST(BinaryFormatsTest, AHugeXBinIsCutWithTrueCounts) {
  // Unlike XBinHeader this one writes both bytes of width and height, low byte first, so it
  // reaches 65535. The closing pair is the font height, 16, and the flags.
  auto header = [](int width, int height) {
    std::string bytes = "XBIN\x1a";
    for (int value : {width, height}) bytes += {static_cast<char>(value & 255), static_cast<char>(value >> 8)};
    return bytes + std::string{16, 4};  // compressed
  };
  // 0xff is type 3 with a count of 64: one cell, 'A' on attribute 7, repeated.
  std::string run("\xff" "A\x07", 3);  // 64 cells
  ImportedSkeleton whole;
  ASSERT_FALSE(ReadXBin(header(100, 30000) + [&] {
    std::string runs;
    // 3,000,000 cells are exactly 46,875 runs of 64. The additional run lies past the last cell,
    // where the reader has already stopped.
    for (int i = 0; i < 100 * 30000 / 64 + 1; ++i) runs += run;
    return runs;
  }(), whole));
  EXPECT_EQ(std::string(80, 'A'), whole.rows[23]);
  EXPECT_EQ((std::vector<std::string>{"rows 25 to 30000 cut: a skeleton has 24 rows",
                                      "columns 81 to 100 cut: a skeleton has 80 columns"}),
            whole.notes);
  ImportedSkeleton part;
  // 1000 runs give 64,000 cells, fewer than the 65,535 of a single row. Row 2 therefore stays
  // blank, and the note about cut columns ends at 64000, the last column reached, not at the width
  // in the header.
  std::string runs;
  for (int i = 0; i < 1000; ++i) runs += run;
  ASSERT_FALSE(ReadXBin(header(65535, 65535) + runs, part));
  EXPECT_EQ(std::string(80, 'A'), part.rows[0]);
  EXPECT_EQ(std::string(80, ' '), part.rows[1]);
  EXPECT_EQ((std::vector<std::string>{
                "the file holds 64000 of its 4294836225 cells; the rest stay blank",
                "columns 81 to 64000 cut: a skeleton has 80 columns"}),
            part.notes);
}

// The cases stop at different checks. "XBI" fails on the magic and the next longer one on the
// header's 11 bytes; a font needs 16 * 256 = 4096 bytes and gets four; the run 0x05 announces six
// plain cells, so 12 bytes, and finds two. An uncompressed file that ends early is still read,
// with a note.
TEST(BinaryFormatsTest, XBinThatCannotBeReadIsAnErrorAndMissingCellsANote) {
  struct Case {
    std::string file;
    std::string cause;
  } cases[] = {
      {"XBIN\x1a\x50", "the XBin header is cut short"},
      {"XBI", "not an XBin file (no XBIN header)"},
      {XBinHeader(80, 24, 2) + "font", "the XBin palette or font is cut short"},
      {XBinHeader(80, 24, 4) + "\x05" "ab", "compressed data ends inside a run"},
      {XBinHeader(0, 24, 0), "the XBin header gives a width of 0"},
  };
  for (const Case& c : cases) {
    ImportedSkeleton read;
    std::optional<std::string> error = ReadXBin(c.file, read);
    ASSERT_TRUE(error) << c.cause;
    EXPECT_EQ(c.cause, *error);
  }
  ImportedSkeleton read;
  ASSERT_FALSE(ReadXBin(XBinHeader(80, 24, 0) + Pairs("ab", 0x07), read));
  ASSERT_FALSE(read.notes.empty());
  EXPECT_EQ("the file holds 2 of its 1920 cells; the rest stay blank", read.notes[0]);
}

TEST(BinaryFormatsTest, NonBlinkXBinDropsTheBrightBackgroundAndSaysSo) {
  ImportedSkeleton read;
  // 0x9E is bit 7, background 1 and foreground 14. Flag 8 makes bit 7 a bright background; without
  // it the cells would blink and the foreground would be 30.
  ASSERT_FALSE(ReadXBin(XBinHeader(80, 24, 8) + Pairs(std::string(1920, 'a'), '\x9E'), read));
  EXPECT_EQ(14, read.foreground) << "not blinking";
  EXPECT_EQ(1, read.background);
  ASSERT_FALSE(read.notes.empty());
  EXPECT_EQ("1920 cells with a bright background take its dark shade", read.notes[0]);
}

TEST(BinaryFormatsTest, BinWithTheIceFlagTakesBit7AsABrightBackground) {
  SauceRecord sauce;
  sauce.dataType = 5;
  sauce.fileType = 40;  // 80 columns
  // The same attribute as in the XBin test above, but here the meaning of bit 7 comes from the
  // SAUCE record's flags.
  sauce.flags = kIceColours;
  ImportedSkeleton read;
  ASSERT_FALSE(ReadBinaryText(Pairs(std::string(1920, 'a'), '\x9E') + "\x1a" + FormatSauce(sauce),
                              read));
  EXPECT_EQ(14, read.foreground) << "not blinking";
  EXPECT_EQ(1, read.background);
  EXPECT_EQ((std::vector<std::string>{"1920 cells with a bright background take its dark shade "
                                      "(the SAUCE record's iCE flag makes bit 7 a bright "
                                      "background)"}),
            read.notes);
}

// The same 4,000 cells are read at three widths. At 160 the second row is the left half again; at
// 80 each row splits in two, which makes 50 rows and puts the 'R' half in row 2; with a SAUCE
// record its 160 wins over the 40 asked for.
TEST(BinaryFormatsTest, ABinWithoutSauceIs160ColumnsUnlessTheWidthIsAsked) {
  // 160 columns by 25 rows: the left half 'L', the right 'R'.
  std::string cells;
  for (int r = 0; r < 25; ++r) cells += Pairs(std::string(80, 'L') + std::string(80, 'R'), 0x07);
  ImportedSkeleton read;
  ASSERT_FALSE(ReadBinaryText(cells, read));
  EXPECT_EQ(std::string(80, 'L'), read.rows[1]);
  EXPECT_EQ((std::vector<std::string>{
                "no SAUCE record gives the width: read as 160 columns, as BIN art is drawn "
                "(--width sets it)",
                "row 25 cut: a skeleton has 24 rows",
                "columns 81 to 160 cut: a skeleton has 80 columns"}),
            read.notes);
  ImportedSkeleton as80;
  ASSERT_FALSE(ReadBinaryText(cells, as80, Width(80)));
  EXPECT_EQ(std::string(80, 'R'), as80.rows[1]) << "each row split in two";
  EXPECT_EQ((std::vector<std::string>{"rows 25 to 50 cut: a skeleton has 24 rows"}), as80.notes);
  SauceRecord sauce;
  sauce.dataType = 5;
  sauce.fileType = 80;
  sauce.fileSize = static_cast<uint32_t>(cells.size());
  ImportSettings narrow;
  narrow.width = 40;
  ImportedSkeleton bySauce;
  ASSERT_FALSE(ReadBinaryText(cells + "\x1a" + FormatSauce(sauce), bySauce, narrow));
  EXPECT_EQ(std::string(80, 'L'), bySauce.rows[1]);
  // Only the first note is compared: the one about the width is added before the cells are read,
  // so it comes ahead of those about cut rows and columns.
  EXPECT_EQ("the SAUCE record gives the width, 160 columns; the width asked for, 40, is not used",
            bySauce.notes[0]);
}

}  // namespace
}  // namespace keyform
