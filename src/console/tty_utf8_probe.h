#pragma once
// What the terminal says of itself at start-up, in one round trip: the state of the modes keyform
// changes (DECRQM), and whether it shows UTF-8: one two-byte character written between two
// cursor position requests (ESC [ 6 n). A UTF-8 terminal moves one cell; one that takes the
// bytes as two characters (Latin-1 and the like) moves two.
#include <termios.h>

#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace keyform {

/// One cursor position report, ESC [ row ; column R.
struct CursorReport {
  int row = 0;
  int column = 0;
};

/// The cursor position reports in `bytes`, in order; anything else around them is skipped.
std::vector<CursorReport> CursorReports(std::string_view bytes);

/// From what the terminal sent back to the probe: false only when it reported two positions on
/// one row two cells apart. No answer, a partial or a strange one count as UTF-8.
bool AnswerShowsUtf8(std::string_view answer);

/// A private mode as the terminal reports it (DECRQM's answer, ESC [ ? mode ; state $ y).
enum class ModeState { kNoAnswer, kNotRecognised, kSet, kReset, kPermanentlySet, kPermanentlyReset };

/// The state of private mode `mode` reported in `answer`; kNoAnswer where it is not there.
ModeState ReportedMode(std::string_view answer, int mode);

/// What keyform sends for modes it wants on while it runs, so that every end leaves each one
/// as the terminal had it.
struct ModeSwitch {
  std::string save;  ///< once, before the first `on`: XTSAVE of the modes nobody reported
  std::string on;    ///< at the start, and again after a continue
  std::string off;   ///< at every end: reset what was reset, XTRESTORE what was saved
};

/// The switch for `modes` from the terminal's `answer` to the probe: a mode reported set is left
/// alone, one reported reset is set and reset again, one the terminal does not know (or cannot
/// change) is not touched, and one without an answer is saved, set and restored.
ModeSwitch SwitchModes(std::string_view answer, std::span<const int> modes);

/// `answer` without the cursor and mode reports in it: what was typed meanwhile.
std::string KeysAround(std::string_view answer);

/// A probe on its way: when its patience ends, and the terminal's modes to put back.
struct TerminalProbe {
  int inFd = -1, outFd = -1;
  struct termios saved {};
  bool sent = false;  ///< the requests went out; FinishProbe has yet to read the answer
  std::chrono::steady_clock::time_point deadline;
};

/// Probes the terminal on `inFd` / `outFd` (both a tty): asks the state of each of `modes`
/// (DECRQM), then the UTF-8 check. The terminal stays unechoed until FinishProbe, so that other
/// work can run while it answers.
TerminalProbe StartProbe(int inFd, int outFd, std::span<const int> modes, int patienceMilliseconds);

/// Waits for the two cursor reports, which a terminal sends after its mode reports, until the
/// probe's patience ends; blanks the cells it wrote on and puts back the terminal's modes.
/// Everything that came back; "" for a probe that was not sent.
std::string FinishProbe(TerminalProbe& probe);

}  // namespace keyform
