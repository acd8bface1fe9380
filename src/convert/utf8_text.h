#pragma once
// A skeleton as 24 lines of UTF-8 text, every CP437 byte as its glyph.
#include <optional>
#include <string>
#include <string_view>

#include "convert/skeleton_image.h"

namespace keyform {

/// The 24 rows of 80 glyphs, each followed by LF.
std::string FormatPlainText(const SkeletonImage& image);

/// The same lines in the skeleton's colours: each begins with its SGR and ends with ESC[0m
/// before the LF.
std::string FormatColouredText(const SkeletonImage& image);

/// Reads up to 24 lines (LF or CR LF) of UTF-8: each character to CP437 as typing maps it, a
/// tab to the next multiple of 8, short and missing lines filled with blanks. Returns the cause
/// when the bytes are not UTF-8.
std::optional<std::string> ReadUtf8Text(std::string_view file, ImportedSkeleton& out);

}  // namespace keyform
