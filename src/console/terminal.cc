/*
 * Gives the program one interface for output and keys over two back ends. With a tty set, calls go
 * to the Tty functions; without one, keys come from the queued script, and screens, bells and
 * pauses are recorded in the Terminal for tests to inspect.
 */
#include "console/terminal.h"

#include <algorithm>

#include "console/program_end.h"
#include "console/terminal_tty.h"

namespace keyform {

namespace {

constexpr std::chrono::milliseconds kProgressInterval(4);

void RecordPresented(Terminal& terminal, const Screen& screen) {
  if (terminal.recordPresented) terminal.presented.push_back(screen);
}

}  // namespace

bool UsesDirectColour(Palette palette, bool terminalHasDirectColour) {
  switch (palette) {
    case Palette::kPc:
      return true;
    case Palette::kTerminal:
      return false;
    case Palette::kAuto:
      break;
  }
  return terminalHasDirectColour;
}

void PresentScreen(Terminal& terminal, const Screen& screen) {
  if (terminal.tty) {
    TtyPresent(*terminal.tty, screen);
  } else {
    RecordPresented(terminal, screen);
  }
}

void PresentProgress(Terminal& terminal, const Screen& screen) {
  if (!terminal.tty) {
    RecordPresented(terminal, screen);
    return;
  }
  auto now = std::chrono::steady_clock::now();
  // A frame that comes too soon is dropped, not delayed, so a last state that must show needs
  // PresentScreen.
  if (now - terminal.lastProgress < kProgressInterval) return;
  terminal.lastProgress = now;
  TtyPresent(*terminal.tty, screen);
}

// Returns the key, if one came, and how many poll passes went by. A negative passes sets no limit.
KeyWait WaitForKey(Terminal& terminal, const Screen& screen, int passes, int pollMilliseconds) {
  if (terminal.tty) {
    long limit = passes < 0 ? -1 : static_cast<long>(passes) * pollMilliseconds;
    TtyKeyWait wait = TtyWaitKey(*terminal.tty, screen, limit);
    if (!wait.key && !wait.focusChanged) return {std::nullopt, passes};
    // Only whole passes count: 120 ms at 50 ms each is 2. The max avoids division by zero.
    long whole = wait.elapsedMilliseconds / std::max(1, pollMilliseconds);
    return {wait.key, static_cast<int>(passes < 0 ? whole : std::min<long>(whole, passes))};
  }
  int idle = 0;
  while (!terminal.script.empty()) {
    ScriptStep step = terminal.script.front();
    // Leaves the snapshot queued and reports the idle passes first, so the caller can act on them;
    // the next call records the screen it is given.
    if (step.kind == ScriptStep::kSnapshot && idle > 0) return {std::nullopt, idle};
    terminal.script.pop_front();
    switch (step.kind) {
      case ScriptStep::kKey:
        return {step.key, idle};
      case ScriptStep::kIdle:
        ++terminal.idlePolls;
        ++idle;
        // Without waitsSpanPolls each idle step ends the wait; with it, idle steps add up until
        // passes is reached.
        if (!terminal.waitsSpanPolls || idle == passes) return {std::nullopt, idle};
        break;
      case ScriptStep::kSnapshot:
        terminal.snapshots.push_back(screen);
        break;
    }
  }
  // Idle passes already counted are reported before the end of input; the next call on the empty
  // script throws.
  if (idle > 0) return {std::nullopt, idle};
  throw ProgramEnd::EndOfInput();
}

bool MayWaitLong(const Terminal& terminal) {
  if (!terminal.tty) return terminal.waitsSpanPolls;
  return !TtyKeyWaiting(*terminal.tty);
}

bool FocusOut(const Terminal& terminal) { return terminal.tty && TtyFocusOut(*terminal.tty); }

std::optional<Key> PollKey(Terminal& terminal, const Screen& screen, int timeoutMilliseconds) {
  return WaitForKey(terminal, screen, 1, timeoutMilliseconds).key;
}

void RingBell(Terminal& terminal) {
  if (terminal.tty) {
    TtyBell(*terminal.tty);
  } else {
    ++terminal.bells;
  }
}

void PauseFor(Terminal& terminal, const Screen& screen, int milliseconds) {
  if (terminal.tty) {
    TtyPause(*terminal.tty, screen, milliseconds);
  } else {
    RecordPresented(terminal, screen);
    // Headless pauses only add up the time and never sleep.
    terminal.pausedMilliseconds += milliseconds;
  }
}

}  // namespace keyform
