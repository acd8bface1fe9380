// Feeds arbitrary bytes to the terminal input decoder, cut into reads where the input says and
// with pauses (FinishInput) between some of them: it must never crash, every key it returns must
// be a code the program can hold, the keys must not depend on how the bytes between two pauses
// are cut into reads, a printable ASCII byte at rest is that key, and two pauses in a row always
// bring the decoder back to rest. Some runs start with the terminal's answers due: which bytes
// are answers must not depend on the cuts either.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/tty_input.h"
#include "fuzz_check.h"

using namespace keyform;

namespace {

// A table shaped like the one start-up builds, with two terminal strings of the Linux console.
const KeyTable& Table() {
  static const KeyTable table = MakeKeyTable({
      {KeySequence::kKey, "\033[[A", {true, 59}},
      {KeySequence::kKey, "\033[[B", {true, 60}},
      {KeySequence::kKey, "\033OM", {false, 13}},
  });
  return table;
}

void CheckKeys(const std::vector<Key>& keys) {
  for (const Key& key : keys) FUZZ_CHECK(key.code >= 0 && key.code <= 255);
}

}  // namespace

// The first byte of every 8 says how the next 7 are fed: bits 0-2 the read's length (1 to 7
// of them), bit 3 a pause after it; bit 4 of the first one: answers due from the start.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  InputDecoder cut, whole;
  cut.answersDue = whole.answersDue = size > 0 && (data[0] & 16) != 0;
  std::vector<Key> cutKeys, wholeKeys;
  std::string sincePause;
  for (size_t i = 0; i < size;) {
    uint8_t control = data[i++];
    size_t length = std::min<size_t>(1 + (control & 7) % 7, size - i);
    std::string_view bytes = input.substr(i, length);
    i += length;
    bool atRest = cut.pending.empty() && !cut.inPaste;
    size_t before = cutKeys.size();
    DecodeInput(cut, Table(), bytes, cutKeys);
    if (atRest && !bytes.empty() && bytes[0] >= 32 && bytes[0] <= 126) {
      FUZZ_CHECK(cutKeys.size() > before && cutKeys[before] == (Key{false, bytes[0]}));
    }
    sincePause.append(bytes);
    if (control & 8) {
      DecodeInput(whole, Table(), sincePause, wholeKeys);
      sincePause.clear();
      FUZZ_CHECK(cutKeys == wholeKeys);
      FUZZ_CHECK(cut.pending == whole.pending && cut.inPaste == whole.inPaste);
      FUZZ_CHECK(cut.answers == whole.answers && cut.answersDue == whole.answersDue);
      FinishInput(cut, Table(), cutKeys);
      FinishInput(whole, Table(), wholeKeys);
      FUZZ_CHECK(cut.pending.empty());
    }
  }
  DecodeInput(whole, Table(), sincePause, wholeKeys);
  FUZZ_CHECK(cutKeys == wholeKeys);
  CheckKeys(cutKeys);
  FinishInput(cut, Table(), cutKeys);
  FinishInput(cut, Table(), cutKeys);
  CheckKeys(cutKeys);
  FUZZ_CHECK(cut.pending.empty() && !cut.inPaste && PendingInput(cut) == InputWait::kNone);
  return 0;
}
