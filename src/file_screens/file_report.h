#pragma once
// A failed write that leaves the user's work in memory: reported, and the run goes on.
#include <string>
#include <vector>

#include "console/console.h"
#include "store/file_error.h"

namespace keyform {

/// The text of rows 24, or 23 and 24, for the failure: "FILE: what failed: cause" filled with
/// blanks to column 79, over the message or prompt there; a name too long for one row loses its
/// start to "...", a cause too long for one row goes on in a second, broken at a blank.
std::vector<std::string> FileErrorRows(const FileError& error);

/// Shows the failure (cause and file) on row 24 (and 23 for a long cause) in white on black,
/// waits for any key, and returns; the caller's screen is drawn again afterwards.
void ShowFileErrorUntilKey(Console& console, const FileError& error);

}  // namespace keyform
