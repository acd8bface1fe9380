#pragma once
// A failed write that leaves the user's work in memory: reported, and the run goes on.
#include <string>

#include "console/console.h"
#include "store/file_error.h"

namespace keyform {

/// Row 24's text for the failure: "FILE: what failed: cause" filled with blanks to column 79,
/// over the message or prompt there; a name too long for it loses its start to "...".
std::string FileErrorRow(const FileError& error);

/// Shows the failure (cause and file) on row 24 in white on black, waits for any key, and
/// returns; the caller's screen is drawn again afterwards.
void ShowFileErrorUntilKey(Console& console, const FileError& error);

}  // namespace keyform
