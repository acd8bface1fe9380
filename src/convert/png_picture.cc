#include "convert/png_picture.h"

#include <png.h>

#include <cassert>
#include <csetjmp>
#include <new>

#include "console/pc_colours.h"

namespace keyform {
namespace {

// Codes 192 to 223 are the box-drawing characters whose lines reach the right edge; the PC's
// 9-pixel text mode repeats their eighth column so that the lines join.
bool RepeatsEighthColumn(int code) { return code >= 192 && code <= 223; }

int Margin(int side, const PictureOptions& options) { return options.border ? side : 0; }

struct PngOutput {
  std::string* bytes = nullptr;
  bool outOfMemory = false;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
  try {
    output->bytes->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    output->outOfMemory = true;
  }
  // libpng's errors unwind by longjmp, which must not cross the try block above.
  if (output->outOfMemory) png_error(png, "out of memory");
}

void FlushBytes(png_structp) {}

// The colour numbers of one pixel line of the picture at scale 1: `line` 0 is the top of the
// picture, border included.
void DrawLine(const PictureCells& grid, const BitmapFont& font, const PictureOptions& options,
              int line, std::vector<uint8_t>& indices) {
  int marginX = Margin(kBorderWidth, options);
  int marginY = Margin(kBorderHeight, options);
  indices.assign(indices.size(), static_cast<uint8_t>(options.border ? grid.border : 0));
  int textLine = line - marginY;
  if (textLine < 0 || textLine >= grid.rows * kGlyphHeight) return;
  int row = textLine / kGlyphHeight;
  int glyphRow = textLine % kGlyphHeight;
  for (int column = 0; column < kScreenColumns; ++column) {
    const Cell& cell = grid.cells[row * kScreenColumns + column];
    uint8_t bits = font.glyphs[cell.code][glyphRow];
    auto foreground = static_cast<uint8_t>(AttributeForeground(cell.attribute));
    auto background = static_cast<uint8_t>(AttributeBackground(cell.attribute));
    uint8_t* out = &indices[marginX + column * options.cellWidth];
    for (int x = 0; x < kGlyphWidth; ++x) out[x] = (bits & (0x80 >> x)) ? foreground : background;
    if (options.cellWidth == 9) {
      out[8] = RepeatsEighthColumn(cell.code) && (bits & 1) ? foreground : background;
    }
  }
}

// Four bits a pixel, the left one in the high half, each pixel `scale` times.
void PackLine(const std::vector<uint8_t>& indices, int scale, std::vector<png_byte>& packed) {
  std::fill(packed.begin(), packed.end(), 0);
  size_t x = 0;
  for (uint8_t index : indices) {
    for (int repeat = 0; repeat < scale; ++repeat, ++x) {
      packed[x / 2] |= static_cast<png_byte>(x % 2 == 0 ? index << 4 : index);
    }
  }
}

// Only trivially destructible objects live in this frame and in the callbacks, so libpng's
// longjmp out of an error skips no destructor.
bool EncodePng(const PictureCells& grid, const BitmapFont& font, const PictureOptions& options,
               PngOutput& output, std::vector<uint8_t>& indices, std::vector<png_byte>& packed) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &output, WriteBytes, FlushBytes);
  int width = PictureWidth(grid, options);
  int height = PictureHeight(grid, options);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 4,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  constexpr int kColours = 16;
  png_color palette[kColours];
  for (int i = 0; i < kColours; ++i) {
    Rgb shade = PcColourShade(i);
    palette[i] = png_color{shade.red, shade.green, shade.blue};
  }
  png_set_PLTE(png, info, palette, kColours);
  // Text pictures repeat whole rows and runs; unfiltered lines compress best for a palette.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  // zlib's level 6: a skeleton takes a few hundred bytes more than at level 9, in a quarter of
  // the time (a picture at scale 4 stays well under 50 ms).
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  for (int line = 0; line < height / options.scale; ++line) {
    DrawLine(grid, font, options, line, indices);
    PackLine(indices, options.scale, packed);
    for (int repeat = 0; repeat < options.scale; ++repeat) png_write_row(png, packed.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

PictureCells SkeletonCells(const std::array<std::string, kSkeletonRows>& rows, int foreground,
                       int background, int border) {
  PictureCells grid;
  grid.rows = kSkeletonRows;
  grid.border = border;
  uint8_t attribute = MakeAttribute(foreground, background);
  grid.cells.assign(kSkeletonRows * kScreenColumns, Cell{' ', attribute});
  for (int row = 0; row < kSkeletonRows; ++row) {
    for (int column = 0; column < kScreenColumns && column < static_cast<int>(rows[row].size());
         ++column) {
      grid.cells[row * kScreenColumns + column].code = static_cast<uint8_t>(rows[row][column]);
    }
  }
  return grid;
}

PictureCells ScreenCells(const Screen& screen) {
  return PictureCells{kScreenRows, std::vector<Cell>(screen.cells.begin(), screen.cells.end()),
                  screen.border};
}

int PictureWidth(const PictureCells&, const PictureOptions& options) {
  return (kScreenColumns * options.cellWidth + 2 * Margin(kBorderWidth, options)) * options.scale;
}

int PictureHeight(const PictureCells& grid, const PictureOptions& options) {
  return (grid.rows * kGlyphHeight + 2 * Margin(kBorderHeight, options)) * options.scale;
}

std::string DrawPng(const PictureCells& grid, const BitmapFont& font, const PictureOptions& options) {
  assert(options.cellWidth == 8 || options.cellWidth == 9);
  assert(options.scale >= 1 && options.scale <= 4);
  // Only a picture with the border shows its colour; a skeleton's record may hold any number.
  assert(!options.border || (grid.border >= 0 && grid.border < 16));
  assert(grid.cells.size() == static_cast<size_t>(grid.rows * kScreenColumns));
  std::string bytes;
  PngOutput output{&bytes};
  std::vector<uint8_t> indices(PictureWidth(grid, options) / options.scale);
  std::vector<png_byte> packed((PictureWidth(grid, options) + 1) / 2);
  if (!EncodePng(grid, font, options, output, indices, packed)) throw std::bad_alloc();
  return bytes;
}

}  // namespace keyform
