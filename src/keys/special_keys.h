#pragma once

namespace keyform {

struct Console;
struct FieldState;

/// Function-menu choice 1: shows the chart of the 81 special characters (codes 169 to 249) with
/// the key line on, and puts chosen characters on chosen function keys until ESC. Touches only
/// the console and the field state.
void RunSpecialCharacterKeys(Console& console, FieldState& field);

}  // namespace keyform
