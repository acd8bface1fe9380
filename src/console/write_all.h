#pragma once
// Writing a whole buffer to a descriptor: the terminal, the UTF-8 probe and the store's
// temporary files all need it, and an interrupted or short write must not lose bytes.
#include <string_view>

namespace keyform {

/// Writes all of `bytes` to `fd`, going on after short writes and interruptions and waiting
/// while a non-blocking descriptor is full; false with errno set when a write fails.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace keyform
