#pragma once
// Turns what ncursesw's wget_wch returns into the program's keys. Pure: no terminal needed.
#include <optional>
#include <utility>
#include <vector>

#include "console/screen.h"

namespace keyform {

/// One result of wget_wch: a curses key code (KEY_CODE_YES) or a wide character.
struct TermEvent {
  bool isKeyCode = false;
  int value = 0;
};

/// Curses key codes to keys, built once at start-up (some codes are looked up per TERM).
struct KeyCodeMap {
  std::vector<std::pair<int, Key>> entries;
};

/// Decoder state between events: an ESC seen, or the middle of an unknown escape sequence.
struct KeyDecoder {
  int state = 0;
};

/// Feeds one event; returns a key when one is complete.
std::optional<Key> DecodeKeyEvent(KeyDecoder& decoder, const KeyCodeMap& map, TermEvent event);
/// No further input is waiting: a pending lone ESC becomes the ESC key.
std::optional<Key> FinishKeyEvents(KeyDecoder& decoder);

}  // namespace keyform
