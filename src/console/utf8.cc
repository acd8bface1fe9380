#include "console/utf8.h"

namespace keyform {

Utf8Character DecodeUtf8(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return {Utf8Status::kValid, lead, 1};
  // C0 and C1 only begin overlong forms, F5 to FF only code points past U+10FFFF.
  if (lead < 0xC2 || lead > 0xF4) return {};
  size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  // The second byte's range rules out the overlong forms of E0 and F0, the surrogates (ED A0
  // to ED BF) and what lies past U+10FFFF (F4 90 and up).
  unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  char32_t value = lead & (0x3F >> extra);
  for (size_t i = 1; i <= extra; ++i) {
    if (i >= text.size()) return {Utf8Status::kIncomplete, 0, 1};
    unsigned char next = byte(i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return {};
    value = (value << 6) | (next & 0x3F);
  }
  return {Utf8Status::kValid, value, extra + 1};
}

std::optional<size_t> FirstInvalidUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    Utf8Character character = DecodeUtf8(text.substr(at));
    if (character.status != Utf8Status::kValid) return at;
    at += character.length;
  }
  return std::nullopt;
}

bool IsValidUtf8(std::string_view text) { return !FirstInvalidUtf8(text); }

}  // namespace keyform
