#include "console/terminal.h"

#include "console/program_end.h"
#include "console/terminal_tty.h"

namespace keyform {

void PresentScreen(Terminal& terminal, const Screen& screen) {
  if (terminal.tty) TtyPresent(*terminal.tty, screen);
}

std::optional<Key> PollKey(Terminal& terminal, const Screen& screen, int timeoutMilliseconds) {
  if (terminal.tty) return TtyPollKey(*terminal.tty, screen, timeoutMilliseconds);
  while (!terminal.script.empty()) {
    ScriptStep step = terminal.script.front();
    terminal.script.pop_front();
    switch (step.kind) {
      case ScriptStep::kKey:
        return step.key;
      case ScriptStep::kIdle:
        ++terminal.idlePolls;
        return std::nullopt;
      case ScriptStep::kSnapshot:
        terminal.snapshots.push_back(screen);
        break;
    }
  }
  throw ProgramEnd::EndOfInput();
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
    terminal.pausedMilliseconds += milliseconds;
  }
}

}  // namespace keyform
