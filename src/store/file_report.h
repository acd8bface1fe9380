#pragma once
// A failed write that leaves the user's work in memory: reported, and the run goes on.
#include "console/console.h"
#include "store/file_error.h"

namespace keyform {

/// Shows the failure (cause and file) on row 24 in white on black, waits for any key, and
/// returns; the caller's screen is drawn again afterwards.
void ShowFileErrorUntilKey(Console& console, const FileError& error);

}  // namespace keyform
