/*
 * Builds the string of queries for the terminal and reads the replies out of a buffer in which
 * typed keys may be mixed with them. CursorReports and ReportedMode search for a reply's opening
 * bytes and skip whatever does not complete one. ModesForStart turns the mode replies into what to
 * send before and while the modes are changed; its list of saved modes has to be kept and given to
 * ModesForEnd. That one reads the replies again, so a report that came after the start still
 * decides how a mode is left.
 */
#include "console/tty_utf8_probe.h"

#include <algorithm>
#include <string>

namespace keyform {
namespace {

constexpr std::string_view kProbe = "\033[6n\xc3\xa9\033[6n";  // é between two requests

// Reads decimal digits at `at`; -1 when there are none.
int ReadNumber(std::string_view bytes, size_t& at) {
  size_t start = at;
  int value = 0;
  // Six digits at most keep the value within 999999, so it cannot overflow. A seventh digit stays
  // unread, and the caller then rejects the report because its delimiter is not there.
  while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && at - start < 6) {
    value = value * 10 + (bytes[at++] - '0');
  }
  return at == start ? -1 : value;
}


}  // namespace

std::vector<CursorReport> CursorReports(std::string_view bytes) {
  std::vector<CursorReport> reports;
  for (size_t at = bytes.find("\033["); at != std::string_view::npos;
       at = bytes.find("\033[", at)) {
    at += 2;
    // A separate cursor reads ahead while `at` stays just past the bracket, so a broken report
    // hides nothing after it: in ESC [ 5 ; ESC [ 5 ; 3 R the second one is still found.
    size_t cursor = at;
    CursorReport report;
    report.row = ReadNumber(bytes, cursor);
    if (report.row < 0 || cursor >= bytes.size() || bytes[cursor++] != ';') continue;
    report.column = ReadNumber(bytes, cursor);
    if (report.column < 0 || cursor >= bytes.size() || bytes[cursor] != 'R') continue;
    reports.push_back(report);
    at = cursor + 1;
  }
  return reports;
}

bool AnswerShowsUtf8(std::string_view answer) {
  std::vector<CursorReport> reports = CursorReports(answer);
  if (reports.size() < 2) return true;
  // Only the first two reports count. Columns 1 and 3 on row 5 differ by 2 and give false; a wrap
  // to the next row changes the row and gives true.
  return !(reports[0].row == reports[1].row && reports[1].column - reports[0].column == 2);
}

ModeState ReportedMode(std::string_view answer, int mode) {
  // The semicolon is part of what is searched for, so mode 103 does not match the report of mode
  // 1036.
  std::string start = "\033[?" + std::to_string(mode) + ";";
  for (size_t at = answer.find(start); at != std::string_view::npos; at = answer.find(start, at + 1)) {
    size_t cursor = at + start.size();
    int state = ReadNumber(answer, cursor);
    // A report cut off after its state leaves fewer than two bytes here, which compare unequal, so
    // it counts as no answer. The cursor never passes the end, which substr requires.
    if (state < 0 || answer.substr(cursor, 2) != "$y") continue;
    switch (state) {
      case 1: return ModeState::kSet;
      case 2: return ModeState::kReset;
      case 3: return ModeState::kPermanentlySet;
      case 4: return ModeState::kPermanentlyReset;
      default: return ModeState::kNotRecognised;
    }
  }
  return ModeState::kNoAnswer;
}

namespace {

std::string ModeList(const std::vector<int>& modes) {
  std::string list;
  for (int mode : modes) list += (list.empty() ? "" : ";") + std::to_string(mode);
  return list;
}

std::string Private(int mode, char final) { return "\033[?" + std::to_string(mode) + final; }

}  // namespace

std::string TerminalQuestions(std::span<const AskedMode> modes) {
  std::string questions;
  for (const AskedMode& asked : modes) questions += "\033[?" + std::to_string(asked.mode) + "$p";
  return questions + std::string(kProbe) + "\033[c";
}

ModesAtStart ModesForStart(std::string_view answers, std::span<const AskedMode> modes) {
  ModesAtStart start;
  for (const AskedMode& asked : modes) {
    ModeState state = ReportedMode(answers, asked.mode);
    // Modes of every use are saved here, the capability ones too, since the terminal's own strings
    // may change them.
    if (state == ModeState::kNoAnswer) start.saved.push_back(asked.mode);
    bool wanted = asked.use != ModeUse::kCapability;
    // A mode reported set is already on, and one that is unknown or fixed is left alone, so none
    // of these is sent.
    if (wanted && (state == ModeState::kNoAnswer || state == ModeState::kReset)) {
      start.on += Private(asked.mode, 'h');
    }
  }
  if (!start.saved.empty()) start.save = "\033[?" + ModeList(start.saved) + "s";
  return start;
}

std::string ModesForEnd(std::string_view answers, std::span<const AskedMode> modes,
                        const std::vector<int>& saved) {
  std::string end;
  std::vector<int> restored;
  for (const AskedMode& asked : modes) {
    switch (ReportedMode(answers, asked.mode)) {
      case ModeState::kReset:
        // This holds for every use: a capability mode may have been set by the terminal's strings,
        // the others by the start.
        end += Private(asked.mode, 'l');
        break;
      case ModeState::kSet:
        // The other uses need nothing here: the start only ever sets them, so they are still on.
        if (asked.use == ModeUse::kCapability) end += Private(asked.mode, 'h');
        break;
      case ModeState::kNoAnswer:
        // Most terminals that answer nothing keep no saved modes either (tmux, screen): off is
        // what their shells expect, except for the Alt modes that some have on by default.
        if (asked.use == ModeUse::kOn) end += Private(asked.mode, 'l');
        // Only a mode the start really saved is restored.
        if (std::find(saved.begin(), saved.end(), asked.mode) != saved.end()) restored.push_back(asked.mode);
        break;
      default:
        break;
    }
  }
  // The restore follows the resets, so a terminal that did save the modes has the last word over
  // the `l` sent above.
  if (!restored.empty()) end += "\033[?" + ModeList(restored) + "r";
  return end;
}

}  // namespace keyform
