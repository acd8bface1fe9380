#pragma once
// Turns the bytes the terminal sends into the program's keys. Pure: bytes in, keys out; the
// real terminal's glue reads, times and feeds it.
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace keyform {

/// What a byte sequence stands for: a key, a bracketed paste's start or end, or the terminal's
/// report that it gained or lost the focus.
struct KeySequence {
  enum Kind { kKey, kPasteStart, kPasteEnd, kFocusIn, kFocusOut } kind = kKey;
  std::string bytes;
  Key key;
};

/// Every escape sequence the decoder knows, sorted by their bytes, each once.
struct KeyTable {
  std::vector<KeySequence> sequences;
  size_t longest = 0;  ///< bytes of the longest sequence
};

/// A terminfo key capability and the key it stands for.
struct KeyCapability {
  const char* name;
  Key key;
};

/// The key capabilities the program reads from the terminal description.
const std::vector<KeyCapability>& KeyCapabilities();

/// The table from the terminal's own key strings (terminfo's key capabilities, first, so they
/// win) and the sequences xterm and tmux send that the program always knows.
KeyTable MakeKeyTable(const std::vector<KeySequence>& terminalKeys);

/// Bytes between calls: the start of a key whose rest has not come yet, and whether a paste runs.
struct InputDecoder {
  std::string pending;
  bool inPaste = false;
  bool pasteLineEnd = false;  ///< the paste's last byte was CR: an LF after it ends no new line
  bool pastePastLineEnd = false;  ///< the paste has had a line end: its keys are its rest
  bool focusOut = false;      ///< the terminal's last focus report said that it lost the focus
  /// The terminal owes answers to questions: its cursor and mode reports are taken
  /// as answers, not keys, until the device attributes, asked last, come back.
  bool answersDue = false;
  std::string answers;  ///< every answer taken, in order
};

/// Why the decoder holds bytes back, and so how long the glue waits for more before FinishInput.
enum class InputWait {
  kNone,       ///< nothing pending
  kEscape,     ///< an ESC or the start of a sequence: the key ESC alone after a short wait
  kCharacter,  ///< the first bytes of a UTF-8 character, which may come apart
  kPaste,      ///< inside a paste whose end has not come
};

/// Feeds `bytes`; appends every key they complete to `keys`. Decoding does not depend on how
/// the bytes are cut into calls.
void DecodeInput(InputDecoder& decoder, const KeyTable& table, std::string_view bytes,
                 std::vector<Key>& keys);

/// What the decoder waits for.
InputWait PendingInput(const InputDecoder& decoder);

/// No more bytes came in time: whatever is pending becomes keys (a lone ESC the ESC key, bytes
/// of a broken character their Latin-1 characters), and a paste whose end was lost ends.
void FinishInput(InputDecoder& decoder, const KeyTable& table, std::vector<Key>& keys);

}  // namespace keyform
