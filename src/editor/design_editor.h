#pragma once

namespace keyform {

struct Program;

/// Function-menu choice 2: the full-screen design editor, until ESC.
void RunDesignEditor(Program& program);

}  // namespace keyform
