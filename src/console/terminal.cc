/*
 * Routes screens, key waits, bells, pauses and clock readings to the real terminal when `tty` is
 * set, and otherwise to the headless state, which plays a key script and records what was asked of
 * it. Headless time is one counter that idle steps and pauses move forward, and both clocks read
 * it, so they stay in step. PollKey is a one-pass WaitForKey, so both consume the same script and
 * end the same way.
 */
#include "console/terminal.h"

#include <algorithm>

#include "console/program_end.h"
#include "console/terminal_tty.h"

namespace keyform {

namespace {

constexpr std::chrono::milliseconds kProgressInterval(4);

void RecordPresented(Terminal& terminal, const Screen& screen) {
  if (terminal.headless.recordPresented) terminal.headless.presented.push_back(screen);
}

}  // namespace

std::chrono::milliseconds ClockNow(const Terminal& terminal) {
  if (!terminal.tty) return std::chrono::milliseconds(terminal.headless.clockMilliseconds);
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

std::time_t WallClockNow(const Terminal& terminal) {
  // Whole seconds only: at 1999 ms the date has moved on by 1 second.
  if (!terminal.tty) return terminal.headless.wallClockStart + terminal.headless.clockMilliseconds / 1000;
  return std::time(nullptr);
}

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
  if (now - terminal.lastProgress < kProgressInterval) return;
  // Set only when a frame is drawn. Calls 1 ms apart thus still draw about every 4 ms; moving it
  // on skipped calls too would hold back every later frame.
  terminal.lastProgress = now;
  TtyPresent(*terminal.tty, screen);
}

KeyWait WaitForKey(Terminal& terminal, const Screen& screen, int passes, int pollMilliseconds) {
  if (terminal.tty) {
    long limit = passes < 0 ? -1 : static_cast<long>(passes) * pollMilliseconds;
    TtyKeyWait wait = TtyWaitKey(*terminal.tty, screen, limit);
    if (!wait.key && !wait.focusChanged) return {std::nullopt, passes};
    // Only completed polls count: a key after 130 ms with 50 ms polls gives 2. A late wake-up
    // could give more than was asked for, so a limited wait is capped at `passes`.
    long whole = wait.elapsedMilliseconds / std::max(1, pollMilliseconds);
    return {wait.key, static_cast<int>(passes < 0 ? whole : std::min<long>(whole, passes))};
  }
  ++terminal.headless.waits;
  int idle = 0;
  while (!terminal.headless.script.empty()) {
    ScriptStep step = terminal.headless.script.front();
    // The snapshot step stays in the script, so the next wait records the screen its caller has
    // redrawn after these idle polls.
    if (step.kind == ScriptStep::kSnapshot && idle > 0) return {std::nullopt, idle};
    terminal.headless.script.pop_front();
    switch (step.kind) {
      case ScriptStep::kKey:
        return {step.key, idle};
      case ScriptStep::kIdle:
        ++terminal.headless.idlePolls;
        terminal.headless.clockMilliseconds += pollMilliseconds;
        ++idle;
        // A negative `passes` never equals `idle`, so a spanning wait then runs on to a key, a
        // snapshot or the script's end.
        if (!terminal.headless.waitsSpanPolls || idle == passes) return {std::nullopt, idle};
        break;
      case ScriptStep::kSnapshot:
        terminal.headless.snapshots.push_back(screen);
        break;
    }
  }
  // Idle polls already taken are reported first; the next wait finds the script empty and throws.
  if (idle > 0) return {std::nullopt, idle};
  throw ProgramEnd::EndOfInput();
}

bool MayWaitLong(const Terminal& terminal) {
  if (!terminal.tty) return terminal.headless.waitsSpanPolls;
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
    ++terminal.headless.bells;
  }
}

void PauseFor(Terminal& terminal, const Screen& screen, int milliseconds) {
  if (terminal.tty) {
    TtyPause(*terminal.tty, screen, milliseconds);
  } else {
    RecordPresented(terminal, screen);
    terminal.headless.pausedMilliseconds += milliseconds;
    terminal.headless.clockMilliseconds += milliseconds;
  }
}

}  // namespace keyform
