#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "console/program_end.h"

namespace keyform {

/// The three files keyform keeps in its directory.
inline constexpr std::string_view kNamesFileName = "SKELETON.MNU";
inline constexpr std::string_view kDataFileName = "SKELETON.DAT";
inline constexpr std::string_view kBasicFileName = "SKELETON.BAS";

/// A failed file operation: which file, and why.
struct FileError {
  std::string fileName;
  std::string cause;
  int errorNumber = 0;  ///< the errno behind it, 0 when the cause is the file's content
};

/// The report line for an unhandled file failure.
std::string FileErrorReport(const FileError& error);

/// The failure that error number `error` (errno) means for the file at `path`.
FileError FileErrorFromErrno(const std::filesystem::path& path, int error);

/// Ends the run with the report of `error`, if there is one (exit status 1).
inline void EndOnFileError(const std::optional<FileError>& error) {
  if (error) throw ProgramEnd::Failure(FileErrorReport(*error));
}

}  // namespace keyform
