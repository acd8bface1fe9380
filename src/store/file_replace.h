#pragma once
// Replacing a file as a whole: readers see the old file or the new one, never a half-written one.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "store/file_error.h"

namespace keyform {

/// A file opened for reading: its descriptor, or why there is none.
struct OpenedFile {
  int fd = -1;
  bool missing = false;  // no such file (ENOENT), which callers may treat as first use
  std::optional<FileError> error;
};

/// Opens `path` for reading; anything but a regular file (a directory, a FIFO, a device) is
/// refused without waiting on it.
OpenedFile OpenRegularFile(const std::filesystem::path& path);

/// The failure for a directory, FIFO or device standing where a file should be.
FileError NotRegularFileError(const std::filesystem::path& path, mode_t mode);

/// Writes `contents` to a temporary file beside `path`, flushes it to disk and renames it over
/// `path`. On failure the old file is untouched and the temporary file is gone. When `path` is a
/// symbolic link, the link stays and the file it points at is replaced.
std::optional<FileError> ReplaceFile(const std::filesystem::path& path, std::string_view contents);

/// Reads the whole file into `contents`.
std::optional<FileError> ReadWholeFile(const std::filesystem::path& path, std::string& contents);

}  // namespace keyform
