/*
 * Turns PNG bytes in memory into packed pixels with libpng's simplified API, noting how the file
 * stored its colours before they are converted.
 */
#pragma once
// Test helper: a PNG decoded with libpng's own reader, as RGB pixels.
#include <png.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace keyform::test {

struct DecodedPng {
  bool ok = false;
  std::string error;
  int width = 0;
  int height = 0;
  bool indexed = false;   ///< the file holds a palette image
  int paletteSize = 0;    ///< entries in its palette
  std::vector<uint32_t> pixels;  ///< 0xRRGGBB, row by row
};

// Rows lie end to end: at width 10, x 3, y 2 is index 23. Nothing is checked, so both must lie
// inside the image.
inline uint32_t PixelAt(const DecodedPng& png, int x, int y) {
  return png.pixels[static_cast<size_t>(y) * png.width + x];
}

// On failure `ok` stays false, `error` holds libpng's message and `pixels` is empty, though the
// sizes may already be set.
inline DecodedPng DecodePng(std::string_view bytes) {
  DecodedPng decoded;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    decoded.error = image.message;
    return decoded;
  }
  // Must be read before `format` is overwritten with the wanted output layout.
  decoded.indexed = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  decoded.paletteSize = static_cast<int>(image.colormap_entries);
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    decoded.error = image.message;
    png_image_free(&image);
    return decoded;
  }
  decoded.pixels.resize(static_cast<size_t>(decoded.width) * decoded.height);
  // Bytes 18, 52, 86 become 0x123456.
  for (size_t i = 0; i < decoded.pixels.size(); ++i) {
    decoded.pixels[i] = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  }
  decoded.ok = true;
  return decoded;
}

}  // namespace keyform::test
