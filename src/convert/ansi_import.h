#pragma once
// Reading ANSI art (CP437 or UTF-8 text with cursor moves and colours) into a skeleton.
#include <optional>
#include <string>
#include <string_view>

#include "convert/skeleton_image.h"

namespace keyform {

/// Reads ANSI art as a DOS screen does: CR, LF, a tab to the next multiple of 8, a wrap after the
/// last column (SAUCE's TInfo1, else `settings.width`, else 80), the cursor moves A B C D H f J K
/// s u, the SGR colours (256 colours and RGB to the nearest PC colour; with SAUCE's iCE flag,
/// blinking as a bright background), up to byte 26. Other escape sequences and the strings of
/// OSC, DCS, APC, PM and SOS are skipped, and a sequence's parameters past the 32nd are counted;
/// any other byte is a glyph. The text is UTF-8 when `settings` says so or, guessed, when there
/// is no SAUCE record and it decodes as UTF-8 with characters beyond ASCII; UTF-8 text wraps as a
/// terminal does, at the next glyph after the last column. Returns the cause only when UTF-8 was
/// asked for and the bytes are not.
std::optional<std::string> ReadAnsiArt(std::string_view file, ImportedSkeleton& out,
                                       const ImportSettings& settings = {});

}  // namespace keyform
