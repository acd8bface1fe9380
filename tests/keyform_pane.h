#pragma once
// Test helpers for the keyform binary itself in a tmux pane: the shell command that runs it
// between marks for its exit status and the terminal's modes, and the way through the start-up
// screens to the catalogue and into a skeleton's function menu. Needs KEYFORM_BINARY.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/tmux_session.h"

namespace keyform::testing {

/// keyform in the current directory `directory`, between the shell's own marks: "EXIT=" and
/// its exit status, then "MODES=RESTORED" when the terminal's modes came back as they were.
inline std::string KeyformSessionCommand(const std::filesystem::path& directory) {
  return "cd " + ShellQuote(directory.string()) +
         " && modes=$(stty -g) && env TERM=tmux-256color " + ShellQuote(KEYFORM_BINARY) +
         "; echo EXIT=$?; [ \"$(stty -g)\" = \"$modes\" ] && echo MODES=RESTORED; sleep 30";
}

inline bool Has(const std::string& capture, const std::string& text) {
  return capture.find(text) != std::string::npos;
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

}  // namespace keyform::testing
