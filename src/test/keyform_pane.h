#pragma once
// The one pane helper of the end-to-end tests: the shell command that starts the keyform binary
// in a tmux pane between marks for its exit status and the terminal's modes, the way through
// the start-up screens to the catalogue and into a skeleton's function menu, and the reading of
// a capture (text, rows, colours). Needs KEYFORM_BINARY.
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "test/tmux_session.h"

namespace keyform::test {

/// The terminal keyform is started on: TERM (empty: the terminal's own), LC_ALL when not empty
/// (else the test's own), and further environment assignments in shell words.
struct KeyformTerminal {
  std::string term = "tmux-256color";
  std::string locale;
  std::string environment;
};

/// The shell words that start keyform with `arguments`, the one way every test that runs the
/// binary starts it. COLORTERM is dropped first: the colours the tests expect are the
/// terminal's own, whatever the caller's terminal offers (an assignment may set it again).
inline std::string KeyformCommand(const KeyformTerminal& terminal = {},
                                  const std::vector<std::string>& arguments = {}) {
  std::string command = "env -u COLORTERM";
  if (!terminal.term.empty()) command += " TERM=" + ShellQuote(terminal.term);
  if (!terminal.locale.empty()) command += " LC_ALL=" + ShellQuote(terminal.locale);
  if (!terminal.environment.empty()) command += " " + terminal.environment;
  command += " " + ShellQuote(KEYFORM_BINARY);
  for (const std::string& argument : arguments) command += " " + ShellQuote(argument);
  return command;
}

/// keyform in the current directory `directory`, between the shell's own marks: "EXIT=" and
/// its exit status, then "MODES=RESTORED" when the terminal's modes came back as they were.
/// The pane stays open afterwards so that both can be read. `arguments` follow the program name.
/// With `input`, keyform reads its keys from that file (a FIFO the test writes) instead of the
/// pane, which still shows the screen.
inline std::string KeyformSessionCommand(const std::filesystem::path& directory,
                                         const KeyformTerminal& terminal = {},
                                         const std::vector<std::string>& arguments = {},
                                         const std::filesystem::path& input = {}) {
  std::string redirection = input.empty() ? "" : " < " + ShellQuote(input.string());
  return "cd " + ShellQuote(directory.string()) + " && modes=$(stty -g) && " +
         KeyformCommand(terminal, arguments) + redirection +
         "; echo EXIT=$?; [ \"$(stty -g)\" = \"$modes\" ] && echo MODES=RESTORED; sleep 60";
}

/// Whether the capture contains `text`.
inline bool Has(const std::string& capture, const std::string& text) {
  return capture.find(text) != std::string::npos;
}

/// Screen row `row` (from 1) of a capture as tmux gives it (blanks at the end left out); ""
/// past the last row.
inline std::string PaneRow(const std::string& capture, int row) {
  std::vector<std::string> lines = Lines(capture);
  return row >= 1 && row <= static_cast<int>(lines.size()) ? lines[row - 1] : "";
}

/// Waits until the shell has printed keyform's exit status, i.e. keyform has exited.
inline bool WaitForExit(const TmuxSession& pane) { return Has(pane.WaitFor("EXIT="), "EXIT="); }

/// The process id of keyform, the pane shell's child; 0 when there is none.
inline long KeyformPid(const TmuxSession& pane) {
  return std::atol(RunCommand("pgrep -P " + std::to_string(pane.PanePid())).c_str());
}

/// Answers the notice and title screens until the catalogue shows: "" then, else what went
/// wrong with the screen it was seen on. The credit screen before them may have passed.
inline std::string AnswerNoticeAndTitle(const TmuxSession& pane) {
  std::string capture =
      pane.WaitForAll({"F R E E   S O F T W A R E", "Please press the ENTER key", "Dear Programmers"});
  if (!Has(capture, "Please press the ENTER key")) return "no notice screen:\n" + capture;
  if (Has(capture, "Written by")) return "credit screen left over:\n" + capture;
  pane.SendKeys("Enter");
  capture = pane.WaitForAll({"G E N E R A T O R", "Please press the ENTER key"});
  if (!Has(capture, "G E N E R A T O R")) return "no title screen:\n" + capture;
  if (Has(capture, "Dear Programmers")) return "notice screen left over:\n" + capture;
  pane.SendKeys("Enter");
  // Message 8 on row 24 comes after the names.
  capture = pane.WaitForAll({"Menu of SKELETONS", "3-Exit"});
  if (!Has(capture, "Menu of SKELETONS")) return "no catalogue:\n" + capture;
  return "";
}

/// The credit screen, then AnswerNoticeAndTitle.
inline std::string PassBanners(const TmuxSession& pane) {
  std::string capture = pane.WaitFor("Written by the keyform developers");
  if (!Has(capture, "Written by the keyform developers")) return "no credit screen:\n" + capture;
  return AnswerNoticeAndTitle(pane);
}

/// Choice 2 of the catalogue and skeleton `number`, until its function menu shows; the last
/// capture.
inline std::string SelectSkeleton(const TmuxSession& pane, int number) {
  pane.SendKeys("2 Enter");
  pane.WaitFor("Type the 2-digit number");
  pane.Type(std::to_string(number));
  pane.SendKeys("Enter");
  return pane.WaitForAll({"Change Skeleton - Menu of Functions", "Type your selection"});
}

/// One character of a `capture-pane -e` text with the SGR state in force for it.
struct StyledCell {
  std::string glyph;  ///< UTF-8
  int foreground = 39, background = 49;  ///< SGR codes: 30-37, 90-97 / 40-47; 39, 49 default
  bool bold = false, blink = false;
};

/// Applies the parameters of one "ESC [ ... m" to `style`.
inline void ApplySgr(StyledCell& style, const std::string& parameters) {
  std::vector<int> values;
  std::istringstream in(parameters);
  for (std::string value; std::getline(in, value, ';');) values.push_back(std::atoi(value.c_str()));
  if (values.empty()) values.push_back(0);
  for (size_t i = 0; i < values.size(); ++i) {
    int v = values[i];
    if (v == 0) style = StyledCell{};
    if (v == 1) style.bold = true;
    if (v == 22) style.bold = false;
    if (v == 5) style.blink = true;
    if (v == 25) style.blink = false;
    if ((v >= 30 && v <= 37) || v == 39 || (v >= 90 && v <= 97)) style.foreground = v;
    if ((v >= 40 && v <= 47) || v == 49 || (v >= 100 && v <= 107)) style.background = v;
    if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
      // 256-colour form: the 16 basic colours as their short SGR codes, the rest out of range.
      int colour = values[i + 2];
      int sgr = colour < 8 ? 30 + colour : colour < 16 ? 90 + colour - 8 : 1000 + colour;
      if (v == 38) {
        style.foreground = sgr;
      } else {
        style.background = sgr + 10;
      }
      i += 2;
    }
  }
}

/// The rows of a `capture-pane -e` capture as styled characters, row 1 first. tmux carries the
/// state from one row to the next.
inline std::vector<std::vector<StyledCell>> StyledRows(const std::string& capture) {
  std::vector<std::vector<StyledCell>> rows(1);
  StyledCell style;
  for (size_t i = 0; i < capture.size();) {
    if (capture.compare(i, 2, "\033[") == 0) {
      size_t end = capture.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
      if (end == std::string::npos) break;
      if (capture[end] == 'm') ApplySgr(style, capture.substr(i + 2, end - i - 2));
      i = end + 1;
    } else if (capture[i] == '\n') {
      rows.emplace_back();
      ++i;
    } else {
      size_t next = i;
      NextUtf8(capture, next);
      StyledCell cell = style;
      cell.glyph = capture.substr(i, next - i);
      rows.back().push_back(cell);
      i = next;
    }
  }
  return rows;
}

}  // namespace keyform::test
