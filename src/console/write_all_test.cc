#include "console/write_all.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace keyform {
namespace {

// A non-blocking pipe fills long before the bytes are all written: WriteAll waits for the
// reader instead of dropping the rest.
TEST(WriteAll, WaitsOnAFullNonBlockingDescriptorAndLosesNothing) {
  int ends[2];
  ASSERT_EQ(0, pipe(ends));
  ASSERT_EQ(0, fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK));
  std::string bytes(1 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  std::string read;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0) read.append(buffer, static_cast<size_t>(got));
  });
  EXPECT_TRUE(WriteAll(ends[1], bytes));
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_TRUE(read == bytes) << read.size() << " of " << bytes.size() << " bytes arrived";
}

TEST(WriteAll, AFailedWriteComesBackWithItsCause) {
  int ends[2];
  ASSERT_EQ(0, pipe(ends));
  close(ends[1]);
  EXPECT_FALSE(WriteAll(ends[1], "lost"));
  EXPECT_EQ(EBADF, errno);
  close(ends[0]);
}

}  // namespace
}  // namespace keyform
