#pragma once
// The two ends of the program: the real terminal (ncursesw) and a headless stand-in for tests.
// Both sit behind the few functions below; a Terminal with no tty is headless.
#include <chrono>
#include <deque>
#include <optional>
#include <vector>

#include "console/screen.h"

namespace keyform {

struct TtyTerminal;  // ncursesw state, terminal_tty.cc

/// One step of a headless key script.
struct ScriptStep {
  enum Kind { kKey, kIdle, kSnapshot } kind = kKey;
  Key key;
};

struct Terminal {
  TtyTerminal* tty = nullptr;  ///< the real terminal; null for the headless backend
  // Headless backend.
  std::deque<ScriptStep> script;  ///< keys still to come; when empty, input has ended
  std::vector<Screen> snapshots;  ///< screens recorded by <snap> steps
  int bells = 0;                  ///< RingBell calls
  long pausedMilliseconds = 0;    ///< time the program asked to wait (waits take no time here)
  int idlePolls = 0;              ///< polls that found no key
  bool recordPresented = false;   ///< keep every presented screen in `presented`
  std::vector<Screen> presented;  ///< screens presented (PresentScreen, PresentProgress, PauseFor)
  // Real terminal.
  std::chrono::steady_clock::time_point lastProgress{};  ///< when PresentProgress last drew
};

/// Shows `screen` (only the cells that changed since the last frame).
void PresentScreen(Terminal& terminal, const Screen& screen);

/// Shows a step of a long piece of work: as PresentScreen, but at most once every few
/// milliseconds on a real terminal, so that many quick steps cost nothing. The screen of the
/// last step shows at the next present or wait.
void PresentProgress(Terminal& terminal, const Screen& screen);

/// A key if one arrives within `timeoutMilliseconds`. A key already waiting is returned at once;
/// otherwise the screen is presented first, then the wait begins. Throws ProgramEnd with
/// inputEnded when the keyboard has gone away or a stop signal has come.
std::optional<Key> PollKey(Terminal& terminal, const Screen& screen, int timeoutMilliseconds);

/// The terminal's bell.
void RingBell(Terminal& terminal);

/// Presents `screen`, then waits `milliseconds` without reading keys (they stay queued).
void PauseFor(Terminal& terminal, const Screen& screen, int milliseconds);

}  // namespace keyform
