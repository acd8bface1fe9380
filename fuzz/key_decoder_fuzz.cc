// Feeds arbitrary event streams to the key decoder, with wide characters anywhere in the
// 32-bit range that wget_wch may hand back: it must never crash, every key it returns must be
// a code the program can hold, an event at rest is never swallowed, a printable ASCII character
// at rest is that key, and the decoder must always come back to rest.
#include <cstddef>
#include <cstdint>

#include "console/key_codes.h"
#include "console/key_decoder.h"
#include "fuzz_check.h"

using namespace keyform;

namespace {

void CheckKey(const std::optional<Key>& key) {
  if (key) FUZZ_CHECK(key->code >= 0 && key->code <= 255);
}

// A map shaped like the one start-up builds: function keys, cursor keys and a few codes that
// the terminal description adds for shifted and controlled keys.
KeyCodeMap MakeMap() {
  KeyCodeMap map;
  for (int n = 1; n <= 10; ++n) map.entries.push_back({264 + n, Key{true, PlainF(n)}});
  map.entries.push_back({262, Key{true, kHome}});
  map.entries.push_back({259, Key{true, kUp}});
  map.entries.push_back({260, Key{true, kLeft}});
  map.entries.push_back({261, Key{true, kRight}});
  map.entries.push_back({258, Key{true, kDown}});
  map.entries.push_back({545, Key{true, kCtrlLeft}});
  map.entries.push_back({277, Key{true, ShiftF(1)}});
  return map;
}

int EventValue(const uint8_t* bytes) {
  uint32_t raw = bytes[1] | (bytes[2] << 8) | (uint32_t{bytes[3]} << 16) | (uint32_t{bytes[4]} << 24);
  switch (bytes[0] >> 4 & 3) {
    case 0: return static_cast<int>(raw & 0x7F);      // ASCII, controls included
    case 1: return static_cast<int>(raw & 0x3FFF);    // the planes where CP437's glyphs live
    case 2: return static_cast<int>(raw & 0x1FF);     // curses key codes live here
    default: return static_cast<int>(raw);            // anything at all, negatives included
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const KeyCodeMap map = MakeMap();
  KeyDecoder decoder;
  for (size_t i = 0; i + 4 < size; i += 5) {
    TermEvent event{(data[i] & 1) != 0, EventValue(data + i)};
    bool atRest = decoder.state == 0;
    std::optional<Key> key = DecodeKeyEvent(decoder, map, event);
    CheckKey(key);
    if (atRest && (event.isKeyCode || event.value != kEscapeCode)) FUZZ_CHECK(key.has_value());
    if (atRest && !event.isKeyCode && event.value >= 32 && event.value <= 126) {
      FUZZ_CHECK(*key == (Key{false, event.value}));
    }
    if (data[i] & 2) {
      CheckKey(FinishKeyEvents(decoder));
      FUZZ_CHECK(decoder.state == 0);
    }
  }
  CheckKey(FinishKeyEvents(decoder));
  FUZZ_CHECK(decoder.state == 0);
  FUZZ_CHECK(!FinishKeyEvents(decoder));
  return 0;
}
