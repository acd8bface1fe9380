#pragma once
// Reading ANSI art (CP437 text with cursor moves and colours) into a skeleton.
#include <optional>
#include <string>
#include <string_view>

#include "convert/skeleton_image.h"

namespace keyform {

/// Reads ANSI art as a DOS screen does: CR, LF, a wrap after the last column (80, or SAUCE's
/// TInfo1), the cursor moves A B C D H f J K s u, the SGR colours (256 colours and RGB to the
/// nearest PC colour), up to byte 26. Any other byte is a glyph. Every file can be read, so the
/// result is always empty; the signature matches the other readers.
std::optional<std::string> ReadAnsiArt(std::string_view file, ImportedSkeleton& out);

}  // namespace keyform
