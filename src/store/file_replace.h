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

/// What a temporary file of ReplaceFile is called, beside the file it will replace:
/// "SKELETON.DAT.keyform-unsaved-" and six characters, a name nothing else uses.
inline constexpr std::string_view kTemporaryInfix = ".keyform-unsaved-";

/// Writes `contents` to a temporary file beside `path`, flushes it to disk and renames it over
/// `path`. On failure the old file is untouched and the temporary file is gone. When `path` is a
/// symbolic link, the link stays and the file it points at is replaced.
std::optional<FileError> ReplaceFile(const std::filesystem::path& path, std::string_view contents);

/// Overwrites `bytes.size()` bytes of the existing regular file `path` from `offset` with one
/// write, and flushes them to disk. Needs no free space where those bytes are already stored;
/// where the write could only partly succeed (no room for holes, the file-size limit), nothing
/// is written.
std::optional<FileError> WriteInPlace(const std::filesystem::path& path, off_t offset,
                                      std::string_view bytes);

/// Reads at most `limit` bytes from the start of the file into `contents`, in bounded pieces,
/// however long the file is.
std::optional<FileError> ReadFileStart(const std::filesystem::path& path, size_t limit,
                                       std::string& contents);

/// Removes the temporary files that ReplaceFile left in `directory` for `fileName` when a run
/// was killed before it could rename them. Only regular files of exactly that name form go.
void RemoveUnfinishedReplacements(const std::filesystem::path& directory,
                                  std::string_view fileName);

}  // namespace keyform
