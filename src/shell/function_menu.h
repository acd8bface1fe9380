#pragma once
// The menu of what to do with the selected skeleton, saving it, and ending the program.
#include <span>
#include <string_view>

#include "shell/place.h"

namespace keyform {

struct Program;

/// The function menu's 24 rows (UTF-8; 80 characters, row 24 79).
std::span<const std::string_view> FunctionMenuRows();
/// Draws the 24 rows from the cursor (row 1, column 1 after a clear).
void ShowFunctionMenuScreen(Program& program);

/// Choice 8: saves the skeleton (message 12) and returns the catalogue menu; after a failed
/// save, the report until a key and the function menu again, the skeleton still loaded.
Place SaveAndReturn(Program& program);
/// The catalogue's "3-Exit": a cleared screen with "Skeleton Generator Program Ended".
Place ExitProgram(Program& program);

/// Brings the recovery file up to the work in memory at once; a failure to write it is shown
/// on row 24 until a key (once, until a write succeeds again).
void KeepRecoveryNow(Program& program);

/// The menu, running one feature per choice, until choice 8.
Place RunFunctionMenu(Program& program);

}  // namespace keyform
