#pragma once
// A failed write that leaves the user's work in memory: reported, and the run goes on.
#include "store/file_error.h"

namespace keyform {

struct Program;

/// Shows the failure (cause and file) on row 24 in white on black, waits for any key, and
/// returns; the caller's screen is drawn again afterwards.
void ShowFileErrorUntilKey(Program& program, const FileError& error);

}  // namespace keyform
