// End to end: the real keyform in a private tmux server, left waiting in the catalogue menu's
// blinking choice field. A field polls the keyboard with a short timeout, so while nobody types
// the program must sleep nearly all the time. Measured in CPU ticks from /proc.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "testing/test_support.h"
#include "tests/tmux_session.h"

namespace keyform {
namespace {

using testing::ShellQuote;

std::string Row(const std::string& capture, int row) {
  std::istringstream lines(capture);
  std::string line;
  for (int n = 1; n <= row && std::getline(lines, line); ++n) {
  }
  return line;
}

TEST(FieldIdle, BlinkingFieldInTheRealTerminalBarelyUsesTheProcessor) {
  if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";

  testing::TempDirectory directory;
  testing::TmuxSession tmux("cd " + ShellQuote(directory.path().string()) +
                            " && exec env TERM=tmux-256color LC_ALL=C.UTF-8 " +
                            ShellQuote(KEYFORM_BINARY));
  ASSERT_TRUE(tmux.started());

  // Past the two "press a key" waits to the catalogue menu and its choice field.
  const std::string kMenuLine = " 1-Change Skeleton Names  2-Select Skeleton  3-Exit";
  std::string capture;
  for (int attempt = 0; attempt < 200; ++attempt) {
    capture = tmux.Capture();
    if (capture.find(kMenuLine) != std::string::npos) break;
    if (capture.find("Please press the ENTER key") != std::string::npos) {
      tmux.SendKeys("Enter");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ASSERT_NE(std::string::npos, capture.find(kMenuLine)) << capture;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let the menu finish drawing

  long pid = tmux.PanePid();
  ASSERT_GT(pid, 0);
  long before = testing::CpuTicks(pid);
  ASSERT_GE(before, 0);

  // Wait a few seconds in the field, looking now and then at its cell: it must keep blinking
  // between the cursor glyph and "-", or the process would be idle for the wrong reason.
  const int kSeconds = 6;
  bool sawGlyph = false, sawDash = false;
  for (int look = 0; look < kSeconds * 10; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string row = Row(tmux.Capture(), 24);
    if (row.find("Function: \u25d8") == 0) sawGlyph = true;
    if (row.find("Function: -") == 0) sawDash = true;
  }
  long after = testing::CpuTicks(pid);
  ASSERT_GE(after, 0) << "keyform ended while it should wait";
  EXPECT_TRUE(sawGlyph && sawDash) << "the field is not blinking\n" << tmux.Capture();

  // A field that spun instead of polling would take all of a core; one that polls takes a
  // small fraction of one percent. Sanitized builds do the same work several times slower.
#if defined(__SANITIZE_ADDRESS__)
  const double kShare = 0.01;
#else
  const double kShare = 0.005;
#endif
  double allowed = kShare * static_cast<double>(::sysconf(_SC_CLK_TCK)) * kSeconds;
  EXPECT_LT(static_cast<double>(after - before), allowed)
      << (after - before) << " ticks in " << kSeconds << " s of waiting";
}

}  // namespace
}  // namespace keyform
