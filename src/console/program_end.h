#pragma once
#include <string>
#include <utility>

namespace keyform {

/// Thrown to end the run: unwinds to RunProgram, which saves what must be saved and hands the
/// report to main. The one exception type of the program.
struct ProgramEnd {
  int status = 0;          ///< exit status for the shell
  std::string report;      ///< lines for stderr; empty for a normal end
  bool inputEnded = false; ///< the keyboard went away or a stop signal came: save, then end
  int signal = 0;          ///< the stop signal that ended the run, raised again at the very end

  /// An unhandled failure: exit status 1 and `report` for stderr.
  static ProgramEnd Failure(std::string report) { return {1, std::move(report), false}; }
  /// The keyboard went away: save, then end (status 0).
  static ProgramEnd EndOfInput() { return {0, "", true}; }
  /// Stop signal `signal` came: save, then end by that signal (status 128 + signal where it
  /// cannot be raised again).
  static ProgramEnd Signalled(int signal) { return {128 + signal, "", true, signal}; }
};

}  // namespace keyform
