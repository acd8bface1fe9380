#pragma once
#include <optional>
#include <string>

namespace keyform {

/// A failed file operation: which file, and why.
struct FileError {
  std::string fileName;
  std::string cause;
};

/// The report line for an unhandled file failure.
std::string FileErrorReport(const FileError& error);

}  // namespace keyform
