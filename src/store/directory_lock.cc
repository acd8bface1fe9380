#include "store/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "store/recovery.h"

namespace keyform {
namespace {

// A flock leaves no trace in the directory, so the holder is looked up where the kernel
// lists every lock; bounded, since the table is only read for one message.
std::string LocksTable() {
  std::string table;
  if (ReadFileStart(FileDirectory{}, "/proc/locks", 1 << 20, table)) return "";
  return table;
}

// Takes the flock on the open directory `fd`; false with the lock's state set when another
// process has it or it cannot be taken.
bool TakeLock(int fd, const std::string& shown, DirectoryLock& lock) {
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return true;
  int error = errno;
  lock.busyDirectory = shown;
  if (error == EWOULDBLOCK) {
    lock.inUse = true;
    struct stat status {};
    if (::fstat(fd, &status) == 0) {
      lock.holder = FlockHolder(LocksTable(), status.st_dev, status.st_ino);
    }
  } else {
    lock.error = FileErrorFromErrno(shown, "cannot lock", error);
  }
  return false;
}

constexpr std::string_view kSkeletonFileNames[] = {kNamesFileName, kDataFileName, kBasicFileName};

// The directories other than `opened` that the skeleton files' links lead to, each locked;
// false when one of them could not be.
bool LockLinkedDirectories(const FileDirectory& opened, DirectoryLock& lock) {
  struct stat own {};
  if (::fstat(opened.fd, &own) != 0) return true;
  std::vector<std::pair<dev_t, ino_t>> held = {{own.st_dev, own.st_ino}};
  for (std::string_view name : kSkeletonFileNames) {
    int linkError = 0;
    std::filesystem::path target = FollowLinks(opened, name, linkError);
    if (linkError != 0 || target.parent_path().empty()) continue;
    std::filesystem::path parent = target.parent_path();
    // A link that leads nowhere yet is reported when the file is used.
    int fd = ::openat(opened.fd, parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat status {};
    bool known = false;
    if (::fstat(fd, &status) == 0) {
      for (auto [device, inode] : held) known = known || (device == status.st_dev && inode == status.st_ino);
    }
    if (known) {
      ::close(fd);
      continue;
    }
    // Named where it really is: the links may have led anywhere.
    std::error_code failure;
    std::filesystem::path real =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), failure);
    FileDirectory linked{failure ? (opened.path / parent).lexically_normal() : real, fd, {}};
    if (!TakeLock(fd, DirectoryName(linked), lock)) {
      ::close(fd);
      return false;
    }
    held.emplace_back(status.st_dev, status.st_ino);
    lock.linkedFds.push_back(fd);
    RemoveUnfinishedReplacements(linked, target.filename().string());
  }
  return true;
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

DirectoryLock LockSkeletonDirectory(const FileDirectory& directory) {
  DirectoryLock lock;
  FileDirectory opened = directory;
  // A descriptor of its own that a flock can take (not one opened only as a path), of the very
  // directory already open where there is one.
  int flags = directory.fd >= 0 ? ::fcntl(directory.fd, F_GETFL) : -1;
  if (flags >= 0 && (flags & O_PATH) == 0) {
    opened.fd = ::fcntl(directory.fd, F_DUPFD_CLOEXEC, 0);
  } else {
    opened.fd = directory.fd >= 0
                    ? ::openat(directory.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                    : ::open(directory.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (opened.fd < 0) {
    lock.error = FileErrorFromErrno(DirectoryName(directory), kCannotOpenDirectory, errno);
    return lock;
  }
  if (!TakeLock(opened.fd, DirectoryName(opened), lock) || !LockLinkedDirectories(opened, lock)) {
    ::close(opened.fd);
    for (int fd : lock.linkedFds) ::close(fd);
    lock.linkedFds.clear();
    return lock;
  }
  lock.fd = opened.fd;
  for (std::string_view name : kSkeletonFileNames) RemoveUnfinishedReplacements(opened, name);
  RemoveUnfinishedReplacements(opened, kRecoveryFileName);
  return lock;
}

void ReleaseSkeletonDirectory(DirectoryLock& lock) {
  if (lock.fd >= 0) ::close(lock.fd);
  lock.fd = -1;
  for (int fd : lock.linkedFds) ::close(fd);
  lock.linkedFds.clear();
}

std::string InUseReport(const DirectoryLock& lock) {
  return FileErrorReport(FileError{
      lock.busyDirectory, "cannot take the skeleton files",
      "another keyform has them (process " +
          (lock.holder > 0 ? std::to_string(lock.holder) : std::string("unknown")) + ")"});
}

}  // namespace keyform
