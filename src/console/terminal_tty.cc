#include "console/terminal_tty.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <errno.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "console/cp437.h"
#include "console/key_decoder.h"
#include "console/terminal_key_map.h"
#include "console/program_end.h"

namespace {

// The program's one global: the number of the stop signal that came (SIGHUP, SIGTERM, SIGINT),
// or 0. The handler does nothing else; the waiting loops look at it.
volatile sig_atomic_t gStopSignal = 0;

void RecordStopSignal(int signal) { gStopSignal = signal; }

// What a fatal-signal handler needs to give the terminal back. A handler cannot be handed
// data, so this is written once at start-up (and disarmed at the end), and only read there.
struct FatalRestore {
  volatile sig_atomic_t armed = 0;
  int fd = -1;
  struct termios shellModes {};
  char resetText[256] = {};
  size_t resetLength = 0;
};
FatalRestore gFatalRestore;

void RestoreAfterFatalSignal(int signal) {
  if (gFatalRestore.armed) {
    tcsetattr(gFatalRestore.fd, TCSANOW, &gFatalRestore.shellModes);
    ssize_t ignored = write(gFatalRestore.fd, gFatalRestore.resetText, gFatalRestore.resetLength);
    (void)ignored;
  }
  ::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

namespace keyform {

namespace {

constexpr int kStopSignals[] = {SIGHUP, SIGTERM, SIGINT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = std::size(kStopSignals) + std::size(kFatalSignals);

// A wait is cut into slices so a stop signal that lands just before poll() is seen soon.
constexpr int kWaitSliceMilliseconds = 100;
constexpr int kPauseSliceMilliseconds = 20;
constexpr int kEscapeDelayMilliseconds = 25;

// PC colour number (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 white) to
// curses colour: blue and red, cyan and brown swap places.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

}  // namespace

struct TtyTerminal {
  SCREEN* screen = nullptr;
  KeyCodeMap keyMap;
  KeyDecoder decoder;
  int emptyReads = 0;  ///< reads that found nothing although poll() said input was there
  // Colours.
  bool colours = false;
  bool brightColours = false;             ///< COLORS >= 16: colours 8-15 exist
  std::array<short, 16 * 16> pairs{};     ///< curses foreground * 16 + background -> pair, or -1
  // The frame on the terminal.
  Screen shown;
  bool shownValid = false;  ///< false: the next present redraws everything
  int shownLines = 0, shownColumns = 0;
  bool noticeShown = false;
  struct sigaction previousActions[kSignalCount] = {};
};

namespace {

// ---- Start-up -------------------------------------------------------------------------------

void UseUtf8Locale() {
  std::setlocale(LC_ALL, "");
  // Only the character set follows the user; numbers are read and written the same everywhere.
  std::setlocale(LC_NUMERIC, "C");
  const char* codeset = nl_langinfo(CODESET);
  if (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0) return;
  // In a non-UTF-8 locale ncursesw shows CP437's glyphs as blanks and drops typed non-ASCII keys.
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
}

void InstallSignalHandlers(TtyTerminal& tty) {
  int index = 0;
  for (int signal : kStopSignals) {
    struct sigaction action {};
    action.sa_handler = RecordStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &tty.previousActions[index++]);
  }
  for (int signal : kFatalSignals) {
    struct sigaction action {};
    action.sa_handler = RestoreAfterFatalSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &tty.previousActions[index++]);
  }
}

void RestoreSignalHandlers(TtyTerminal& tty) {
  int index = 0;
  for (int signal : kStopSignals) sigaction(signal, &tty.previousActions[index++], nullptr);
  for (int signal : kFatalSignals) sigaction(signal, &tty.previousActions[index++], nullptr);
}

void AppendCapability(const char* name) {
  const char* text = tigetstr(name);
  if (!text || text == reinterpret_cast<const char*>(-1)) return;
  size_t length = std::strlen(text);
  if (gFatalRestore.resetLength + length > sizeof gFatalRestore.resetText) return;
  std::memcpy(gFatalRestore.resetText + gFatalRestore.resetLength, text, length);
  gFatalRestore.resetLength += length;
}

// Taken before curses changes anything, so a crash can put back the shell's modes.
void PrepareFatalRestore(int fd, const struct termios& shellModes) {
  gFatalRestore.fd = fd;
  gFatalRestore.shellModes = shellModes;
  gFatalRestore.resetLength = 0;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) AppendCapability(name);
  gFatalRestore.armed = 1;
}

short CursesForeground(const TtyTerminal& tty, int pcColour) {
  short colour = kCursesColour[pcColour & 7];
  return (pcColour >= 8 && tty.brightColours) ? colour + 8 : colour;
}

short CursesBorder(const TtyTerminal& tty, int pcColour) { return CursesForeground(tty, pcColour); }

int PairIndex(int foreground, int background) { return foreground * 16 + background; }

// Pairs for every foreground on every background, then for the border colours behind blanks.
// When the terminal has too few pairs, the combinations left over are drawn without colour.
void AllocateColourPairs(TtyTerminal& tty) {
  tty.pairs.fill(-1);
  if (!has_colors() || start_color() == ERR) return;
  tty.colours = true;
  tty.brightColours = COLORS >= 16;
  int limit = std::min(COLOR_PAIRS, 32767);
  int next = 1;
  // With the terminal's own default colours as pair 0, curses ends each update with a short
  // reset; a terminal with too few pairs for every combination needs pair 0 for white on black.
  int combinations = tty.brightColours ? 16 * 8 + 8 : 8 * 8;
  if (limit <= combinations || use_default_colors() != OK) {
    if (assume_default_colors(COLOR_WHITE, COLOR_BLACK) == OK) {
      tty.pairs[PairIndex(COLOR_WHITE, COLOR_BLACK)] = 0;
    }
  }
  auto need = [&](short foreground, short background) {
    short& pair = tty.pairs[PairIndex(foreground, background)];
    if (pair >= 0 || next >= limit) return;
    if (init_pair(static_cast<short>(next), foreground, background) == OK) {
      pair = static_cast<short>(next++);
    }
  };
  for (int foreground = 0; foreground < 16; ++foreground) {
    for (int background = 0; background < 8; ++background) {
      need(CursesForeground(tty, foreground), kCursesColour[background]);
    }
  }
  for (int border = 0; border < 16; ++border) need(COLOR_BLACK, CursesBorder(tty, border));
}

// ---- Drawing --------------------------------------------------------------------------------

struct Look {
  attr_t attributes = A_NORMAL;
  short pair = 0;
};

// Without a colour pair: bright as bold, a coloured background as reverse video.
Look CellLook(const TtyTerminal& tty, uint8_t attribute) {
  int foreground = AttributeForeground(attribute);
  int background = AttributeBackground(attribute);
  Look look;
  if (AttributeBlinks(attribute)) look.attributes |= A_BLINK;
  short pair = -1;
  if (tty.colours) {
    pair = tty.pairs[PairIndex(CursesForeground(tty, foreground), kCursesColour[background])];
  }
  if (foreground >= 8 && (!tty.brightColours || pair < 0)) look.attributes |= A_BOLD;
  if (pair >= 0) {
    look.pair = pair;
  } else if (background != 0) {
    look.attributes |= A_REVERSE;
  }
  return look;
}

Look BorderLook(const TtyTerminal& tty, int border) {
  Look look;
  if (!tty.colours) return look;
  short pair = tty.pairs[PairIndex(COLOR_BLACK, CursesBorder(tty, border))];
  if (pair >= 0) look.pair = pair;
  return look;
}

void DrawGlyph(int line, int column, char32_t glyph, Look look) {
  wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
  cchar_t cell;
  setcchar(&cell, text, look.attributes, look.pair, nullptr);
  // Fails in the terminal's last cell (the cursor cannot move on), but the cell is drawn.
  mvwadd_wch(stdscr, line, column, &cell);
}

struct Placement {
  bool fits = false;
  int top = 0, left = 0;
};

Placement PlaceScreen() {
  Placement placement;
  placement.fits = LINES >= kScreenRows && COLS >= kScreenColumns;
  placement.top = std::max(0, (LINES - kScreenRows) / 2);
  placement.left = std::max(0, (COLS - kScreenColumns) / 2);
  return placement;
}

void DrawBorder(const TtyTerminal& tty, const Placement& placement, int border) {
  Look look = BorderLook(tty, border);
  for (int line = 0; line < LINES; ++line) {
    bool inside = line >= placement.top && line < placement.top + kScreenRows;
    for (int column = 0; column < COLS; ++column) {
      if (inside && column >= placement.left && column < placement.left + kScreenColumns) {
        column = placement.left + kScreenColumns - 1;
        continue;
      }
      DrawGlyph(line, column, U' ', look);
    }
  }
}

// The longest notice that fits the width.
void DrawNotice() {
  werase(stdscr);
  std::string size = std::to_string(COLS) + " by " + std::to_string(LINES);
  const std::string notices[] = {
      "Please make the terminal at least 80 by 25 (it is " + size + ").",
      "Please make the terminal 80 by 25.",
      "Need 80 by 25",
  };
  const std::string* notice = &notices[0];
  while (notice != &notices[2] && static_cast<int>(notice->size()) > COLS) ++notice;
  mvwaddnstr(stdscr, 0, 0, notice->c_str(), COLS);
}

void DrawScreen(TtyTerminal& tty, const Screen& screen) {
  Placement placement = PlaceScreen();
  bool resized = LINES != tty.shownLines || COLS != tty.shownColumns;
  tty.shownLines = LINES;
  tty.shownColumns = COLS;
  if (!placement.fits) {
    if (!tty.noticeShown || resized) DrawNotice();
    tty.noticeShown = true;
    tty.shownValid = false;
    return;
  }
  bool everything = !tty.shownValid || resized || tty.noticeShown;
  if (everything) werase(stdscr);
  if (everything || screen.border != tty.shown.border) DrawBorder(tty, placement, screen.border);
  for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
    const Cell& cell = screen.cells[i];
    if (!everything && cell == tty.shown.cells[i]) continue;
    DrawGlyph(placement.top + i / kScreenColumns, placement.left + i % kScreenColumns,
              Cp437ToUnicode(cell.code), CellLook(tty, cell.attribute));
  }
  tty.shown = screen;
  tty.shownValid = true;
  tty.noticeShown = false;
}

void ForgetFrame(TtyTerminal& tty) {
  tty.shownValid = false;
  clearok(curscr, TRUE);  // what the terminal shows after a resize is anyone's guess
}

// ---- Waiting --------------------------------------------------------------------------------

void CheckStopSignal() {
  if (int signal = gStopSignal) throw ProgramEnd::EndOfInput(128 + signal);
}

[[noreturn]] void InputEnded() { throw ProgramEnd::EndOfInput(); }

// The terminal's size as the kernel has it, for waits that read no keys (and so see no
// KEY_RESIZE).
void FollowResize(TtyTerminal& tty, const Screen& screen) {
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  if (size.ws_row == LINES && size.ws_col == COLS) return;
  resize_term(size.ws_row, size.ws_col);
  ForgetFrame(tty);
  TtyPresent(tty, screen);
}

// Reads what is already there without waiting: a key, or nothing. `inputSignalled`: poll()
// said stdin was readable, so finding nothing twice running means it is at its end.
std::optional<Key> ReadWaitingKey(TtyTerminal& tty, const Screen& screen, bool inputSignalled) {
  wtimeout(stdscr, 0);
  for (;;) {
    wint_t value = 0;
    errno = 0;
    int result = wget_wch(stdscr, &value);
    if (result == ERR) {
      int error = errno;
      if (inputSignalled && error != EAGAIN && error != EINTR) {
        if (error != 0 || ++tty.emptyReads >= 2) InputEnded();
      }
      return FinishKeyEvents(tty.decoder);
    }
    inputSignalled = false;
    tty.emptyReads = 0;
    if (result == KEY_CODE_YES && value == KEY_RESIZE) {
      ForgetFrame(tty);
      TtyPresent(tty, screen);
      continue;
    }
    TermEvent event{result == KEY_CODE_YES, static_cast<int>(value)};
    if (std::optional<Key> key = DecodeKeyEvent(tty.decoder, tty.keyMap, event)) return key;
    // The middle of an escape sequence: the rest is read at once, or the sequence ends here.
  }
}

// Waits up to `milliseconds` for stdin; true when it is readable. A hang-up ends the input.
bool WaitForInput(int milliseconds) {
  struct pollfd input {STDIN_FILENO, POLLIN, 0};
  int ready = poll(&input, 1, milliseconds);
  if (ready < 0) {
    if (errno == EINTR) return false;
    InputEnded();
  }
  if (ready == 0) return false;
  if ((input.revents & POLLIN) == 0) InputEnded();  // POLLHUP, POLLERR or POLLNVAL alone
  return true;
}

std::string TermName() {
  const char* term = std::getenv("TERM");
  return term ? term : "(TERM unset)";
}

// Gives back what a start-up that fails half-way has taken: curses' screen, if it came that far,
// the signal handlers and the record. Released once the start-up is complete.
struct StartGuard {
  TtyTerminal* tty;
  explicit StartGuard(TtyTerminal* started) : tty(started) {}
  StartGuard(const StartGuard&) = delete;
  StartGuard& operator=(const StartGuard&) = delete;
  ~StartGuard() {
    if (!tty) return;
    if (tty->screen) {
      endwin();
      delscreen(tty->screen);
    }
    RestoreSignalHandlers(*tty);
    delete tty;
  }
};

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

}  // namespace

TtyTerminal* StartTty() {
  if (!isatty(STDOUT_FILENO)) throw ProgramEnd::Failure("the screen is not a terminal");
  UseUtf8Locale();
  struct termios shellModes {};
  bool haveModes = tcgetattr(STDOUT_FILENO, &shellModes) == 0;
  gStopSignal = 0;
  StartGuard guard{new TtyTerminal};
  TtyTerminal* tty = guard.tty;
  // Before curses starts, so that it leaves these signals to us.
  InstallSignalHandlers(*tty);
  tty->screen = newterm(nullptr, stdout, stdin);
  if (!tty->screen) throw ProgramEnd::Failure("cannot use the terminal type " + TermName());
  set_term(tty->screen);
  // A full-screen program cannot work where the cursor cannot be placed (TERM=dumb and the like).
  char* cursorAddress = tigetstr(const_cast<char*>("cup"));
  if (cursorAddress == nullptr || cursorAddress == reinterpret_cast<char*>(-1)) {
    throw ProgramEnd::Failure("the terminal type " + TermName() +
                              " cannot place the cursor; keyform needs a full-screen terminal");
  }
  if (haveModes) PrepareFatalRestore(STDOUT_FILENO, shellModes);
  raw();  // Ctrl-C, Ctrl-S, Ctrl-Z are keys like any other
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  leaveok(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  curs_set(0);
  set_escdelay(kEscapeDelayMilliseconds);
  AllocateColourPairs(*tty);
  tty->keyMap = BuildKeyCodeMap();
  guard.tty = nullptr;
  return tty;
}

void StopTty(TtyTerminal*& tty) {
  if (!tty) return;
  gFatalRestore.armed = 0;
  set_term(tty->screen);
  curs_set(1);
  endwin();
  delscreen(tty->screen);
  RestoreSignalHandlers(*tty);
  delete tty;
  tty = nullptr;
}

void TtyPresent(TtyTerminal& tty, const Screen& screen) {
  // Most idle passes change nothing: then there is nothing to send and no need to ask curses.
  bool sameSize = LINES == tty.shownLines && COLS == tty.shownColumns;
  if (tty.shownValid && !tty.noticeShown && sameSize && screen == tty.shown) return;
  DrawScreen(tty, screen);
  wnoutrefresh(stdscr);
  doupdate();
}

std::optional<Key> TtyPollKey(TtyTerminal& tty, const Screen& screen, int timeoutMilliseconds) {
  CheckStopSignal();
  if (std::optional<Key> key = ReadWaitingKey(tty, screen, false)) return key;
  TtyPresent(tty, screen);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  for (;;) {
    CheckStopSignal();
    int left = timeoutMilliseconds < 0 ? kWaitSliceMilliseconds : MillisecondsLeft(deadline);
    if (left == 0) return std::nullopt;
    bool readable = WaitForInput(std::min(left, kWaitSliceMilliseconds));
    CheckStopSignal();
    if (std::optional<Key> key = ReadWaitingKey(tty, screen, readable)) return key;
  }
}

void TtyBell(TtyTerminal&) { beep(); }

void TtyPause(TtyTerminal& tty, const Screen& screen, int milliseconds) {
  TtyPresent(tty, screen);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (int left = milliseconds; left > 0; left = MillisecondsLeft(deadline)) {
    CheckStopSignal();
    poll(nullptr, 0, std::min(left, kPauseSliceMilliseconds));
    FollowResize(tty, screen);
  }
  CheckStopSignal();
}

}  // namespace keyform
