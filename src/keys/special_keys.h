#pragma once

namespace keyform {

struct Program;

/// Function-menu choice 1: the special-character chart and function-key assignment.
void RunSpecialCharacterKeys(Program& program);

}  // namespace keyform
