#include "console/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace keyform {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      struct pollfd output {fd, POLLOUT, 0};
      ::poll(&output, 1, 100);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      // A write of nothing would repeat for ever; the caller hears of it as an I/O error.
      if (written == 0) errno = EIO;
      return false;
    }
  }
  return true;
}

}  // namespace keyform
