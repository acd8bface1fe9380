#pragma once
// 8 by 16 bitmap fonts for the 256 CP437 codes, read at run time from a font file: GNU Unifont's
// hex format, or a PSF1 / PSF2 console font; any of them may be gzip-compressed.
#include <array>
#include <bitset>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace keyform {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;

/// One glyph a CP437 code, top row first; bit 7 of a row is its leftmost pixel.
struct BitmapFont {
  std::array<std::array<uint8_t, kGlyphHeight>, 256> glyphs{};
  std::bitset<256> missing;  ///< codes the font file has no glyph for: blank
};

/// Where GNU Unifont's hex file is looked for, in this order (Debian's package unifont puts it
/// in the first).
inline constexpr std::array<std::string_view, 4> kUnifontLocations = {
    "/usr/share/unifont/unifont.hex",
    "/usr/share/unifont/unifont.hex.gz",
    "/usr/local/share/unifont/unifont.hex",
    "/usr/share/fonts/unifont/unifont.hex",
};

/// Fills `font` from a font file's bytes. Codes 0, 32 and 255 are blank; every other code takes
/// the glyph of its Unicode character (for a PSF font without a Unicode table, the glyph at
/// the code's own index), or is marked missing. Returns why the bytes are no usable font (one
/// with no glyph for any code among them), or nothing.
std::optional<std::string> ParseBitmapFont(std::string_view bytes, BitmapFont& font);

/// Reads and parses the font file at `path`. Returns the report line on failure (naming the
/// file and the cause), or nothing.
std::optional<std::string> ReadBitmapFont(const std::filesystem::path& path, BitmapFont& font);

/// Reads the first of `candidates` that exists. When none does, the report line names them and
/// the Debian package unifont.
std::optional<std::string> ReadFirstFont(std::span<const std::string_view> candidates,
                                         BitmapFont& font);

/// The line that tells which of the codes in `used` `font` has no glyph for; nothing when it
/// has them all.
std::optional<std::string> MissingGlyphsNote(const BitmapFont& font, std::string_view used);

/// `--font FILE` when given, else GNU Unifont from kUnifontLocations.
std::optional<std::string> LoadFont(const std::optional<std::filesystem::path>& fontFile,
                                    BitmapFont& font);

}  // namespace keyform
