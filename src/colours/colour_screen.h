#pragma once

namespace keyform {

struct Program;

/// Function-menu choice 7: the colour screen and preview, until ESC at a prompt.
void RunColourScreen(Program& program);

}  // namespace keyform
