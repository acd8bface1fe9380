#include "store/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "console/write_all.h"

namespace keyform {
namespace {

// How many links in a row are followed before a file counts as unreachable, as the kernel's
// own limit does.
constexpr int kMaxLinkHops = 40;

// A directory on the way to a file of `directory`, as reports name it.
std::string ShownDirectory(const FileDirectory& directory, const std::filesystem::path& part) {
  if (part.empty() || part == ".") return DirectoryName(directory);
  if (part.is_absolute() || directory.path == ".") return part.lexically_normal().string();
  return (directory.path / part).lexically_normal().string();
}

// EACCES on the way to `name` is either the file's own refusal or a directory on the way that
// may not be searched; the report names whichever it is.
FileError AccessFailure(const FileDirectory& directory, const std::filesystem::path& name,
                        std::string_view action, int error) {
  if (error == EACCES) {
    std::filesystem::path part = name.is_absolute() ? name.root_path() : ".";
    std::filesystem::path parent = name.parent_path();
    auto component = parent.begin();
    if (name.is_absolute() && component != parent.end()) ++component;
    for (;;) {
      if (::faccessat(AtFd(directory), AtName(directory, part).c_str(), X_OK, AT_EACCESS) != 0 &&
          errno == EACCES) {
        return FileErrorFromErrno(ShownDirectory(directory, part), kCannotSearch, EACCES);
      }
      if (component == parent.end()) break;
      part = part == "." ? *component : part / *component;
      ++component;
    }
  }
  return FileErrorFromErrno(ShownName(directory, name), action, error);
}

// Why a copy could not be made that a write in place can do without: no leave to write the
// directory, no room for a second copy.
bool InPlaceCanDo(int error) {
  return error == EACCES || error == EPERM || error == ENOSPC || error == EDQUOT ||
         error == EFBIG;
}

// The directory holding the file `target` (looked up from `directory`), open for *at calls;
// `closeIt` says whether it is a descriptor of its own.
int OpenParent(const FileDirectory& directory, const std::filesystem::path& target,
               bool& closeIt) {
  std::filesystem::path parent = AtName(directory, target).parent_path();
  closeIt = !parent.empty();
  if (!closeIt) return AtFd(directory);
  std::string at = parent.string();
  int fd = ::openat(AtFd(directory), at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that may be searched and written but not listed still holds the file.
  if (fd < 0 && errno == EACCES) {
    fd = ::openat(AtFd(directory), at.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  return fd;
}

}  // namespace

int CreateTemporary(int parentFd, const std::string& base, std::string& temporary) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      for (unsigned char& byte : random) byte = static_cast<unsigned char>(::rand());
    }
    temporary = base + std::string(kTemporaryInfix);
    for (unsigned char byte : random) temporary += kLetters[byte % (sizeof kLetters - 1)];
    int fd = ::openat(parentFd, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int AtFd(const FileDirectory& directory) { return directory.fd >= 0 ? directory.fd : AT_FDCWD; }

std::filesystem::path AtName(const FileDirectory& directory, const std::filesystem::path& name) {
  if (directory.fd >= 0 || name.is_absolute() || directory.path == ".") return name;
  return directory.path / name;
}

std::string ErrnoCause(int error) {
  if (error == EFBIG) return "the file would exceed the size limit";
  return std::strerror(error);
}

FileError FileErrorFromErrno(std::string fileName, std::string_view action, int error) {
  return FileError{std::move(fileName), std::string(action), ErrnoCause(error), error};
}

std::string FileErrorReport(const FileError& error) {
  return error.fileName + ": " + error.action + ": " + error.cause;
}

std::optional<FileError> OpenFileDirectory(FileDirectory& directory) {
  if (directory.fd >= 0) return std::nullopt;
  int fd = ::open(directory.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that may be searched but not listed still gives its files.
  if (fd < 0 && errno == EACCES) fd = ::open(directory.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) {
    // Then a directory on the way may not be searched: that one is named.
    FileError error = AccessFailure(FileDirectory{}, directory.path / ".", kCannotOpenDirectory, EACCES);
    if (error.action == kCannotOpenDirectory) error.fileName = DirectoryName(directory);
    return error;
  }
  if (fd < 0) return FileErrorFromErrno(DirectoryName(directory), kCannotOpenDirectory, errno);
  directory.fd = fd;
  return std::nullopt;
}

void CloseFileDirectory(FileDirectory& directory) {
  if (directory.fd >= 0) ::close(directory.fd);
  directory.fd = -1;
}

std::string DirectoryName(const FileDirectory& directory) {
  if (directory.path != "." && !directory.path.empty()) return directory.path.string();
  // Where the working directory is now, also after it was renamed.
  std::error_code failure;
  std::filesystem::path here = std::filesystem::current_path(failure);
  return failure ? std::string(".") : here.string();
}

std::string ShownName(const FileDirectory& directory, const std::filesystem::path& name) {
  if (directory.shownPrefix.empty() || name.is_absolute()) return name.string();
  return (directory.shownPrefix / name).string();
}

std::optional<FileError> DanglingLinkError(const FileDirectory& directory,
                                           const std::filesystem::path& name) {
  struct stat link {};
  if (::fstatat(AtFd(directory), AtName(directory, name).c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISLNK(link.st_mode)) {
    return std::nullopt;
  }
  int error = 0;
  std::filesystem::path target = FollowLinks(directory, name, error);
  return FileError{ShownName(directory, name), std::string(kCannotRead),
                   "a dangling link: " + ShownName(directory, target) + " does not exist"};
}

FileError NotRegularFileError(std::string shown, std::string_view action, mode_t mode) {
  if (S_ISDIR(mode)) return FileErrorFromErrno(std::move(shown), action, EISDIR);
  return FileError{std::move(shown), std::string(action), "Not a regular file"};
}

OpenedFile OpenRegularFile(const FileDirectory& directory, const std::filesystem::path& name) {
  OpenedFile opened;
  // Without O_NONBLOCK a FIFO in the file's place would wait for a writer for ever.
  opened.fd = ::openat(AtFd(directory), AtName(directory, name).c_str(),
                       O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (opened.fd < 0) {
    opened.missing = errno == ENOENT;
    if (!opened.missing) opened.error = AccessFailure(directory, name, kCannotRead, errno);
    return opened;
  }
  struct stat status {};
  if (::fstat(opened.fd, &status) != 0) {
    opened.error = FileErrorFromErrno(ShownName(directory, name), kCannotRead, errno);
  } else if (!S_ISREG(status.st_mode)) {
    opened.error = NotRegularFileError(ShownName(directory, name), kCannotRead, status.st_mode);
  }
  if (opened.error) {
    ::close(opened.fd);
    opened.fd = -1;
  }
  return opened;
}

std::filesystem::path FollowLinks(const FileDirectory& directory, const std::filesystem::path& name,
                                  int& error) {
  error = 0;
  std::filesystem::path target = name;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    std::string at = AtName(directory, target).string();
    struct stat status {};
    if (::fstatat(AtFd(directory), at.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(status.st_mode)) {
      return target;
    }
    char buffer[4096];
    ssize_t length = ::readlinkat(AtFd(directory), at.c_str(), buffer, sizeof buffer);
    if (length < 0 || static_cast<size_t>(length) == sizeof buffer) {
      error = length < 0 ? errno : ENAMETOOLONG;
      return target;
    }
    std::filesystem::path next(std::string(buffer, static_cast<size_t>(length)));
    target = next.is_absolute() ? next : (target.parent_path() / next).lexically_normal();
  }
  error = ELOOP;
  return target;
}

std::optional<FileError> ReplaceFile(const FileDirectory& directory,
                                     const std::filesystem::path& name, std::string_view contents,
                                     const FilePatch* patch) {
  // A link is kept and what it points at is replaced, so a user who links SKELETON.MNU to a
  // shared catalogue keeps that arrangement.
  int linkError = 0;
  std::filesystem::path target = FollowLinks(directory, name, linkError);
  if (linkError != 0) return FileErrorFromErrno(ShownName(directory, name), kCannotWrite, linkError);
  bool closeParent = false;
  int parentFd = OpenParent(directory, target, closeParent);
  // Only a directory opened here can fail; the file's own directory may be the current one.
  if (closeParent && parentFd < 0) return AccessFailure(directory, target, kCannotWrite, errno);
  auto finish = [&](std::optional<FileError> result) {
    if (closeParent) ::close(parentFd);
    return result;
  };
  std::string base = target.filename().string();
  std::string shown = ShownName(directory, name);
  struct stat existing {};
  bool exists = ::fstatat(parentFd, base.c_str(), &existing, 0) == 0;
  if (!exists && errno != ENOENT) return finish(AccessFailure(directory, target, kCannotWrite, errno));
  if (exists) {
    // Renaming over a FIFO or a device would silently put a file where the user had put
    // something else.
    if (!S_ISREG(existing.st_mode)) {
      return finish(NotRegularFileError(shown, kCannotWrite, existing.st_mode));
    }
    // A file its owner has made read-only is not replaced behind their back.
    if (::faccessat(parentFd, base.c_str(), W_OK, AT_EACCESS) != 0) {
      return finish(FileErrorFromErrno(shown, kCannotWrite, errno));
    }
  }
  // A copy would leave the file's other names with the old contents.
  bool inPlace = exists && existing.st_nlink > 1;
  if (!inPlace) {
    std::string temporary;
    int fd = CreateTemporary(parentFd, base, temporary);
    int error = fd < 0 ? errno : 0;
    struct stat made {};
    if (fd >= 0 && ::fstat(fd, &made) != 0) error = errno;
    // The copy keeps the old file's owner and group, or it is written in place: in a shared
    // directory the next user must find the file as the last one left it.
    if (error == 0 && exists && (made.st_uid != existing.st_uid || made.st_gid != existing.st_gid)) {
      if (::fchown(fd, made.st_uid != existing.st_uid ? existing.st_uid : static_cast<uid_t>(-1),
                   made.st_gid != existing.st_gid ? existing.st_gid : static_cast<gid_t>(-1)) != 0) {
        error = EPERM;
      }
    }
    if (error == 0) {
      mode_t mode = existing.st_mode & 07777;
      if (!exists) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
      }
      // After the chown, which clears the set-id bits.
      if (::fchmod(fd, mode) != 0) error = errno;
    }
    if (error == 0 && (!WriteAll(fd, contents) || ::fsync(fd) != 0)) error = errno;
    if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::renameat(parentFd, temporary.c_str(), parentFd, base.c_str()) != 0) {
      error = errno;
    }
    if (error == 0) {
      ::fsync(parentFd);  // fails harmlessly where the directory could only be opened as a path
      return finish(std::nullopt);
    }
    if (fd >= 0) ::unlinkat(parentFd, temporary.c_str(), 0);
    if (!exists || !InPlaceCanDo(error)) {
      // Without a file to write in place, a directory that refused the copy is the one named.
      bool directoryRefused = fd < 0 && (error == EACCES || error == EPERM || error == EROFS);
      return finish(FileErrorFromErrno(
          directoryRefused ? ShownDirectory(directory, target.parent_path()) : shown,
          kCannotWrite, error));
    }
  }
  FilePatch whole{0, contents};
  std::optional<FileError> result =
      WriteInPlace(directory, target, patch ? *patch : whole, patch == nullptr);
  if (result && result->fileName == ShownName(directory, target)) result->fileName = shown;
  return finish(result);
}

std::optional<FileError> CheckWritable(const FileDirectory& directory,
                                       const std::filesystem::path& name) {
  std::string shown = ShownName(directory, name);
  int linkError = 0;
  std::filesystem::path target = FollowLinks(directory, name, linkError);
  if (linkError != 0) return FileErrorFromErrno(shown, kCannotWrite, linkError);
  std::filesystem::path at = AtName(directory, target);
  struct stat status {};
  if (::fstatat(AtFd(directory), at.c_str(), &status, 0) != 0) {
    FileError error = AccessFailure(directory, target, kCannotWrite, errno);
    if (error.fileName == ShownName(directory, target)) error.fileName = shown;
    return error;
  }
  if (!S_ISREG(status.st_mode)) return NotRegularFileError(shown, kCannotWrite, status.st_mode);
  if (::faccessat(AtFd(directory), at.c_str(), W_OK, AT_EACCESS) != 0) {
    return FileErrorFromErrno(shown, kCannotWrite, errno);
  }
  return std::nullopt;
}

std::optional<FileError> WriteInPlace(const FileDirectory& directory,
                                      const std::filesystem::path& name, const FilePatch& patch,
                                      bool truncate) {
  std::string shown = ShownName(directory, name);
  // No O_CREAT: the file must be the one there, or nothing is written.
  int fd = ::openat(AtFd(directory), AtName(directory, name).c_str(),
                    O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return AccessFailure(directory, name, kCannotWrite, errno);
  auto fail = [&](int error) {
    ::close(fd);
    return FileErrorFromErrno(shown, kCannotWrite, error);
  };
  struct stat status {};
  if (::fstat(fd, &status) != 0) return fail(errno);
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return NotRegularFileError(shown, kCannotWrite, status.st_mode);
  }
  off_t end = patch.offset + static_cast<off_t>(patch.bytes.size());
  // A write that can only partly succeed must not start: past the file-size limit, or into
  // holes of a sparse file or past its end on a full disk, whose blocks are claimed first.
  rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(end) > limit.rlim_cur) {
    return fail(EFBIG);
  }
  if (!patch.bytes.empty() &&
      ::fallocate(fd, FALLOC_FL_KEEP_SIZE, patch.offset, static_cast<off_t>(patch.bytes.size())) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    return fail(errno);
  }
  ssize_t written;
  do {
    written = ::pwrite(fd, patch.bytes.data(), patch.bytes.size(), patch.offset);
  } while (written < 0 && errno == EINTR);
  // A short write has stored part of the bytes; the rest is reported as a full disk.
  int error = written < 0 ? errno : static_cast<size_t>(written) < patch.bytes.size() ? ENOSPC : 0;
  if (error == 0 && truncate && status.st_size > end && ::ftruncate(fd, end) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return FileErrorFromErrno(shown, kCannotWrite, error);
  return std::nullopt;
}

std::optional<FileError> ReadFileStart(const FileDirectory& directory,
                                       const std::filesystem::path& name, size_t limit,
                                       std::string& contents) {
  OpenedFile opened = OpenRegularFile(directory, name);
  if (opened.missing) return FileErrorFromErrno(ShownName(directory, name), kCannotRead, ENOENT);
  if (opened.error) return opened.error;
  std::optional<FileError> error = ReadOpenFile(opened.fd, ShownName(directory, name), limit, contents);
  ::close(opened.fd);
  return error;
}

std::optional<FileError> ReadOpenFile(int fd, const std::string& shown, size_t limit,
                                      std::string& contents) {
  contents.clear();
  char buffer[8192];
  while (contents.size() < limit) {
    ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit - contents.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      return FileErrorFromErrno(shown, kCannotRead, errno);
    }
    if (got == 0) break;
    contents.append(buffer, static_cast<size_t>(got));
  }
  return std::nullopt;
}

void RemoveUnfinishedReplacements(const FileDirectory& directory, std::string_view fileName) {
  int listing = ::openat(AtFd(directory), AtName(directory, ".").c_str(),
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return;
  }
  std::string prefix = std::string(fileName) + std::string(kTemporaryInfix);
  std::vector<std::string> ours;
  while (const dirent* entry = ::readdir(entries)) {
    std::string_view name = entry->d_name;
    // The six characters are letters and digits.
    if (name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
        std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                    [](unsigned char c) { return std::isalnum(c) != 0; })) {
      ours.emplace_back(name);
    }
  }
  for (const std::string& name : ours) {
    struct stat status {};
    if (::fstatat(listing, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode)) {
      ::unlinkat(listing, name.c_str(), 0);
    }
  }
  ::closedir(entries);
}

}  // namespace keyform
