#pragma once
// What the terminal says of itself at start-up, in one round trip: the state of the modes keyform
// changes (DECRQM), and whether it shows UTF-8: one two-byte character written between two
// cursor position requests (ESC [ 6 n). A UTF-8 terminal moves one cell; one that takes the
// bytes as two characters (Latin-1 and the like) moves two. Pure: the glue asks and reads.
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

/// How keyform uses a private mode it asks the terminal about.
enum class ModeUse {
  kOn,          ///< on while keyform runs; off at the end unless the terminal said it was on
  kOnKept,      ///< on while keyform runs; where the terminal said nothing, only XTRESTORE
  kCapability,  ///< changed by the terminal's own strings (smkx, cnorm); put back after them
};

struct AskedMode {
  int mode;
  ModeUse use;
};

/// The questions, in the order the terminal answers them: each mode's state (DECRQM), the UTF-8
/// check (one two-byte character between two cursor position requests), and last the device
/// attributes (DA1), whose answer no key resembles, so that it closes the answers.
std::string TerminalQuestions(std::span<const AskedMode> modes);

/// What the start sends, from the answers so far.
struct ModesAtStart {
  std::string save;        ///< before anything changes them: XTSAVE of the modes not reported
  std::string on;          ///< at the start and after a continue: the modes not reported set
  std::vector<int> saved;  ///< the modes `save` saves
};
ModesAtStart ModesForStart(std::string_view answers, std::span<const AskedMode> modes);

/// What puts every mode back as the terminal had it, sent after the terminal's own strings
/// (rmkx, cnorm) at an end, from the answers as they stand then, a late one included: a mode
/// reported reset is reset, one reported set that a string may have reset is set again, one
/// never reported is restored (XTRESTORE), after a reset where keyform's use says so; a mode
/// the terminal does not know or cannot change is not touched.
std::string ModesForEnd(std::string_view answers, std::span<const AskedMode> modes,
                        const std::vector<int>& saved);

}  // namespace keyform
