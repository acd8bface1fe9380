// Feeds arbitrary event streams to the key decoder: it must never crash, every key it returns
// must be a code the program knows how to hold, and it must always come back to rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/key_decoder.h"

using namespace keyform;

namespace {

void CheckKey(const std::optional<Key>& key) {
  if (key && (key->code < 0 || key->code > 255)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KeyCodeMap map;
  map.entries = {{265, Key{true, 59}}, {262, Key{true, 71}}, {545, Key{true, 115}}};
  KeyDecoder decoder;
  for (size_t i = 0; i + 2 < size; i += 3) {
    TermEvent event{(data[i] & 1) != 0, data[i + 1] | (data[i + 2] << 8)};
    if (!event.isKeyCode) event.value &= 0x3FFF;  // wide characters of the first planes
    CheckKey(DecodeKeyEvent(decoder, map, event));
    if (data[i] & 2) CheckKey(FinishKeyEvents(decoder));
  }
  CheckKey(FinishKeyEvents(decoder));
  CheckKey(FinishKeyEvents(decoder));
  if (decoder.state != 0) std::abort();
  return 0;
}
