#pragma once
#include <optional>

#include "store/file_error.h"

namespace keyform {

struct Program;

/// Function-menu choice 3: asks for a starting line number and replaces SKELETON.BAS with the
/// current skeleton as 26 numbered BASIC lines. ESC at the number leaves the old file as it was
/// and returns nothing; a failed write, or a row too long for a BASIC line, returns its error,
/// the old file and the skeleton untouched.
std::optional<FileError> RunBasicWriter(Program& program);

}  // namespace keyform
