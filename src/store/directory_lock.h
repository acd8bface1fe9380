#pragma once
// One keyform at a time on a set of skeleton files: an exclusive flock on the directory that
// holds them, which leaves no file behind and which the kernel drops when the process ends,
// however it ends.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_error.h"
#include "store/file_replace.h"

namespace keyform {

/// A hold on a directory's skeleton files, or why there is none.
struct DirectoryLock {
  int fd = -1;         ///< the open directory while the lock is held
  std::vector<int> linkedFds;  ///< the directories that links among the files lead to, held too
  bool inUse = false;  ///< another process holds it
  pid_t holder = 0;    ///< that process, when it could be found (0 otherwise)
  std::string busyDirectory;  ///< the directory it holds, as reports name it
  std::optional<FileError> error;  ///< the directory could not be opened or locked
};

/// Takes the lock on `directory` without waiting, and on each directory that SKELETON.MNU,
/// SKELETON.DAT or SKELETON.BAS there really lives in when it is a symbolic link. Once they are
/// held, the temporary files that killed saves left there are removed. Every writer of
/// SKELETON.MNU and SKELETON.DAT takes it before reading them, and reaches the files through
/// `fd`.
DirectoryLock LockSkeletonDirectory(const FileDirectory& directory);

/// Lets the locks go (closing the directories).
void ReleaseSkeletonDirectory(DirectoryLock& lock);

/// "DIR: cannot take the skeleton files: another keyform has them (process N)".
std::string InUseReport(const DirectoryLock& lock);

/// The process holding a flock on the file with device `device` and inode `inode`, as the
/// kernel lists it in `locksTable` (the text of /proc/locks); 0 when none is listed.
pid_t FlockHolder(std::string_view locksTable, dev_t device, ino_t inode);

}  // namespace keyform
