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

/// What a file report says was refused or failed.
inline constexpr std::string_view kCannotRead = "cannot read";
inline constexpr std::string_view kCannotWrite = "cannot write";
inline constexpr std::string_view kCannotSearch = "cannot search";
inline constexpr std::string_view kCannotOpenDirectory = "cannot open the directory";

/// A failed file operation: the file or directory that refused it, what failed, and why.
struct FileError {
  std::string fileName;  ///< the file, or the directory where the directory is the problem
  std::string action;    ///< what failed: kCannotRead, kCannotWrite, "cannot import", ...
  std::string cause;
  int errorNumber = 0;  ///< the errno behind it, 0 when the cause is the file's content
};

/// "FILE: what failed: cause", the shape of every file report (standard error puts
/// "keyform: " before it).
std::string FileErrorReport(const FileError& error);

/// The cause that error number `error` (errno) names: the system's text, except that a write
/// past the file-size limit says so.
std::string ErrnoCause(int error);

/// The failure of `action` on `fileName` for error number `error`.
FileError FileErrorFromErrno(std::string fileName, std::string_view action, int error);

/// Ends the run with the report of `error`, if there is one (exit status 1).
inline void EndOnFileError(const std::optional<FileError>& error) {
  if (error) throw ProgramEnd::Failure(FileErrorReport(*error));
}

}  // namespace keyform
