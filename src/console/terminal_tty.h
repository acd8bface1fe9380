#pragma once
// The real terminal: the screen model drawn with terminfo's strings, keys read in bulk and
// decoded by the program's own tables, waits that sleep until a key, a signal or the deadline.
#include <optional>
#include <string>

#include "console/screen.h"
#include "console/terminal.h"
#include "console/tty_input.h"
#include "console/tty_output.h"

namespace keyform {

/// Takes over the terminal (raw keys, alternate screen, hidden cursor, bracketed paste, ESC
/// before Alt keys, signal handlers), drawing in `palette`'s colours; the terminal is given back
/// when the owner returned lets it go. Throws ProgramEnd with a report when there is no usable
/// terminal.
TtyOwner StartTty(Palette palette = Palette::kAuto);

/// The key table keyform decodes with on terminal type `term` (its terminfo key strings, then
/// the sequences always known); nothing when there is no description of that type.
std::optional<KeyTable> KeyTableOfTerminal(const std::string& term);

/// A key and the milliseconds the wait took, or none when the time ran out or the focus changed.
struct TtyKeyWait {
  std::optional<Key> key;
  long elapsedMilliseconds = 0;
  bool focusChanged = false;  ///< the terminal gained or lost the focus before a key came
};

/// The real terminal's side of PresentScreen, WaitForKey, RingBell and PauseFor (terminal.h).
/// `limitMilliseconds` < 0 waits without a limit.
void TtyPresent(TtyTerminal& tty, const Screen& screen);
TtyKeyWait TtyWaitKey(TtyTerminal& tty, const Screen& screen, long limitMilliseconds);
bool TtyKeyWaiting(const TtyTerminal& tty);
/// Whether the terminal's last focus report said that it lost the focus.
bool TtyFocusOut(const TtyTerminal& tty);
void TtyBell(TtyTerminal& tty);
void TtyPause(TtyTerminal& tty, const Screen& screen, int milliseconds);

}  // namespace keyform
