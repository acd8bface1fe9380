#pragma once

namespace keyform {

struct Program;

/// Function-menu choice 6: shows message 14, cuts row 24 to 79 characters for the rest of the
/// run, blanks every row and starts the colour record with " 70000"; the current colour
/// numbers stay as they were.
void FillWithBlanks(Program& program);

}  // namespace keyform
