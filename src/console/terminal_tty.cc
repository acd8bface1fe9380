#include "console/terminal_tty.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <term.h>
// term.h names every capability as a macro; these two are words used here.
#undef lines
#undef columns

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "console/program_end.h"
#include "console/tty_input.h"
#include "console/tty_signals.h"
#include "console/tty_utf8_probe.h"
#include "console/write_all.h"

namespace keyform {

namespace {

// How long the decoder's pending bytes wait for the rest: an ESC is the key ESC after 25 ms;
// a character's bytes may come apart (a slow line); a paste whose end is lost ends at a pause.
constexpr int kEscapeDelayMilliseconds = 25;
constexpr int kSplitCharacterMilliseconds = 300;
constexpr int kLostPasteEndMilliseconds = 1000;

// A paste still arriving when keyform ends is read to its end and dropped, so that none of it
// reaches the shell; at most this long and this much (far more than a paste of a screen).
constexpr int kPasteDrainMilliseconds = 3000;
constexpr size_t kPasteDrainBytes = 16 << 20;

constexpr size_t kReadSize = 16384;

// A terminal that has not answered the UTF-8 probe by then never will: taken as UTF-8.
constexpr int kProbePatienceMilliseconds = 200;
constexpr const char* kNotUtf8Report =
    "the terminal is not in UTF-8 mode (one UTF-8 character took two cells), so the screens "
    "would be garbled; start the terminal in UTF-8 (under a UTF-8 locale: LANG=C.UTF-8 xterm; "
    "or xterm -u8 -xrm 'XTerm*locale: false') and keyform in it again";

// While keyform runs: Alt keys as sequences (xterm's metaSendsEscape and altSendsEscape), left
// as the terminal had them at the end; a paste bracketed so that it is typed text; focus
// reports, so that the blink sleeps while nobody looks. Terminals that don't know these modes
// ignore them.
constexpr int kAltModes[] = {1036, 1039};
constexpr const char* kModesOn = "\033[?2004h\033[?1004h";
constexpr const char* kModesOff = "\033[?1004l\033[?2004l";

using Clock = std::chrono::steady_clock;

}  // namespace

struct TtyTerminal {
  int in = STDIN_FILENO;
  int out = STDOUT_FILENO;
  struct termios shellModes {};
  bool haveModes = false;
  TtyCapabilities capabilities;
  std::string startText;   ///< the program's modes: at the start and after a continue
  std::string endText;     ///< the shell's: at every end
  bool alternateScreen = false;  ///< the shell's screen comes back at the end (smcup)
  std::string bellText;
  TtyFrame frame;
  int lines = 24, columns = 80;
  KeyTable keyTable;
  InputDecoder decoder;
  Clock::time_point lastInput;
  std::deque<Key> keys;
  bool inputEnded = false;
  struct termios rawModes {};  ///< the program's own modes, put back after a stop from outside
  sigset_t waitMask{};      ///< the signal mask while waiting: the handled signals let through
  sigset_t previousMask{};  ///< the mask before start-up
  SavedSignalActions signalActions;
  bool givenBack = false;   ///< stopped from outside and continued in the background: the shell's
};

namespace {

// ---- Start-up -------------------------------------------------------------------------------

// The terminal answers the probe while its description is read. Its modes are changed
// meanwhile, so the handled signals wait; a start-up that fails on the way still puts them back.
struct ProbeInFlight {
  TerminalProbe probe;
  sigset_t previousMask{};
  bool finished = false;
  ProbeInFlight() {
    sigset_t handled = HandledSignalSet();
    sigprocmask(SIG_BLOCK, &handled, &previousMask);
    if (isatty(STDIN_FILENO)) {
      probe = StartProbe(STDIN_FILENO, STDOUT_FILENO, kAltModes, kProbePatienceMilliseconds);
    }
  }
  ProbeInFlight(const ProbeInFlight&) = delete;
  ProbeInFlight& operator=(const ProbeInFlight&) = delete;
  ~ProbeInFlight() { Finish(); }
  std::string Finish() {
    if (finished) return "";
    finished = true;
    std::string answer = FinishProbe(probe);
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    return answer;
  }
};

std::string TermName() {
  const char* term = std::getenv("TERM");
  return term ? term : "(TERM unset)";
}

std::string Capability(const char* name) {
  const char* text = tigetstr(name);
  if (text == reinterpret_cast<const char*>(-1)) return "";
  return WithoutPadding(text);
}

bool Flag(const char* name) { return tigetflag(name) == 1; }

// A description with RGB numbers its colours as 24-bit values (setaf 9 is a dark blue).
bool DescribesDirectColour() { return Flag("RGB") || tigetnum("RGB") > 0 || !Capability("RGB").empty(); }

bool HasDirectColour() {
  if (DescribesDirectColour() || Flag("Tc")) return true;
  const char* colourTerm = std::getenv("COLORTERM");
  return colourTerm && (std::strcmp(colourTerm, "truecolor") == 0 || std::strcmp(colourTerm, "24bit") == 0);
}

TtyCapabilities LoadCapabilities(Palette palette) {
  TtyCapabilities c;
  c.cursorAddress = Capability("cup");
  c.cursorLeft = Capability("cub1");
  c.cursorRight = Capability("cuf1");
  c.cursorUp = Capability("cuu1");
  c.cursorDown = Capability("cud1");
  c.carriageReturn = Capability("cr");
  c.columnAddress = Capability("hpa");
  c.rowAddress = Capability("vpa");
  c.clearScreen = Capability("clear");
  c.setForeground = Capability("setaf");
  c.setBackground = Capability("setab");
  c.resetAttributes = Capability("sgr0");
  c.bold = Capability("bold");
  c.blink = Capability("blink");
  c.reverse = Capability("rev");
  c.colours = std::max(0, tigetnum("colors"));
  c.autoMargins = Flag("am");
  c.lastColumnGlitch = Flag("xenl");
  c.backColourErase = Flag("bce");
  c.directColour = UsesDirectColour(palette, HasDirectColour());
  if (!c.directColour && DescribesDirectColour()) {
    // The terminal's own 16 colours there are the classic SGR codes.
    c.setForeground = "\033[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m";
    c.setBackground = "\033[%?%p1%{8}%<%t4%p1%d%e10%p1%{8}%-%d%;m";
    c.colours = 16;
  }
  return c;
}

KeyTable LoadKeyTable() {
  std::vector<KeySequence> terminalKeys;
  for (const KeyCapability& capability : KeyCapabilities()) {
    std::string bytes = Capability(capability.name);
    if (!bytes.empty()) terminalKeys.push_back({KeySequence::kKey, bytes, capability.key});
  }
  return MakeKeyTable(terminalKeys);
}

void ReadSize(TtyTerminal& tty) {
  struct winsize size {};
  if (ioctl(tty.out, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    tty.lines = size.ws_row;
    tty.columns = size.ws_col;
    return;
  }
  if (tigetnum("lines") > 0) tty.lines = tigetnum("lines");
  if (tigetnum("cols") > 0) tty.columns = tigetnum("cols");
}

void BlockHandledSignals(TtyTerminal& tty) {
  InstallSignalHandlers(tty.signalActions);
  // The stop signals, continues and resizes arrive only inside a wait (ppoll lets them
  // through), so none is missed between looking at the flags and going to sleep.
  sigset_t blocked = HandledSignalSet();
  sigprocmask(SIG_BLOCK, &blocked, &tty.previousMask);
  tty.waitMask = tty.previousMask;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&blocked, signal) == 1) sigdelset(&tty.waitMask, signal);
  }
}

void UnblockHandledSignals(TtyTerminal& tty) {
  // Unblocked while the program's handlers are still in place: a signal held back now only
  // sets a flag, instead of ending the process before it has reported.
  sigprocmask(SIG_SETMASK, &tty.previousMask, nullptr);
  RestoreSignalHandlers(tty.signalActions);
}

// On a terminal without an alternate screen the shell's prompt then comes below the screen.
std::string BottomLeft(const TtyTerminal& tty) {
  return tiparm(tty.capabilities.cursorAddress.c_str(), tty.lines - 1, 0);
}

// Raw keys: Ctrl-C, Ctrl-S, Ctrl-Z are keys like any other, nothing is echoed, CR stays CR;
// output goes out as written, so that a line feed only moves down.
struct termios RawModes(struct termios modes) {
  modes.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  modes.c_oflag &= ~OPOST;
  modes.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

// Gives back what a start-up that fails half-way has taken: the terminal description, the
// signal handlers and the record. Released once the start-up is complete.
struct StartGuard {
  TtyTerminal* tty;
  bool handlers = false;
  explicit StartGuard(TtyTerminal* started) : tty(started) {}
  StartGuard(const StartGuard&) = delete;
  StartGuard& operator=(const StartGuard&) = delete;
  ~StartGuard() {
    if (!tty) return;
    if (handlers) UnblockHandledSignals(*tty);
    if (cur_term) del_curterm(cur_term);
    delete tty;
  }
};

// ---- Waiting --------------------------------------------------------------------------------

void FollowResize(TtyTerminal& tty, const Screen& screen) {
  if (!TakeResized()) return;
  ReadSize(tty);
  // What the terminal shows after a resize is anyone's guess: draw it all.
  tty.frame.valid = false;
  TtyPresent(tty, screen);
}

// Whether keyform's process group has the terminal (not a job in the background). A terminal
// that cannot say (not the controlling one) counts as keyform's.
bool InForeground(const TtyTerminal& tty) {
  pid_t group = tcgetpgrp(tty.out);
  return group == -1 || group == getpgrp();
}

enum class TtyEnd { kStop, kEnd };

// The shell's modes, screen and cursor, as at the end of the run. Where the shell's screen
// does not come back at the end, the program's goes, as with an alternate screen: the end line
// and the shell start on a blank screen.
void GiveTerminalBack(TtyTerminal& tty, TtyEnd end = TtyEnd::kStop) {
  std::string clear = end == TtyEnd::kEnd && !tty.alternateScreen ? tty.capabilities.clearScreen : "";
  WriteAll(tty.out, BottomLeft(tty) + tty.endText + clear);
  if (tty.haveModes) tcsetattr(tty.out, TCSADRAIN, &tty.shellModes);
}

// After a stop from outside (SIGSTOP, then fg) the shell has put its own modes back, and
// whatever it printed is on the screen.
void ResumeTerminal(TtyTerminal& tty, const Screen& screen) {
  if (tty.haveModes) tcsetattr(tty.out, TCSADRAIN, &tty.rawModes);
  WriteAll(tty.out, tty.startText);
  ReadSize(tty);
  tty.frame.valid = false;
  TtyPresent(tty, screen);
}

// Stops as `signal` asks, with the terminal given back, as a full-screen program does on
// Ctrl-Z; goes on once continued in the foreground. Continued in the background (bg), it
// touches neither the terminal nor its input and stops again as a job that wants the terminal;
// a job that cannot stop (its group orphaned) waits for a signal instead.
void StopOutside(TtyTerminal& tty, int signal) {
  if (!tty.givenBack) GiveTerminalBack(tty);
  tty.givenBack = true;
  StopWithDefaultAction(signal);
  while (!InForeground(tty) && !ReceivedStopSignal()) {
    StopWithDefaultAction(SIGTTOU);
    if (InForeground(tty) || ReceivedStopSignal()) break;
    struct timespec second {1, 0};
    ppoll(nullptr, 0, &second, &tty.waitMask);
  }
  if (ReceivedStopSignal()) return;
  tty.givenBack = false;
  TakeContinued();
}

// A stop signal ends the wait; a suspend signal stops with the terminal given back; a continue
// (after it, or after a SIGSTOP) gives the terminal back its modes and the screen; a resize
// redraws.
void CheckSignals(TtyTerminal& tty, const Screen& screen) {
  if (int signal = ReceivedStopSignal()) throw ProgramEnd::Signalled(signal);
  bool resume = false;
  if (int signal = TakeSuspendSignal()) {
    StopOutside(tty, signal);
    if (int stop = ReceivedStopSignal()) throw ProgramEnd::Signalled(stop);
    resume = true;
  }
  if (TakeContinued()) {
    // Continued in the background after a SIGSTOP: the terminal is the shell's now.
    if (!InForeground(tty)) {
      StopOutside(tty, SIGTTOU);
      if (int stop = ReceivedStopSignal()) throw ProgramEnd::Signalled(stop);
    }
    resume = true;
  }
  if (resume) ResumeTerminal(tty, screen);
  FollowResize(tty, screen);
}

long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// How long the decoder's pending bytes may still wait for more; -1 when nothing is pending.
long PendingLeft(const TtyTerminal& tty) {
  int delay = 0;
  switch (PendingInput(tty.decoder)) {
    case InputWait::kNone:
      return -1;
    case InputWait::kEscape:
      delay = kEscapeDelayMilliseconds;
      break;
    case InputWait::kCharacter:
      delay = kSplitCharacterMilliseconds;
      break;
    case InputWait::kPaste:
      delay = kLostPasteEndMilliseconds;
      break;
  }
  return std::max(0L, delay - MillisecondsSince(tty.lastInput));
}

void Finish(TtyTerminal& tty) {
  std::vector<Key> keys;
  FinishInput(tty.decoder, tty.keyTable, keys);
  tty.keys.insert(tty.keys.end(), keys.begin(), keys.end());
}

// Reads what is waiting in one read and decodes it. The end of the input is only a read that
// finds the end, or a terminal that has gone.
void ReadInput(TtyTerminal& tty) {
  char buffer[kReadSize];
  ssize_t count = read(tty.in, buffer, sizeof buffer);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (count <= 0) {
    tty.inputEnded = true;
    Finish(tty);
    return;
  }
  std::vector<Key> keys;
  DecodeInput(tty.decoder, tty.keyTable, std::string_view(buffer, static_cast<size_t>(count)), keys);
  tty.keys.insert(tty.keys.end(), keys.begin(), keys.end());
  tty.lastInput = Clock::now();
}

// One sleep until input, a signal or `milliseconds` (< 0: no limit); reads the input.
void WaitOnce(TtyTerminal& tty, long milliseconds) {
  struct pollfd input {tty.in, POLLIN, 0};
  struct timespec timeout {};
  if (milliseconds >= 0) {
    timeout.tv_sec = milliseconds / 1000;
    timeout.tv_nsec = (milliseconds % 1000) * 1000000;
  }
  int ready = ppoll(&input, 1, milliseconds < 0 ? nullptr : &timeout, &tty.waitMask);
  if (ready < 0) {
    if (errno != EINTR) tty.inputEnded = true;
    return;
  }
  if (ready == 0) return;
  if (input.revents & POLLIN) {
    ReadInput(tty);
  } else {
    tty.inputEnded = true;  // POLLHUP, POLLERR or POLLNVAL alone
  }
}

// Takes what input is there already, without waiting.
void TakeWaitingInput(TtyTerminal& tty) {
  struct pollfd input {tty.in, POLLIN, 0};
  if (poll(&input, 1, 0) == 1) {
    if (input.revents & POLLIN) {
      ReadInput(tty);
    } else {
      tty.inputEnded = true;
    }
  }
}

// Reads on while a bracketed paste is open, and drops it, until its end, a pause, or the
// bounds: what is already waiting is read too, for a paste may start there.
void DrainOpenPaste(TtyTerminal& tty) {
  Clock::time_point start = Clock::now();
  size_t drained = 0;
  std::vector<Key> dropped;
  char buffer[kReadSize];
  while (drained < kPasteDrainBytes) {
    long left = kPasteDrainMilliseconds - MillisecondsSince(start);
    if (left <= 0) break;
    struct pollfd input {tty.in, POLLIN, 0};
    if (poll(&input, 1, tty.decoder.inPaste ? static_cast<int>(left) : 0) != 1 ||
        !(input.revents & POLLIN)) {
      break;
    }
    ssize_t count = read(tty.in, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) break;
    DecodeInput(tty.decoder, tty.keyTable, std::string_view(buffer, static_cast<size_t>(count)), dropped);
    dropped.clear();
    drained += static_cast<size_t>(count);
  }
}

}  // namespace

TtyOwner StartTty(Palette palette) {
  if (!isatty(STDOUT_FILENO)) throw ProgramEnd::Failure("the screen is not a terminal");
  ProbeInFlight probe;
  StartGuard guard{new TtyTerminal};
  TtyTerminal* tty = guard.tty;
  int error = 0;
  if (setupterm(nullptr, tty->out, &error) != 0) {
    throw ProgramEnd::Failure("cannot use the terminal type " + TermName());
  }
  // A full-screen program cannot work where the cursor cannot be placed (TERM=dumb and the like).
  if (Capability("cup").empty()) {
    throw ProgramEnd::Failure("the terminal type " + TermName() +
                              " cannot place the cursor; keyform needs a full-screen terminal");
  }
  tty->capabilities = LoadCapabilities(palette);
  tty->keyTable = LoadKeyTable();
  tty->bellText = Capability("bel");
  if (tty->bellText.empty()) tty->bellText = "\a";
  // keyform writes UTF-8 whatever the locale says: many UTF-8 terminals run programs under
  // LANG=C, and a UTF-8 locale says nothing of a terminal reached from a Latin-1 one. Only a
  // terminal that shows the bytes as other characters is refused.
  std::string answer = probe.Finish();
  if (!AnswerShowsUtf8(answer)) throw ProgramEnd::Failure(kNotUtf8Report);
  ModeSwitch altModes = SwitchModes(answer, kAltModes);
  tty->alternateScreen = !Capability("smcup").empty();
  tty->startText = Capability("smcup") + Capability("civis") + Capability("smkx") + kModesOn + altModes.on;
  std::string reset = tty->capabilities.resetAttributes.empty() ? "\033[m" : tty->capabilities.resetAttributes;
  tty->endText = reset + altModes.off + kModesOff + Capability("cnorm") + Capability("rmkx") + Capability("rmcup");
  // Keys typed while the probe waited are the first keys.
  std::vector<Key> typed;
  DecodeInput(tty->decoder, tty->keyTable, KeysAround(answer), typed);
  tty->keys.insert(tty->keys.end(), typed.begin(), typed.end());
  tty->lastInput = Clock::now();
  ReadSize(*tty);
  BlockHandledSignals(*tty);
  guard.handlers = true;
  tty->haveModes = tcgetattr(tty->out, &tty->shellModes) == 0;
  if (tty->haveModes) {
    // Taken before the terminal's modes change, so that a fault can put back the shell's.
    ArmFaultRestore(tty->out, tty->shellModes, BottomLeft(*tty) + tty->endText);
    tty->rawModes = RawModes(tty->shellModes);
    tcsetattr(tty->out, TCSADRAIN, &tty->rawModes);
  }
  WriteAll(tty->out, altModes.save + tty->startText);
  guard.tty = nullptr;
  return TtyOwner(tty);
}

void TtyStop::operator()(TtyTerminal* tty) const {
  DisarmFaultRestore();
  // Ended while a job in the background: the terminal, and what is typed there, are the shell's.
  if (!tty->givenBack) {
    // Nothing typed or pasted for keyform may reach the shell after it, not even the rest of a
    // paste still arriving; read in raw modes, so that none of it is echoed.
    DrainOpenPaste(*tty);
    GiveTerminalBack(*tty, TtyEnd::kEnd);
    tcflush(tty->in, TCIFLUSH);
  }
  UnblockHandledSignals(*tty);
  if (cur_term) del_curterm(cur_term);
  delete tty;
}

std::optional<KeyTable> KeyTableOfTerminal(const std::string& term) {
  TERMINAL* previous = cur_term;
  int error = 0;
  if (setupterm(term.c_str(), STDOUT_FILENO, &error) != 0) {
    set_curterm(previous);
    return std::nullopt;
  }
  KeyTable table = LoadKeyTable();
  del_curterm(set_curterm(previous));
  return table;
}

void TtyPresent(TtyTerminal& tty, const Screen& screen) {
  std::string bytes = RenderScreen(tty.frame, tty.capabilities, screen, tty.lines, tty.columns);
  if (!bytes.empty()) WriteAll(tty.out, bytes);
}

bool TtyKeyWaiting(const TtyTerminal& tty) { return !tty.keys.empty() || tty.inputEnded; }

bool TtyFocusOut(const TtyTerminal& tty) { return tty.decoder.focusOut; }

TtyKeyWait TtyWaitKey(TtyTerminal& tty, const Screen& screen, long limitMilliseconds) {
  // The caller chose its wait by the focus as it was: a change ends the wait.
  bool focusOut = tty.decoder.focusOut;
  CheckSignals(tty, screen);
  if (tty.keys.empty() && !tty.inputEnded) TakeWaitingInput(tty);
  Clock::time_point start = Clock::now();
  if (tty.keys.empty()) TtyPresent(tty, screen);
  for (;;) {
    // While the "make the terminal bigger" notice is up the user sees no field or skeleton, so
    // keys are refused with the bell instead of acting blind. A resize back comes first.
    if (!tty.keys.empty() && tty.frame.notice) FollowResize(tty, screen);
    while (!tty.keys.empty() && tty.frame.notice) {
      tty.keys.pop_front();
      TtyBell(tty);
    }
    if (!tty.keys.empty()) {
      Key key = tty.keys.front();
      tty.keys.pop_front();
      return {key, MillisecondsSince(start)};
    }
    if (tty.inputEnded) throw ProgramEnd::EndOfInput();
    CheckSignals(tty, screen);
    long elapsed = MillisecondsSince(start);
    if (tty.decoder.focusOut != focusOut) return {std::nullopt, elapsed, true};
    long left = limitMilliseconds < 0 ? -1 : std::max(0L, limitMilliseconds - elapsed);
    long pending = PendingLeft(tty);
    if (pending == 0) {
      Finish(tty);
      continue;
    }
    if (left == 0) return {std::nullopt, elapsed};
    long sleep = left < 0 ? pending : pending < 0 ? left : std::min(left, pending);
    WaitOnce(tty, sleep);
  }
}

void TtyBell(TtyTerminal& tty) { WriteAll(tty.out, tty.bellText); }

void TtyPause(TtyTerminal& tty, const Screen& screen, int milliseconds) {
  TtyPresent(tty, screen);
  Clock::time_point start = Clock::now();
  for (long left = milliseconds; left > 0; left = milliseconds - MillisecondsSince(start)) {
    CheckSignals(tty, screen);
    struct timespec timeout {left / 1000, (left % 1000) * 1000000};
    ppoll(nullptr, 0, &timeout, &tty.waitMask);
  }
  CheckSignals(tty, screen);
}

}  // namespace keyform
