#pragma once

namespace keyform {

struct Program;

/// Function-menu choice 6: blanks the current skeleton in memory and sets its colours to 7, 0, 0.
void FillWithBlanks(Program& program);

}  // namespace keyform
