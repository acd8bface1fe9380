#pragma once
// A skeleton as ANSI art in CP437, readable by ANSI-art viewers and editors.
#include <string>
#include <string_view>
#include <vector>

#include "convert/skeleton_image.h"

namespace keyform {

struct AnsiArt {
  std::string bytes;
  std::vector<std::string> notes;  ///< cells that an ANSI file cannot carry, one line each
};

/// ESC[0m, the colours as one SGR, each row placed with ESC[r;1H and its 80 bytes, ESC[0m,
/// byte 26 and a SAUCE record dated `date` (CCYYMMDD; DataType 1, FileType 1, TInfo1 80,
/// TInfo2 24). Bytes 9, 10, 13, 26 and 27 would act as controls: they are written as blanks and
/// noted, one line per byte value with its count and first place.
AnsiArt FormatAnsiArt(const SkeletonImage& image, std::string_view date);

}  // namespace keyform
