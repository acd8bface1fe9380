#pragma once
// Files reached through one opened directory, and replacing a file as a whole: readers see the
// old file or the new one, never a half-written one.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "store/file_error.h"

namespace keyform {

/// A directory that files are reached through. Once it is open, every name is looked up from
/// its descriptor, so a directory renamed while keyform runs is still the one used; until then
/// names are taken from `path`.
struct FileDirectory {
  std::filesystem::path path = ".";  ///< where it is, as the user named it
  int fd = -1;                       ///< the opened directory, or -1
  std::filesystem::path shownPrefix; ///< put before a file's name in reports; empty: the bare name
};

/// Opens `directory.path` for the calls below (one that may be searched but not listed, as a
/// path only). A directory that is missing or is none is an error that names it; one that cannot
/// be searched is named when a file in it is looked for.
std::optional<FileError> OpenFileDirectory(FileDirectory& directory);
/// Closes what OpenFileDirectory opened.
void CloseFileDirectory(FileDirectory& directory);

/// The descriptor and the name for an *at call on the file `name` of `directory`: from the
/// opened directory, else from its path.
int AtFd(const FileDirectory& directory);
std::filesystem::path AtName(const FileDirectory& directory, const std::filesystem::path& name);

/// How reports name the directory itself: its path, "." as the absolute path it stands for.
std::string DirectoryName(const FileDirectory& directory);
/// How reports name the file `name` of `directory`.
std::string ShownName(const FileDirectory& directory, const std::filesystem::path& name);

/// A file opened for reading: its descriptor, or why there is none.
struct OpenedFile {
  int fd = -1;
  bool missing = false;  // no such file (ENOENT), which callers may treat as first use
  std::optional<FileError> error;
};

/// Opens `name` in `directory` for reading; anything but a regular file (a directory, a FIFO,
/// a device) is refused without waiting on it.
OpenedFile OpenRegularFile(const FileDirectory& directory, const std::filesystem::path& name);

/// For a file `name` that OpenRegularFile found missing: the failure when it is a symbolic link
/// that leads nowhere ("a dangling link: TARGET does not exist"), which must not be created
/// through; nothing when the name is free.
std::optional<FileError> DanglingLinkError(const FileDirectory& directory,
                                           const std::filesystem::path& name);

/// The failure for a directory, FIFO or device standing where the file `shown` should be.
FileError NotRegularFileError(std::string shown, std::string_view action, mode_t mode);

/// What a temporary file of ReplaceFile is called, beside the file it will replace:
/// "SKELETON.DAT.keyform-unsaved-" and six letters or digits, a name nothing else uses.
inline constexpr std::string_view kTemporaryInfix = ".keyform-unsaved-";

/// The bytes an in-place write stores, from `offset`, instead of the whole new contents.
struct FilePatch {
  off_t offset = 0;
  std::string_view bytes;
};

/// Writes `contents` to a temporary file beside `name`, with the old file's owner, group and
/// mode, flushes it to disk and renames it over `name`; on failure the old file is untouched
/// and the temporary file is gone. A symbolic link stays and the file it points at is replaced.
/// Where a copy cannot keep the file as it is (another owner or a group the user cannot give,
/// other hard links, a directory the user may not write, no room for a second copy), the file
/// is written in place instead: `patch` where given, else the whole contents.
std::optional<FileError> ReplaceFile(const FileDirectory& directory,
                                     const std::filesystem::path& name, std::string_view contents,
                                     const FilePatch* patch = nullptr);

/// Whether ReplaceFile may write the existing file `name` (its links followed): a regular file
/// the user may write. Lets a change of two files refuse before it writes either.
std::optional<FileError> CheckWritable(const FileDirectory& directory,
                                       const std::filesystem::path& name);

/// Overwrites `patch.bytes` of the existing regular file `name` from `patch.offset` with one
/// write and flushes them to disk; with `truncate`, the file then ends after them. Claims the
/// room first: where the write could only partly succeed (no room, the file-size limit),
/// nothing is written.
std::optional<FileError> WriteInPlace(const FileDirectory& directory,
                                      const std::filesystem::path& name, const FilePatch& patch,
                                      bool truncate = false);

/// Reads at most `limit` bytes from the start of the file into `contents`, in bounded pieces,
/// however long the file is.
std::optional<FileError> ReadFileStart(const FileDirectory& directory,
                                       const std::filesystem::path& name, size_t limit,
                                       std::string& contents);

/// Reads at most `limit` bytes of the open file `fd` from where it stands; `shown` names it in
/// a failure.
std::optional<FileError> ReadOpenFile(int fd, const std::string& shown, size_t limit,
                                      std::string& contents);

/// Creates a file of a name beside `base` in the directory `parentFd` that nothing else uses
/// ("base.keyform-unsaved-" and six letters or digits, mode 0600, O_EXCL) and returns it open
/// for writing, its name in `temporary`; -1 with errno set when it cannot.
int CreateTemporary(int parentFd, const std::string& base, std::string& temporary);

/// The file `name` stands for once its symbolic links are followed, as a name to look up from
/// `directory` (an absolute path where a link says so); ELOOP in `error` past 40 links.
std::filesystem::path FollowLinks(const FileDirectory& directory, const std::filesystem::path& name,
                                  int& error);

/// Removes the temporary files that ReplaceFile left in `directory` for `fileName` when a run
/// was killed before it could rename them. Only regular files of exactly that name form go.
void RemoveUnfinishedReplacements(const FileDirectory& directory, std::string_view fileName);

}  // namespace keyform
