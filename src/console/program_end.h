#pragma once
#include <string>

namespace keyform {

/// Thrown to end the run: unwinds to RunProgram, which saves what must be saved and hands the
/// report to main. The one exception type of the program.
struct ProgramEnd {
  int status = 0;          ///< exit status for the shell
  std::string report;      ///< line for stderr; empty for a normal end
  bool inputEnded = false; ///< the keyboard went away or a stop signal came: save, then end
};

}  // namespace keyform
