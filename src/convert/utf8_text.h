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
/// combining mark joined to the letter before it, a tab to the next multiple of 8, short and
/// missing lines filled with blanks. Returns the cause when the bytes are not UTF-8.
std::optional<std::string> ReadUtf8Text(std::string_view file, ImportedSkeleton& out);

/// Decodes one UTF-8 character at `text[at]` and moves `at` past it; nothing (and `at` kept) for
/// bytes that are not strict UTF-8 (overlong forms, surrogates, past U+10FFFF, cut short).
std::optional<char32_t> DecodeUtf8Strict(std::string_view text, size_t& at);

/// Whether `character` is a combining diacritical mark (U+0300 to U+036F), which takes no column.
bool IsCombiningMark(char32_t character);

/// The CP437 byte of `base` with combining `mark` on it (e and U+0301: 130, é); nothing when
/// CP437 has no such letter.
std::optional<uint8_t> ComposeCp437(char32_t base, char32_t mark);

/// The nearest CP437 byte of a character CP437 lacks but draws much alike (the rounded corners
/// U+256D to U+2570 as the square ones); nothing for any other.
std::optional<uint8_t> ApproximateCp437(char32_t character);

/// "U+20AC": how notes name a character.
std::string CodePointName(char32_t code);

}  // namespace keyform
