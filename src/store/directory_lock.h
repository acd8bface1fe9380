#pragma once
// One keyform at a time in a directory: an exclusive flock on the directory itself, which
// leaves no file behind and which the kernel drops when the process ends, however it ends.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "store/file_error.h"

namespace keyform {

/// A hold on a directory's skeleton files, or why there is none.
struct DirectoryLock {
  int fd = -1;         ///< the open directory while the lock is held
  bool inUse = false;  ///< another process holds it
  pid_t holder = 0;    ///< that process, when it could be found (0 otherwise)
  std::optional<FileError> error;  ///< the directory could not be opened or locked
};

/// Takes the lock on `directory` without waiting. Once it is held, the temporary files that
/// killed saves left there are removed. Every writer of SKELETON.MNU and SKELETON.DAT takes it
/// before reading them.
DirectoryLock LockSkeletonDirectory(const std::filesystem::path& directory);

/// Lets the lock go (closing the directory).
void ReleaseSkeletonDirectory(DirectoryLock& lock);

/// "the skeleton files in DIR are in use by another keyform (process N)", DIR absolute.
std::string InUseReport(const std::filesystem::path& directory, pid_t holder);

/// The process holding a flock on the file with device `device` and inode `inode`, as the
/// kernel lists it in `locksTable` (the text of /proc/locks); 0 when none is listed.
pid_t FlockHolder(std::string_view locksTable, dev_t device, ino_t inode);

}  // namespace keyform
