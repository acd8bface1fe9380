#pragma once
// The two ends of the program: the real terminal (terminfo) and a headless stand-in for tests.
// Both sit behind the few functions below; a Terminal with no tty is headless.
#include <chrono>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "console/screen.h"

namespace keyform {

struct TtyTerminal;  // the real terminal's state, terminal_tty.cc

/// Gives the real terminal back as the shell left it (terminal_tty.cc).
struct TtyStop {
  void operator()(TtyTerminal* tty) const;
};
/// The real terminal's one owner: letting it go, on whatever path, gives the terminal back.
using TtyOwner = std::unique_ptr<TtyTerminal, TtyStop>;

/// The colours the cells are drawn in.
enum class Palette {
  kAuto,      ///< the PC's exact colours where the terminal takes direct colour, else kTerminal
  kPc,        ///< the PC's exact colours (24-bit SGR)
  kTerminal,  ///< the terminal's own 16 (or 8) colours
};

/// Whether the palette choice gives exact colours on a terminal that has (or lacks) direct colour.
bool UsesDirectColour(Palette palette, bool terminalHasDirectColour);

/// One step of a headless key script.
struct ScriptStep {
  enum Kind { kKey, kIdle, kSnapshot } kind = kKey;
  Key key;
};

/// The headless backend: the key script it plays and what the run showed and asked of it.
struct HeadlessTerminal {
  std::deque<ScriptStep> script;  ///< keys still to come; when empty, input has ended
  std::vector<Screen> snapshots;  ///< screens recorded by <snap> steps
  int bells = 0;                  ///< RingBell calls
  long pausedMilliseconds = 0;    ///< time the program asked to wait (waits take no time here)
  int idlePolls = 0;              ///< polls that found no key
  int waits = 0;                  ///< WaitForKey calls: each a wake-up on the real terminal
  long clockMilliseconds = 0;     ///< the headless clock: the polls and pauses the script let pass
  std::time_t wallClockStart = 1798200000;  ///< the headless wall clock at clockMilliseconds 0
  bool recordPresented = false;   ///< keep every presented screen in `presented`
  std::vector<Screen> presented;  ///< screens presented (PresentScreen, PresentProgress, PauseFor)
  /// A wait takes as many <idle> steps in a row as it may, as the real terminal sleeps across
  /// the polls that would change nothing; off, each wait takes one step.
  bool waitsSpanPolls = false;
};

struct Terminal {
  TtyOwner tty;  ///< the real terminal; null for the headless backend
  Palette palette = Palette::kAuto;  ///< the colours the real terminal is started with
  HeadlessTerminal headless;
  std::chrono::steady_clock::time_point lastProgress{};  ///< when PresentProgress last drew
};

/// The time the program goes by between two moments of a run: the steady clock on the real
/// terminal; headless, only what the script let pass (each key-less poll, each pause), so tests
/// drive it and never wait.
std::chrono::milliseconds ClockNow(const Terminal& terminal);

/// The date and time of day to tell the user, from the same source as ClockNow.
std::time_t WallClockNow(const Terminal& terminal);

/// Shows `screen` (only the cells that changed since the last frame).
void PresentScreen(Terminal& terminal, const Screen& screen);

/// Shows a step of a long piece of work: as PresentScreen, but at most once every few
/// milliseconds on a real terminal, so that many quick steps cost nothing. The screen of the
/// last step shows at the next present or wait.
void PresentProgress(Terminal& terminal, const Screen& screen);

/// What a wait over several polls found: a key after `passes` whole key-less polls, or no key
/// after `passes` of them (all that were asked for, or fewer where the wait was cut short).
struct KeyWait {
  std::optional<Key> key;
  int passes = 0;
};

/// Waits up to `passes` polls of `pollMilliseconds` each in one go (passes < 0: no limit) and
/// says how many whole polls passed without a key. On the real terminal a change of its focus
/// ends the wait early without a key. The headless backend takes one script step
/// as one poll, so it returns after at most one unless waitsSpanPolls; a <snap> step ends a
/// wait that has passed polls, so it records the screen those polls leave. Presents the screen
/// first, as PollKey.
KeyWait WaitForKey(Terminal& terminal, const Screen& screen, int passes, int pollMilliseconds);

/// Whether a wait can last longer than one poll: the real terminal, no key already read. Only
/// then is it worth knowing how many polls in a row would change nothing on the screen.
bool MayWaitLong(const Terminal& terminal);

/// Whether the terminal says that it has lost the focus (never for the headless backend).
bool FocusOut(const Terminal& terminal);

/// A key if one arrives within `timeoutMilliseconds`. A key already waiting is returned at once;
/// otherwise the screen is presented first, then the wait begins. Throws ProgramEnd with
/// inputEnded when the keyboard has gone away or a stop signal has come.
std::optional<Key> PollKey(Terminal& terminal, const Screen& screen, int timeoutMilliseconds);

/// The terminal's bell.
void RingBell(Terminal& terminal);

/// Presents `screen`, then waits `milliseconds` without reading keys (they stay queued).
void PauseFor(Terminal& terminal, const Screen& screen, int milliseconds);

}  // namespace keyform
