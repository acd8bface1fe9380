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

// The first screen waits this long for the UTF-8 check's answer; a terminal that has not
// answered by then is taken as UTF-8.
constexpr int kProbePatienceMilliseconds = 200;
// Answers that come later (a slow link) are still answers, up to this long after the questions;
// an end reads those still due first, so that none reaches the shell, waiting at most until
// the second time.
constexpr int kAnswerPatienceMilliseconds = 10000;
constexpr int kAnswerDrainMilliseconds = 2000;
constexpr const char* kNotUtf8Report =
    "the terminal is not in UTF-8 mode (one UTF-8 character took two cells), so the screens "
    "would be garbled; start the terminal in UTF-8 (under a UTF-8 locale: LANG=C.UTF-8 xterm; "
    "or xterm -u8 -xrm 'XTerm*locale: false') and keyform in it again";

// The modes keyform changes, each left at the end as the terminal had it: cursor keys and
// keypad (smkx), cursor blink (cnorm resets it in xterm); a paste bracketed so that it is typed
// text; focus reports, so that the blink sleeps while nobody looks; Alt keys as sequences
// (xterm's metaSendsEscape and altSendsEscape). Terminals that don't know them ignore them.
constexpr AskedMode kAskedModes[] = {
    {1, ModeUse::kCapability},    {66, ModeUse::kCapability}, {12, ModeUse::kCapability},
    {2004, ModeUse::kOn},         {1004, ModeUse::kOn},       {1036, ModeUse::kOnKept},
    {1039, ModeUse::kOnKept},
};

using Clock = std::chrono::steady_clock;

}  // namespace

struct TtyTerminal {
  int in = STDIN_FILENO;
  int out = STDOUT_FILENO;
  struct termios shellModes {};
  bool haveModes = false;
  TtyCapabilities capabilities;
  std::string startText;   ///< the program's modes: after a continue
  std::string endStrings;  ///< the terminal's strings that end keyform's use of it, but rmcup
  std::string leaveScreen; ///< rmcup: the shell's screen back, where the terminal has two
  std::vector<int> savedModes;  ///< the modes saved with XTSAVE at the start
  Clock::time_point questionsAsked;  ///< when the questions went out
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

std::string TermName() {
  const char* term = std::getenv("TERM");
  return term ? term : "(TERM unset)";
}

// Why the terminal's type gives no description, and what to do about it.
std::string UnknownTermReport() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    return "TERM is not set: set it to your terminal's type, e.g. TERM=xterm-256color";
  }
  return "no terminfo entry for TERM=" + std::string(term) +
         ": set TERM to your terminal's type, or install its entry (the package ncurses-term "
         "holds most)";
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

std::string CursorTo(const TtyTerminal& tty, int line, int column) {
  return tiparm(tty.capabilities.cursorAddress.c_str(), line, column);
}

// What gives the terminal back, from the answers as they stand: keyform's screen cleared before
// the shell's comes back, so that a terminal without a second screen (mosh) is left clean too,
// and every mode as the terminal had it.
std::string EndText(const TtyTerminal& tty) {
  return CursorTo(tty, tty.lines - 1, 0) + tty.endStrings +
         ModesForEnd(tty.decoder.answers, kAskedModes, tty.savedModes) + tty.leaveScreen;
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

// The fault path gives the terminal back from a text written in advance: written again once
// the answers have changed what it holds.
void ArmFaultPath(const TtyTerminal& tty) {
  if (tty.haveModes) ArmFaultRestore(tty.out, tty.shellModes, EndText(tty));
}

// The shell's modes, screen and cursor, as at the end of the run.
void GiveTerminalBack(TtyTerminal& tty) {
  WriteAll(tty.out, EndText(tty));
  if (tty.haveModes) tcsetattr(tty.out, TCSADRAIN, &tty.shellModes);
}

// After a stop from outside (SIGSTOP, then fg) the shell has put its own modes back, and
// whatever it printed is on the screen.
void ResumeTerminal(TtyTerminal& tty, const Screen& screen) {
  if (tty.haveModes) tcsetattr(tty.out, TCSADRAIN, &tty.rawModes);
  WriteAll(tty.out, tty.startText);
  ArmFaultPath(tty);
  ReadSize(tty);
  tty.frame.valid = false;
  TtyPresent(tty, screen);
}

// Stops as `signal` asks, with the terminal given back, as a full-screen program does on
// Ctrl-Z; goes on once continued in the foreground. Continued in the background (bg), it
// touches neither the terminal nor its input and stops again as a job that wants the terminal;
// a job that cannot stop (its group orphaned) waits for a signal instead.
void StopOutside(TtyTerminal& tty, int signal) {
  // A fault while the terminal is the shell's must leave it alone.
  if (!tty.givenBack) {
    DisarmFaultRestore();
    GiveTerminalBack(tty);
  }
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
  bool answersDue = tty.decoder.answersDue;
  if (answersDue && MillisecondsSince(tty.questionsAsked) >= kAnswerPatienceMilliseconds) {
    tty.decoder.answersDue = false;
  }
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
  if (answersDue && !tty.decoder.answersDue) ArmFaultPath(tty);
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

// Reads on while a bracketed paste is open or the terminal still owes answers, and drops the
// keys, until the paste's end and the last answer, or the bounds: what is already waiting is
// read too, for a paste may start there. Late mode answers still count for the end.
void DrainInput(TtyTerminal& tty) {
  Clock::time_point start = Clock::now();
  size_t drained = 0;
  std::vector<Key> dropped;
  char buffer[kReadSize];
  while (drained < kPasteDrainBytes) {
    long left = kPasteDrainMilliseconds - MillisecondsSince(start);
    if (left <= 0) break;
    long wait = tty.decoder.inPaste ? left : 0;
    long answersLeft = kAnswerDrainMilliseconds - MillisecondsSince(tty.questionsAsked);
    if (tty.decoder.answersDue && answersLeft > 0) wait = std::max(wait, std::min(left, answersLeft));
    struct pollfd input {tty.in, POLLIN, 0};
    if (poll(&input, 1, static_cast<int>(wait)) != 1 || !(input.revents & POLLIN)) break;
    ssize_t count = read(tty.in, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) break;
    DecodeInput(tty.decoder, tty.keyTable, std::string_view(buffer, static_cast<size_t>(count)), dropped);
    dropped.clear();
    drained += static_cast<size_t>(count);
  }
}

// Gives back what a start-up that fails half-way has taken: the terminal, the description, the
// signal handlers and the record. Released once the start-up is complete.
struct StartGuard {
  TtyTerminal* tty;
  bool handlers = false;
  bool taken = false;  ///< the terminal's modes are keyform's and its questions are out
  explicit StartGuard(TtyTerminal* started) : tty(started) {}
  StartGuard(const StartGuard&) = delete;
  StartGuard& operator=(const StartGuard&) = delete;
  ~StartGuard() {
    if (!tty) return;
    if (taken) {
      DisarmFaultRestore();
      DrainInput(*tty);
      GiveTerminalBack(*tty);
    }
    if (handlers) UnblockHandledSignals(*tty);
    if (cur_term) del_curterm(cur_term);
    delete tty;
  }
};

// Started in the background (keyform &), keyform stops as a job that wants the terminal, as vim
// and less do, so that the shell says so and `fg` brings it; until then nothing is written,
// set or read. A stop signal meanwhile ends the start.
void WaitForForeground(TtyTerminal& tty) {
  while (!InForeground(tty)) {
    TakeContinued();
    StopWithDefaultAction(SIGTTOU);
    // Signals sent while it was stopped (kill %1 sends SIGTERM, then SIGCONT) come in here.
    struct timespec now {0, 0};
    ppoll(nullptr, 0, &now, &tty.waitMask);
    if (int stop = ReceivedStopSignal()) throw ProgramEnd::Signalled(stop);
    TakeSuspendSignal();
    if (!TakeContinued()) {
      throw ProgramEnd::Failure(
          "keyform is in the background of its terminal and cannot stop to wait for it "
          "(no shell is there to bring it back); start it in the foreground");
    }
  }
}

// The UTF-8 check's two reports, which a terminal sends after its mode reports, for at most
// the probe's patience; keys typed meanwhile are kept.
void AwaitCursorReports(TtyTerminal& tty) {
  Clock::time_point start = Clock::now();
  while (tty.decoder.answersDue && CursorReports(tty.decoder.answers).size() < 2 && !tty.inputEnded) {
    long left = kProbePatienceMilliseconds - MillisecondsSince(start);
    if (left <= 0) return;
    struct pollfd input {tty.in, POLLIN, 0};
    if (poll(&input, 1, static_cast<int>(left)) <= 0) return;
    if (!(input.revents & POLLIN)) return;
    ReadInput(tty);
  }
}

}  // namespace

TtyOwner StartTty(Palette palette) {
  if (!isatty(STDOUT_FILENO)) throw ProgramEnd::Failure("the screen is not a terminal");
  StartGuard guard{new TtyTerminal};
  TtyTerminal* tty = guard.tty;
  int error = 0;
  if (setupterm(nullptr, tty->out, &error) != 0) throw ProgramEnd::Failure(UnknownTermReport());
  // A full-screen program cannot work where the cursor cannot be placed (TERM=dumb and the
  // like); such a terminal is asked nothing.
  if (Capability("cup").empty()) {
    throw ProgramEnd::Failure("the terminal type " + TermName() +
                              " cannot place the cursor; keyform needs a full-screen terminal");
  }
  BlockHandledSignals(*tty);
  guard.handlers = true;
  WaitForForeground(*tty);
  ReadSize(*tty);

  tty->haveModes = tcgetattr(tty->out, &tty->shellModes) == 0;
  if (tty->haveModes) {
    tty->rawModes = RawModes(tty->shellModes);
    tcsetattr(tty->out, TCSADRAIN, &tty->rawModes);
  }
  // The questions go to keyform's own screen, which the first screen covers, so that a terminal
  // that prints what it does not understand leaves nothing on the shell's. keyform writes UTF-8
  // whatever the locale says: many UTF-8 terminals run programs under LANG=C, and a UTF-8
  // locale says nothing of a terminal reached from a Latin-1 one; only a terminal that shows
  // the bytes as other characters is refused.
  std::string screen = Capability("smcup") + Capability("civis");
  bool ask = isatty(tty->in) == 1;
  std::string home = tiparm(Capability("cup").c_str(), 0, 0);
  WriteAll(tty->out, screen + home + (ask ? TerminalQuestions(kAskedModes) : ""));
  guard.taken = true;
  tty->decoder.answersDue = ask;
  tty->questionsAsked = Clock::now();
  // The rest of the description is read while the terminal answers.
  tty->capabilities = LoadCapabilities(palette);
  tty->keyTable = LoadKeyTable();
  tty->bellText = Capability("bel");
  if (tty->bellText.empty()) tty->bellText = "\a";
  std::string reset = tty->capabilities.resetAttributes.empty() ? "\033[m" : tty->capabilities.resetAttributes;
  tty->endStrings = reset + tty->capabilities.clearScreen + Capability("cnorm") + Capability("rmkx");
  tty->leaveScreen = Capability("rmcup");
  tty->lastInput = Clock::now();
  ArmFaultPath(*tty);
  AwaitCursorReports(*tty);
  if (!AnswerShowsUtf8(tty->decoder.answers)) throw ProgramEnd::Failure(kNotUtf8Report);

  // The modes nobody has reported by now are saved before anything changes them; answers that
  // come later still decide how the end leaves them.
  ModesAtStart modes = ModesForStart(tty->decoder.answers, kAskedModes);
  tty->savedModes = modes.saved;
  tty->startText = screen + Capability("smkx") + modes.on;
  WriteAll(tty->out, modes.save + Capability("smkx") + modes.on);
  ArmFaultPath(*tty);
  guard.tty = nullptr;
  return TtyOwner(tty);
}

void TtyStop::operator()(TtyTerminal* tty) const {
  DisarmFaultRestore();
  // Ended while a job in the background: the terminal, and what is typed there, are the shell's.
  if (!tty->givenBack) {
    // Nothing typed or pasted for keyform may reach the shell after it, not even the rest of a
    // paste or an answer still arriving; read in raw modes, so that none of it is echoed.
    DrainInput(*tty);
    GiveTerminalBack(*tty);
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
    // Input is read as it comes, so that the terminal's answers are told from keys by when
    // they came; the keys wait for the next reader.
    struct pollfd input {tty.in, POLLIN, 0};
    bool watch = !tty.inputEnded;
    if (ppoll(watch ? &input : nullptr, watch ? 1 : 0, &timeout, &tty.waitMask) == 1) {
      if (input.revents & POLLIN) {
        ReadInput(tty);
      } else {
        tty.inputEnded = true;
      }
    }
  }
  CheckSignals(tty, screen);
}

}  // namespace keyform
