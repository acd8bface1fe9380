/*
 * Draws grids of cells with DrawPng, decodes the bytes again and compares the pixels with a
 * palette and a glyph rule kept here, apart from the drawing code. CellIs holds that rule for one
 * cell at scale 1 with no border, so a picture in another form is first brought to that one: the
 * scale test maps each pixel back to a plain picture, and the screen test crops the border away.
 * Made-up fonts keep the results independent of any font file; a loaded font only adds to them.
 */
#include "convert/png_picture.h"

#include <gtest/gtest.h>

#include "test/png_reader.h"

namespace keyform {
namespace {

using test::DecodedPng;
using test::DecodePng;
using test::PixelAt;

// The PC's colours, written out here as the PC shows them.
constexpr uint32_t kColours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Each code's glyph differs from every other's, and about half its rows end in a lit pixel.
BitmapFont DistinctFont() {
  BitmapFont font;
  for (int code = 0; code < 256; ++code) {
    for (int row = 0; row < kGlyphHeight; ++row) {
      // The cast wraps at 256: code 200 in row 4 gives 200 + 68 = 268, stored as 12. Within a row
      // the 256 codes give 256 different bytes, so a wrong code shows in every row of its glyph;
      // 17 is odd, so the lowest bit alternates from row to row.
      font.glyphs[code][row] = static_cast<uint8_t>(code + row * 17);
    }
  }
  return font;
}

// Every byte 0 to 255, more than seven times over.
std::array<std::string, kSkeletonRows> EveryByteRows() {
  std::array<std::string, kSkeletonRows> rows;
  for (int row = 0; row < kSkeletonRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      rows[row] += static_cast<char>((row * kScreenColumns + column) % 256);
    }
  }
  // The byte dropped is 1919 % 256 = 127, not a blank, so the padding SkeletonCells puts there can
  // be told from the stored value.
  rows[kSkeletonRows - 1].pop_back();  // row 24 as stored may hold 79
  return rows;
}

// The cell at `row`, `column` (from 0) of `png` is `code` in `foreground` on `background`,
// pixel for pixel, at scale 1 with no border.
testing::AssertionResult CellIs(const DecodedPng& png, const BitmapFont& font, int cellWidth,
                                  int row, int column, int code, uint32_t foreground,
                                  uint32_t background) {
  for (int y = 0; y < kGlyphHeight; ++y) {
    uint8_t bits = font.glyphs[code][y];
    for (int x = 0; x < cellWidth; ++x) {
      // Bit 7 is the leftmost pixel. Only a 9-wide cell reaches x = 8, where the pixel repeats bit
      // 0 for codes 192 to 223 and is background otherwise.
      bool lit = x < 8 ? (bits & (0x80 >> x)) != 0 : code >= 192 && code <= 223 && (bits & 1);
      uint32_t want = lit ? foreground : background;
      uint32_t got = PixelAt(png, column * cellWidth + x, row * kGlyphHeight + y);
      if (got != want) {
        return testing::AssertionFailure()
               << "cell " << row << "," << column << " (code " << code << ") pixel " << x << ","
               << y << ": " << std::hex << got << " instead of " << want;
      }
    }
  }
  return testing::AssertionSuccess();
}

TEST(PngPictureTest, EachCellIsItsGlyphInTheSkeletonsColoursForEveryForeground) {
  BitmapFont distinct = DistinctFont();
  BitmapFont unifont;
  // LoadFont returns a value when it fails; the test then goes on with the made-up font alone.
  bool haveUnifont = !LoadFont(std::nullopt, unifont).has_value();
  std::array<std::string, kSkeletonRows> rows = EveryByteRows();
  for (int cellWidth : {8, 9}) {
    // 16 to 31 blink, drawn in their visible phase.
    for (int foreground = 0; foreground < 32; ++foreground) {
      // Never the foreground's own colour, or lit and unlit pixels would look the same: 5 goes on
      // 0, and 8 to 15 lie outside the backgrounds' range.
      int background = (foreground + 3) % 8;
      for (const BitmapFont* font : {&distinct, &unifont}) {
        // Unifont is drawn for foregrounds 0, 5, 10 and so on to 30, which takes in both steady
        // and blinking ones.
        if (font == &unifont && (!haveUnifont || foreground % 5 != 0)) continue;
        SCOPED_TRACE("cell width " + std::to_string(cellWidth) + ", foreground " +
                     std::to_string(foreground) + (font == &unifont ? ", Unifont" : ""));
        // Border colour 4 is given but the border is off, so it must change neither the size nor a
        // pixel.
        PictureCells grid = SkeletonCells(rows, foreground, background, 4);
        DecodedPng png = DecodePng(DrawPng(grid, *font, PictureOptions{cellWidth, 1, false}));
        ASSERT_TRUE(png.ok) << png.error;
        ASSERT_TRUE(png.indexed);
        ASSERT_EQ(16, png.paletteSize);
        ASSERT_EQ(80 * cellWidth, png.width);
        ASSERT_EQ(384, png.height);
        for (int row = 0; row < kSkeletonRows; ++row) {
          for (int column = 0; column < kScreenColumns; ++column) {
            // The 80th cell of row 24 is not stored: a blank.
            int code = row == 23 && column == 79 ? ' ' : (row * kScreenColumns + column) % 256;
            ASSERT_TRUE(CellIs(png, *font, cellWidth, row, column, code,
                               kColours[foreground % 16], kColours[background]));
          }
        }
      }
    }
  }
}

TEST(PngPictureTest, TheNinthColumnRepeatsTheEighthOnlyForCodes192To223) {
  // A font whose glyphs are all a solid block: the ninth column is lit exactly where the rule
  // says, whatever the font.
  BitmapFont solid;
  // With every bit set, the code's range alone decides the ninth column.
  for (auto& glyph : solid.glyphs) glyph.fill(0xFF);
  std::array<std::string, kSkeletonRows> rows = EveryByteRows();
  DecodedPng png = DecodePng(DrawPng(SkeletonCells(rows, 15, 1, 0), solid, {9, 1, false}));
  ASSERT_TRUE(png.ok) << png.error;
  for (int code = 0; code < 256; ++code) {
    // The first 256 cells hold the codes in order, 80 to a row: code 200 is at row 2, column 40.
    int column = code % 80, row = code / 80;
    bool joined = code >= 192 && code <= 223;
    for (int y = 0; y < kGlyphHeight; ++y) {
      ASSERT_EQ(joined ? 0xFFFFFFu : 0x0000AAu, PixelAt(png, column * 9 + 8, row * 16 + y))
          << "code " << code;
    }
  }
}

TEST(PngPictureTest, ScaleMultipliesEveryPixelAndTheBorderFramesThePicture) {
  BitmapFont font = DistinctFont();
  // Border colour 13 differs from both cell colours, so a shifted frame shows up.
  PictureCells grid = SkeletonCells(EveryByteRows(), 14, 1, 13);
  // Sizes worked out by hand: 9 wide at scale 3 with border is (720 + 80) * 3 = 2400 by (384 + 48)
  // * 3 = 1296.
  struct Case {
    PictureOptions options;
    int width, height;
  } cases[] = {
      {{8, 1, false}, 640, 384},  {{9, 1, false}, 720, 384},   {{8, 1, true}, 720, 432},
      {{9, 1, true}, 800, 432},   {{8, 2, false}, 1280, 768},  {{9, 3, true}, 2400, 1296},
      {{9, 4, true}, 3200, 1728}, {{8, 4, false}, 2560, 1536},
  };
  for (const Case& c : cases) {
    const PictureOptions& options = c.options;
    SCOPED_TRACE(std::to_string(options.cellWidth) + " wide, scale " +
                 std::to_string(options.scale) + (options.border ? ", border" : ""));
    DecodedPng base = DecodePng(DrawPng(grid, font, {options.cellWidth, 1, false}));
    DecodedPng png = DecodePng(DrawPng(grid, font, options));
    ASSERT_TRUE(png.ok) << png.error;
    ASSERT_EQ(c.width, png.width);
    ASSERT_EQ(c.height, png.height);
    ASSERT_EQ(c.width, PictureWidth(grid, options));
    ASSERT_EQ(c.height, PictureHeight(grid, options));
    int left = options.border ? 40 : 0, top = options.border ? 24 : 0;
    for (int y = 0; y < png.height; ++y) {
      for (int x = 0; x < png.width; ++x) {
        // Divide before taking the margin off: at scale 3, x = 119 gives 39 - 40 = -1, still
        // border, and x = 120 gives 0. Subtracting first would give -1 / 3, which truncates to 0
        // and counts as inside.
        int baseX = x / options.scale - left, baseY = y / options.scale - top;
        bool inside = baseX >= 0 && baseX < base.width && baseY >= 0 && baseY < base.height;
        ASSERT_EQ(inside ? PixelAt(base, baseX, baseY) : kColours[13], PixelAt(png, x, y))
            << "pixel " << x << "," << y;
      }
    }
  }
}

TEST(PngPictureTest, TheScreenIsDrawnWithItsOwnColoursRowsAndBorder) {
  BitmapFont font = DistinctFont();
  Screen screen;
  screen.border = 6;
  CellAt(screen, 1, 1) = Cell{'A', MakeAttribute(10, 4)};
  // Code 201 lies in the range that repeats its eighth column, and foreground 28 must come out as
  // colour 12.
  CellAt(screen, 25, 80) = Cell{201, MakeAttribute(16 + 12, 7)};  // blinking: its visible phase
  DecodedPng png = DecodePng(DrawPng(ScreenCells(screen), font, {9, 1, true}));
  ASSERT_TRUE(png.ok) << png.error;
  ASSERT_EQ(800, png.width);
  // 25 rows of 16 plus two margins of 24, one text row more than a skeleton has.
  ASSERT_EQ(448, png.height);
  EXPECT_EQ(kColours[6], PixelAt(png, 0, 0));
  EXPECT_EQ(kColours[6], PixelAt(png, 799, 447));
  // Crop the border away and check the three kinds of cell.
  DecodedPng inner = png;
  inner.width = 720;
  inner.height = 400;
  inner.pixels.clear();
  // Skips the margins of 24 and 40 pixels, leaving 400 lines of 720 pixels, row by row, so CellIs
  // can count from the first cell.
  for (int y = 24; y < 424; ++y) {
    for (int x = 40; x < 760; ++x) inner.pixels.push_back(PixelAt(png, x, y));
  }
  EXPECT_TRUE(CellIs(inner, font, 9, 0, 0, 'A', kColours[10], kColours[4]));
  EXPECT_TRUE(CellIs(inner, font, 9, 24, 79, 201, kColours[12], kColours[7]));
  // A cell the test never set: a blank in 7 on 0, as the screen starts.
  EXPECT_TRUE(CellIs(inner, font, 9, 12, 40, ' ', kColours[7], kColours[0]));
}

}  // namespace
}  // namespace keyform
