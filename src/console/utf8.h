#pragma once
// The one UTF-8 decoder of the program, strict: the console, the terminal input, the command
// line and the text importer all read characters with it.
#include <cstddef>
#include <optional>
#include <string_view>

namespace keyform {

/// What the bytes at the start of a text are.
enum class Utf8Status {
  kValid,       ///< one character
  kIncomplete,  ///< the start of a character whose bytes run past the end of the text
  kInvalid,     ///< not UTF-8: a stray or bad byte, an overlong form, a surrogate, past U+10FFFF
};

/// One character read from the start of a text.
struct Utf8Character {
  Utf8Status status = Utf8Status::kInvalid;
  char32_t codePoint = 0;  ///< the character, when valid
  size_t length = 1;       ///< its bytes; 1 for a byte that is not UTF-8
};

/// Reads the character at the start of `text` (not empty). A text cut inside a character is
/// incomplete, so that a reader of a stream can wait for the rest; a reader of a whole text
/// takes that as invalid.
Utf8Character DecodeUtf8(std::string_view text);

/// Where `text` first fails to decode as UTF-8 (a character cut by the end included); nothing
/// when it is all UTF-8.
std::optional<size_t> FirstInvalidUtf8(std::string_view text);

/// Whether the whole of `text` is UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace keyform
