#include "store/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "store/file_replace.h"
#include "store/recovery.h"

namespace keyform {
namespace {

// A flock leaves no trace in the directory, so the holder is looked up where the kernel
// lists every lock; bounded, since the table is only read for one message.
std::string LocksTable() {
  std::string table;
  if (ReadFileStart("/proc/locks", 1 << 20, table)) return "";
  return table;
}

// The directory as the user would look for it: "." says nothing in a report.
std::string ShownDirectory(const std::filesystem::path& directory) {
  std::error_code ignored;
  std::filesystem::path shown = std::filesystem::weakly_canonical(directory, ignored);
  return shown.empty() ? directory.string() : shown.string();
}

FileError DirectoryError(const std::filesystem::path& directory, int error) {
  FileError failure = FileErrorFromErrno(directory, error);
  failure.fileName = ShownDirectory(directory);
  return failure;
}

}  // namespace

pid_t FlockHolder(std::string_view locksTable, dev_t device, ino_t inode) {
  std::istringstream lines{std::string(locksTable)};
  for (std::string line; std::getline(lines, line);) {
    // "1: FLOCK  ADVISORY  WRITE 4242 fe:00:10953090 0 EOF"; a waiter has "->" after the number.
    std::istringstream fields(line);
    std::string number, kind, mode, access, where;
    long pid = 0;
    if (!(fields >> number >> kind) || kind != "FLOCK") continue;
    if (!(fields >> mode >> access >> pid >> where)) continue;
    unsigned major = 0, minor = 0;
    unsigned long long node = 0;
    if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &node) != 3) continue;
    if (major == ::major(device) && minor == ::minor(device) && node == inode) {
      return static_cast<pid_t>(pid);
    }
  }
  return 0;
}

DirectoryLock LockSkeletonDirectory(const std::filesystem::path& directory) {
  DirectoryLock lock;
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    lock.error = DirectoryError(directory, errno);
    return lock;
  }
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    int error = errno;
    struct stat status {};
    if (error == EWOULDBLOCK) {
      lock.inUse = true;
      if (::fstat(fd, &status) == 0) {
        lock.holder = FlockHolder(LocksTable(), status.st_dev, status.st_ino);
      }
    } else {
      lock.error = DirectoryError(directory, error);
    }
    ::close(fd);
    return lock;
  }
  lock.fd = fd;
  for (std::string_view name : {kNamesFileName, kDataFileName, kBasicFileName, kRecoveryFileName}) {
    RemoveUnfinishedReplacements(directory, name);
  }
  return lock;
}

void ReleaseSkeletonDirectory(DirectoryLock& lock) {
  if (lock.fd >= 0) ::close(lock.fd);
  lock.fd = -1;
}

std::string InUseReport(const std::filesystem::path& directory, pid_t holder) {
  return "the skeleton files in " + ShownDirectory(directory) +
         " are in use by another keyform (process " +
         (holder > 0 ? std::to_string(holder) : std::string("unknown")) + ")";
}

}  // namespace keyform
