#pragma once
#include <filesystem>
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

/// The failure that error number `error` (errno) means for the file at `path`.
FileError FileErrorFromErrno(const std::filesystem::path& path, int error);

}  // namespace keyform
