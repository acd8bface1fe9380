#pragma once
// The real terminal's keys: which curses key code stands for which PC key, for the terminal
// description in use. Raw sequences live in tables; only the lookup is code.
#include "console/key_decoder.h"

namespace keyform {

/// The map for the current curses screen; needs keypad() on, since curses builds its key table
/// then. Sequences xterm and tmux send that the description lacks get key codes of their own.
KeyCodeMap BuildKeyCodeMap();

}  // namespace keyform
