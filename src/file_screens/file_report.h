#pragma once
// A failed write that leaves the user's work in memory: reported, and the run goes on.
#include <string>
#include <string_view>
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

/// Row 24's second line under a recovery file that cannot be written.
inline constexpr std::string_view kNoCrashCopyRow =
    "No crash copy now: a crash would lose the work since the last save.";

/// A failed keeping of the recovery file, over the last rows before row 25 until a key, which is
/// left to be read as typed; the rows are then as they were. A failed write says on row 24 what
/// a crash would now cost, with the report above it.
void ShowRecoveryFailure(Console& console, const FileError& error);

}  // namespace keyform
