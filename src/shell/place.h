#pragma once
// The menu chain: each menu returns where to go next, and one loop in RunProgram follows it,
// so going back and forth between the menus never deepens the call stack.
#include <optional>

#include "console/program_end.h"
#include "store/file_error.h"

namespace keyform {

enum class Place { kCatalogueMenu, kFunctionMenu, kEnd };

/// Ends the run with the report of `error`, if there is one (exit status 1).
inline void EndOnFileError(const std::optional<FileError>& error) {
  if (error) throw ProgramEnd{1, FileErrorReport(*error), false};
}

}  // namespace keyform
