#pragma once
// Code page 437: every byte has a glyph, including the control codes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keyform {

/// The Unicode code point of CP437 byte `code` (0 shows as a blank, 255 as a no-break space).
char32_t Cp437ToUnicode(uint8_t code);

/// The CP437 byte for a typed or pasted Unicode character; nothing when CP437 lacks it.
/// ASCII 0 to 127 map to themselves, so typed control characters keep their codes.
std::optional<uint8_t> UnicodeToCp437(char32_t codePoint);

/// UTF-8 text of a CP437 byte string, one glyph per byte.
std::string Utf8FromCp437(std::string_view cp437);

/// CP437 bytes of UTF-8 text; a character CP437 lacks becomes '?'.
std::string Cp437FromUtf8(std::string_view utf8);

/// Appends the UTF-8 encoding of `codePoint` to `out`.
void AppendUtf8(std::string& out, char32_t codePoint);

/// Decodes one UTF-8 character at `text[pos]` (DecodeUtf8), advancing `pos`; a byte that is
/// not UTF-8, or a character cut short by the end, gives U+FFFD and is passed by one byte.
char32_t NextUtf8(std::string_view text, size_t& pos);

}  // namespace keyform
