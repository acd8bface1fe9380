// End to end: keyform in tmux with a client attached and focus-events on. While another window
// is shown, tmux tells keyform that it lost the focus: the cursor glyph stays on and keyform
// sleeps without waking; shown again, it blinks on. In the catalogue's field and in the editor.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "test/keyform_pane.h"
#include "test/need_tool.h"
#include "test/test_support.h"

namespace keyform {
namespace {

using test::Has;
using test::PaneRow;
using test::TmuxSession;

constexpr const char* kGlyph = "\u25d8";  // the cursor glyph, CP437 code 8

// Voluntary context switches of process `pid`: each sleep that ends is one; -1 when it has gone.
long Wakeups(long pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  }
  return -1;
}

// Whether process `pid` sleeps in ppoll without a time limit (its third argument is null), as
// /proc tells: keyform has taken the report that the focus went and waits for a key alone.
bool SleepsWithoutTimeLimit(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string fds, count, timeout;
  in >> number >> fds >> count >> timeout;
  return number == SYS_ppoll && timeout == "0x0";
}

// Where the cursor blinks: its row, and that row's start with the glyph on and with it off.
struct Blink {
  const char* where;
  int row;
  std::string on, off;
};

bool Shows(const std::string& capture, const Blink& blink, const std::string& phase) {
  std::string row = PaneRow(capture, blink.row);
  return phase.empty() ? row.empty() || row[0] == ' ' : row.rfind(phase, 0) == 0;
}

class FocusEndToEnd : public test::TmuxTest {};

TEST_F(FocusEndToEnd, UnfocusedTheCursorGlyphStaysWithoutWakeUpsAndTheFocusBringsTheBlinkBack) {
  TmuxSession pane(test::KeyformSessionCommand(directory.path(), {"tmux-256color", "C.UTF-8", ""}));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.AttachClient());
  ASSERT_EQ("", test::PassBanners(pane));
  long pid = test::KeyformPid(pane);
  ASSERT_GT(pid, 0);
  pane.Tmux("new-window -d -t main 'sleep 600'");
  auto keyform = [&] { return pane.Tmux("capture-pane -p -t main:0"); };

  // The catalogue's choice field, then the editor on a blank skeleton (the cell's own blank).
  const Blink blinks[] = {{"catalogue field", 24, std::string("Function: ") + kGlyph, "Function: -"},
                          {"editor", 1, kGlyph, ""}};
  for (const Blink& blink : blinks) {
    SCOPED_TRACE(blink.where);
    if (blink.row == 1) {
      ASSERT_TRUE(Has(test::SelectSkeleton(pane, 3), "Menu of Functions"));
      pane.SendKeys("2 Enter");
      pane.WaitFor("ALT & E to ERASE");
      pane.SendKeys("Enter");
      ASSERT_TRUE(Has(pane.WaitFor("0\u2584"), "0\u2584")) << "no editor:\n" << pane.Capture();
    }
    pane.Tmux("select-window -t main:1");
    // The count starts once keyform has the report: a loaded machine may take a while to pass it.
    auto deadline = std::chrono::steady_clock::now() + test::kTmuxPatience;
    while (!SleepsWithoutTimeLimit(pid) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    long before = Wakeups(pid);
    bool alwaysOn = true;
    std::string capture;
    for (int look = 0; look < 15 && alwaysOn; ++look) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      capture = keyform();
      alwaysOn = Shows(capture, blink, blink.on);
    }
    long after = Wakeups(pid);
    EXPECT_TRUE(alwaysOn) << "the glyph is not on while unfocused:\n" << capture;
    // Blinking it would wake about six times in that while.
    EXPECT_LE(after - before, 1) << "wake-ups while unfocused";

    pane.Tmux("select-window -t main:0");
    bool sawOn = false, sawOff = false;
    deadline = std::chrono::steady_clock::now() + test::kTmuxPatience;
    while (!(sawOn && sawOff) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      capture = keyform();
      sawOn = sawOn || Shows(capture, blink, blink.on);
      sawOff = sawOff || Shows(capture, blink, blink.off);
    }
    EXPECT_TRUE(sawOn && sawOff) << "no blink after the focus came back:\n" << capture;
  }
  pane.SendKeys("Escape");
  pane.WaitFor("Menu of Functions");
  pane.SendKeys("8 Enter");
  pane.WaitFor("3-Exit");
  pane.SendKeys("3 Enter");
  ASSERT_TRUE(test::WaitForExit(pane)) << pane.Capture();
  EXPECT_TRUE(Has(pane.WaitFor("MODES=RESTORED"), "EXIT=0")) << pane.Capture();
}

}  // namespace
}  // namespace keyform
