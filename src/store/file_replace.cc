#include "store/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace keyform {
namespace {

FileError ErrorFor(const std::filesystem::path& path, int error) {
  return FileErrorFromErrno(path, error);
}

bool WriteAll(int fd, std::string_view contents) {
  while (!contents.empty()) {
    ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    contents.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

FileError FileErrorFromErrno(const std::filesystem::path& path, int error) {
  const char* cause = error == ENOSPC || error == EFBIG || error == EDQUOT ? "Disk full"
                      : error == EACCES || error == EPERM || error == EROFS
                          ? "Permission denied (write-protected)"
                          : nullptr;
  return FileError{path.filename().string(), cause ? cause : std::strerror(error)};
}

std::string FileErrorReport(const FileError& error) {
  return error.cause + " in file " + error.fileName;
}

std::optional<FileError> ReplaceFile(const std::filesystem::path& path, std::string_view contents) {
  std::filesystem::path directory = path.parent_path().empty() ? "." : path.parent_path();
  // A file its owner has made read-only is not replaced behind their back.
  if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) {
    return ErrorFor(path, errno);
  }
  std::string pattern = (directory / (path.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return ErrorFor(path, errno);
  if (!WriteAll(fd, contents) || ::fsync(fd) != 0) {
    int error = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    return ErrorFor(path, error);
  }
  // The new file keeps the old one's permissions, or gets those of a newly created file,
  // not mkstemp's private ones.
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) {
    ::fchmod(fd, old.st_mode & 07777);
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  if (::close(fd) != 0 || ::rename(pattern.c_str(), path.c_str()) != 0) {
    int error = errno;
    ::unlink(pattern.c_str());
    return ErrorFor(path, error);
  }
  int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (directoryFd >= 0) {
    ::fsync(directoryFd);
    ::close(directoryFd);
  }
  return std::nullopt;
}

std::optional<FileError> ReadWholeFile(const std::filesystem::path& path, std::string& contents) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return ErrorFor(path, errno);
  contents.clear();
  char buffer[8192];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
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

}  // namespace keyform
