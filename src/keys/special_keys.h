#pragma once

namespace keyform {

struct Program;

/// Function-menu choice 1: shows the chart of the 81 special characters (codes 169 to 249) with
/// the key line on, and puts chosen characters on chosen function keys until ESC.
void RunSpecialCharacterKeys(Program& program);

}  // namespace keyform
