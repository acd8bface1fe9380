// Feeds arbitrary bytes to the font reader as a font file (hex, PSF1, PSF2, gzip'ed or not): it
// must never crash or read outside the bytes; a font it accepts has at least one glyph, blank
// glyphs for codes 0, 32 and 255 and for every code it marks missing; the picture drawn with it
// is a PNG.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert/bitmap_font.h"
#include "convert/png_picture.h"
#include "fuzz_check.h"

using namespace keyform;

namespace {

bool IsBlank(const BitmapFont& font, int code) {
  for (uint8_t row : font.glyphs[code]) {
    if (row != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BitmapFont font;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (ParseBitmapFont(bytes, font)) return 0;
  int present = 0;
  for (int code = 0; code < 256; ++code) {
    bool blankCode = code == 0 || code == ' ' || code == 255;
    if (blankCode || font.missing[code]) FUZZ_CHECK(IsBlank(font, code));
    if (blankCode) FUZZ_CHECK(!font.missing[code]);
    if (!blankCode && !font.missing[code]) ++present;
  }
  FUZZ_CHECK(present > 0);
  Screen screen;
  for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
    screen.cells[i] = Cell{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7)};
  }
  std::string png = DrawPng(ScreenCells(screen), font, PictureOptions{9, 1, true});
  FUZZ_CHECK(png.substr(0, 8) == "\x89PNG\r\n\x1a\n");
  return 0;
}
