#include "console/key_decoder.h"

#include "console/cp437.h"
#include "console/key_codes.h"

namespace keyform {
namespace {

enum DecoderState { kIdle = 0, kAfterEscape, kInCsi, kInSs3 };

constexpr Key kUnknownKey{true, kUnknownCode};
// ESC O with no final byte after it was Alt with a capital O, not the start of a sequence.
constexpr Key kAltShiftO{true, kAltO};

std::optional<Key> AltKey(int character) {
  if (character >= 'A' && character <= 'Z') character += 'a' - 'A';
  if (std::optional<int> code = AltCode(static_cast<char>(character))) return Key{true, *code};
  return std::nullopt;
}

Key CharacterKey(int value) {
  switch (value) {
    case 0:
      return Key{true, kCtrl2};  // Ctrl-2 (NUL) is an extended key on a PC
    case '\n':
      return Key{false, kEnterCode};  // a pasted line end acts as ENTER
    case 127:
      return Key{false, kBackspaceCode};  // the Backspace key of most terminals
  }
  if (value < 0) return kUnknownKey;
  if (std::optional<uint8_t> code = UnicodeToCp437(static_cast<char32_t>(value))) {
    return Key{false, *code};
  }
  return kUnknownKey;
}

Key CursesKey(const KeyCodeMap& map, int code) {
  for (const auto& [cursesCode, key] : map.entries) {
    if (cursesCode == code) return key;
  }
  return kUnknownKey;
}

std::optional<Key> AfterEscape(KeyDecoder& decoder, const KeyCodeMap& map, TermEvent event) {
  if (event.isKeyCode) {
    decoder.state = kIdle;
    Key key = CursesKey(map, event.value);
    // On a PC, Alt with F1 to F10 has codes of its own; other Alt combinations keep the key's.
    if (key.extended && IsPlainF(key.code)) key.code = AltF(FunctionKeyNumber(key.code));
    return key;
  }
  switch (event.value) {
    case kEscapeCode:
      return Key{false, kEscapeCode};  // the first ESC was a lone one; the second may start more
    case '[':
      decoder.state = kInCsi;
      return std::nullopt;
    case 'O':
      decoder.state = kInSs3;
      return std::nullopt;
  }
  decoder.state = kIdle;
  if (std::optional<Key> key = AltKey(event.value)) return key;
  return kUnknownKey;
}

// A sequence ncurses did not recognise: parameters and intermediates (0x20 to 0x3F), then a
// final byte (0x40 to 0x7E). Anything else cuts it short.
std::optional<Key> InCsi(KeyDecoder& decoder, TermEvent event) {
  if (!event.isKeyCode && event.value >= 0x20 && event.value <= 0x3F) return std::nullopt;
  decoder.state = (!event.isKeyCode && event.value == kEscapeCode) ? kAfterEscape : kIdle;
  return kUnknownKey;
}

}  // namespace

std::optional<Key> DecodeKeyEvent(KeyDecoder& decoder, const KeyCodeMap& map, TermEvent event) {
  switch (decoder.state) {
    case kAfterEscape:
      return AfterEscape(decoder, map, event);
    case kInCsi:
      return InCsi(decoder, event);
    case kInSs3:
      if (!event.isKeyCode && event.value == kEscapeCode) {
        decoder.state = kAfterEscape;
        return kAltShiftO;
      }
      decoder.state = kIdle;
      return kUnknownKey;
  }
  if (event.isKeyCode) return CursesKey(map, event.value);
  if (event.value == kEscapeCode) {
    decoder.state = kAfterEscape;
    return std::nullopt;
  }
  return CharacterKey(event.value);
}

std::optional<Key> FinishKeyEvents(KeyDecoder& decoder) {
  int state = decoder.state;
  decoder.state = kIdle;
  switch (state) {
    case kAfterEscape:
      return Key{false, kEscapeCode};
    case kInCsi:
      return kUnknownKey;
    case kInSs3:
      return kAltShiftO;
  }
  return std::nullopt;
}

}  // namespace keyform
