#include "store/file_replace.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "console/write_all.h"

namespace keyform {
namespace {

FileError ErrorFor(const std::filesystem::path& path, int error) {
  return FileErrorFromErrno(path, error);
}


// How many links in a row are followed before a names or data file counts as unreachable,
// as the kernel's own limit does.
constexpr int kMaxLinkHops = 40;

// The file a write to `path` must replace: a link is kept and what it points at is replaced,
// so a user who links SKELETON.MNU to a shared catalogue keeps that arrangement.
std::filesystem::path WriteTarget(const std::filesystem::path& path, int& error) {
  error = 0;
  std::filesystem::path target = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    std::error_code failure;
    std::filesystem::file_status status = std::filesystem::symlink_status(target, failure);
    if (!std::filesystem::is_symlink(status)) return target;
    std::filesystem::path next = std::filesystem::read_symlink(target, failure);
    if (failure) {
      error = failure.value();
      return target;
    }
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  error = ELOOP;
  return target;
}

}  // namespace

FileError NotRegularFileError(const std::filesystem::path& path, mode_t mode) {
  return S_ISDIR(mode) ? FileErrorFromErrno(path, EISDIR)
                       : FileError{path.filename().string(), "Not a regular file"};
}

OpenedFile OpenRegularFile(const std::filesystem::path& path) {
  OpenedFile opened;
  // Without O_NONBLOCK a FIFO in the file's place would wait for a writer for ever.
  opened.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (opened.fd < 0) {
    opened.missing = errno == ENOENT;
    if (!opened.missing) opened.error = ErrorFor(path, errno);
    return opened;
  }
  struct stat status {};
  if (::fstat(opened.fd, &status) != 0) {
    opened.error = ErrorFor(path, errno);
  } else if (!S_ISREG(status.st_mode)) {
    opened.error = NotRegularFileError(path, status.st_mode);
  }
  if (opened.error) {
    ::close(opened.fd);
    opened.fd = -1;
  }
  return opened;
}

FileError FileErrorFromErrno(const std::filesystem::path& path, int error) {
  const char* cause = error == ENOSPC || error == EFBIG || error == EDQUOT ? "Disk full"
                      : error == EACCES || error == EPERM || error == EROFS
                          ? "Permission denied (write-protected)"
                          : nullptr;
  return FileError{path.filename().string(), cause ? cause : std::strerror(error), error};
}

std::string FileErrorReport(const FileError& error) {
  return error.cause + " in file " + error.fileName;
}

std::optional<FileError> ReplaceFile(const std::filesystem::path& named, std::string_view contents) {
  int linkError = 0;
  std::filesystem::path path = WriteTarget(named, linkError);
  if (linkError != 0) return ErrorFor(named, linkError);
  std::filesystem::path directory = path.parent_path().empty() ? "." : path.parent_path();
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) {
    // Renaming over a FIFO or a device would silently put a file where the user had put
    // something else.
    if (!S_ISREG(existing.st_mode)) return NotRegularFileError(named, existing.st_mode);
    // A file its owner has made read-only is not replaced behind their back.
    if (::access(path.c_str(), W_OK) != 0) return ErrorFor(named, errno);
  }
  std::string pattern =
      (directory / (path.filename().string() + std::string(kTemporaryInfix) + "XXXXXX")).string();
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return ErrorFor(named, errno);
  if (!WriteAll(fd, contents) || ::fsync(fd) != 0) {
    int error = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    return ErrorFor(named, error);
  }
  // The new file keeps the old one's permissions, or gets those of a newly created file,
  // not mkstemp's private ones.
  if (existing.st_mode != 0) {
    ::fchmod(fd, existing.st_mode & 07777);
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  if (::close(fd) != 0 || ::rename(pattern.c_str(), path.c_str()) != 0) {
    int error = errno;
    ::unlink(pattern.c_str());
    return ErrorFor(named, error);
  }
  int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (directoryFd >= 0) {
    ::fsync(directoryFd);
    ::close(directoryFd);
  }
  return std::nullopt;
}

std::optional<FileError> WriteInPlace(const std::filesystem::path& path, off_t offset,
                                      std::string_view bytes) {
  // No O_CREAT: the file must be the one there, or nothing is written.
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return ErrorFor(path, errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    int error = errno;
    ::close(fd);
    return ErrorFor(path, error);
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return NotRegularFileError(path, status.st_mode);
  }
  // A write that can only partly succeed must not start: past the file-size limit, or into
  // holes of a sparse file on a full disk, whose blocks are claimed first.
  rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(offset) + bytes.size() > limit.rlim_cur) {
    ::close(fd);
    return ErrorFor(path, EFBIG);
  }
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, static_cast<off_t>(bytes.size())) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    int error = errno;
    ::close(fd);
    return ErrorFor(path, error);
  }
  ssize_t written;
  do {
    written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
  } while (written < 0 && errno == EINTR);
  // A short write has stored part of the records; the rest is reported as a full disk.
  int error = written < 0 ? errno : static_cast<size_t>(written) < bytes.size() ? ENOSPC : 0;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return ErrorFor(path, error);
  return std::nullopt;
}

std::optional<FileError> ReadFileStart(const std::filesystem::path& path, size_t limit,
                                       std::string& contents) {
  OpenedFile opened = OpenRegularFile(path);
  if (opened.missing) return ErrorFor(path, ENOENT);
  if (opened.error) return opened.error;
  int fd = opened.fd;
  contents.clear();
  char buffer[8192];
  while (contents.size() < limit) {
    ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit - contents.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      return ErrorFor(path, error);
    }
    if (got == 0) break;
    contents.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return std::nullopt;
}

void RemoveUnfinishedReplacements(const std::filesystem::path& directory,
                                  std::string_view fileName) {
  std::string prefix = std::string(fileName) + std::string(kTemporaryInfix);
  std::error_code failure;
  for (const auto& entry : std::filesystem::directory_iterator(directory, failure)) {
    std::string name = entry.path().filename().string();
    // mkstemp's six characters are letters and digits.
    bool ours = name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
                std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                            [](unsigned char c) { return std::isalnum(c) != 0; });
    std::error_code ignored;
    if (ours && entry.is_regular_file(ignored) && !entry.is_symlink(ignored)) {
      std::filesystem::remove(entry.path(), ignored);
    }
  }
}

}  // namespace keyform
