#pragma once
#include "console/program_end.h"
#include "shell/program.h"

namespace keyform {

/// Runs keyform from start-up to its end on `program` (its terminal already chosen).
/// Returns the ProgramEnd that ended the run; a loaded skeleton is saved when input ended.
ProgramEnd RunProgram(Program& program);

/// The whole program on the real terminal, in the current directory; returns the exit status.
int RunMain();

}  // namespace keyform
