#pragma once

namespace keyform {

struct Program;

/// Function-menu choice 3: asks for a starting line number and replaces SKELETON.BAS with the
/// current skeleton as 26 numbered BASIC lines. ESC at the number leaves the old file as it was;
/// a failed write ends the run with a report, the old file untouched.
void RunBasicWriter(Program& program);

}  // namespace keyform
