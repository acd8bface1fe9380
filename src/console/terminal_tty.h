#pragma once
// The real terminal: ncursesw draws the screen model and decodes keys.
#include <optional>

#include "console/screen.h"

namespace keyform {

struct TtyTerminal;

/// Takes over the terminal (UTF-8 locale, raw keys, hidden cursor, colours, signal handlers).
/// Throws ProgramEnd with a report when there is no usable terminal.
TtyTerminal* StartTty();
/// Gives the terminal back as the shell left it and sets `tty` to null; does nothing when it is
/// null already, so it is safe to call more than once.
void StopTty(TtyTerminal*& tty);

/// The real terminal's side of PresentScreen, PollKey, RingBell and PauseFor (terminal.h).
void TtyPresent(TtyTerminal& tty, const Screen& screen);
std::optional<Key> TtyPollKey(TtyTerminal& tty, const Screen& screen, int timeoutMilliseconds);
void TtyBell(TtyTerminal& tty);
void TtyPause(TtyTerminal& tty, const Screen& screen, int milliseconds);

}  // namespace keyform
