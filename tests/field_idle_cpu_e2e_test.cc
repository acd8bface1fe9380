// End to end: the real keyform in a private tmux server, left waiting in the catalogue menu's
// blinking choice field. A field polls the keyboard with a short timeout, so while nobody types
// the program must sleep nearly all the time. Measured in CPU ticks from /proc.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "test/keyform_pane.h"
#include "test/need_tool.h"
#include "test/test_support.h"

namespace keyform {
namespace {

class FieldIdleEndToEnd : public test::TmuxTest {};

TEST_F(FieldIdleEndToEnd, BlinkingFieldInTheRealTerminalBarelyUsesTheProcessor) {
  test::TmuxSession tmux(
      test::KeyformSessionCommand(directory.path(), {"tmux-256color", "C.UTF-8", ""}));
  ASSERT_TRUE(tmux.started());

  // Past the start-up screens to the catalogue menu and its choice field.
  ASSERT_EQ("", test::PassBanners(tmux));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let the menu finish drawing

  long pid = test::KeyformPid(tmux);
  ASSERT_GT(pid, 0);
  long before = test::CpuTicks(pid);
  ASSERT_GE(before, 0);

  // Wait a few seconds in the field, looking now and then at its cell: it must keep blinking
  // between the cursor glyph and "-", or the process would be idle for the wrong reason.
  const int kSeconds = 6;
  bool sawGlyph = false, sawDash = false;
  for (int look = 0; look < kSeconds * 10; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string row = test::PaneRow(tmux.Capture(), 24);
    if (row.find("Function: \u25d8") == 0) sawGlyph = true;
    if (row.find("Function: -") == 0) sawDash = true;
  }
  long after = test::CpuTicks(pid);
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
