#pragma once

namespace keyform {

struct Program;

/// Function-menu choice 3: writes the current skeleton to SKELETON.BAS as numbered BASIC lines.
void RunBasicWriter(Program& program);

}  // namespace keyform
