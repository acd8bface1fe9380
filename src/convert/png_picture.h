#pragma once
// Text cells drawn as a PNG picture in the PC's 16 colours with an 8 by 16 bitmap font: a
// pure function, so the command line's export and the screen-picture tool draw the same.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.h"
#include "convert/bitmap_font.h"
#include "store/store.h"

namespace keyform {

/// Rows of 80 cells, row by row, and the colour of the border around them (0 to 15 when drawn).
struct PictureCells {
  int rows = 0;
  std::vector<Cell> cells;  ///< rows * 80
  int border = 0;
};

struct PictureOptions {
  int cellWidth = 8;  ///< 8, or 9 as the PC's text mode draws
  int scale = 1;      ///< 1 to 4, both sides
  bool border = false;  ///< 40 pixels left and right and 24 above and below (times scale)
};

/// Margins of the border at scale 1.
constexpr int kBorderWidth = 40;
constexpr int kBorderHeight = 24;

/// The 24 skeleton rows as stored (a short row padded with blanks), every byte its glyph, in
/// foreground 0-31 (16 to 31 blinking) on background 0-7, with border colour 0-15.
PictureCells SkeletonCells(const std::array<std::string, kSkeletonRows>& rows, int foreground,
                       int background, int border);

/// The 25 rows of the screen model with its border colour.
PictureCells ScreenCells(const Screen& screen);

/// The picture's width and height in pixels.
int PictureWidth(const PictureCells& grid, const PictureOptions& options);
int PictureHeight(const PictureCells& grid, const PictureOptions& options);

/// The PNG file's bytes: an indexed image of the PC's 16 colours (PcColourShade), each cell the font's glyph in its
/// foreground on its background (a blinking cell in its visible phase). With cellWidth 9 the
/// ninth column is background, except for codes 192 to 223, which repeat their eighth column.
std::string DrawPng(const PictureCells& grid, const BitmapFont& font, const PictureOptions& options);

}  // namespace keyform
