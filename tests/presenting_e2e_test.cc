// End to end: what keyform sends while the screen model changes between two waits. The pane's
// output is recorded (tmux pipe-pane) from the first byte, then played back through a small
// terminal of our own, screen state after screen state: the rising notice and the writer's
// progress must have been sent as they happened, not as one jump to the finished screen.
// keyform runs under a terminal description of our own with only cursor addressing, clears
// and colours, so that the playback needs no more than those.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "test/keyform_pane.h"
#include "test/need_tool.h"
#include "test/test_support.h"
#include "test/tmux_session.h"

namespace keyform {
namespace {

using test::Has;
using test::ShellQuote;
using test::TempDirectory;
using test::TmuxSession;

constexpr const char* kPlainTerminal = R"(keyform-plain|cursor addressing and colours only,
	am, xenl,
	cols#80, lines#25, colors#8, pairs#64,
	bel=^G, clear=\E[H\E[2J, cr=\r, cub1=^H, cud1=\n,
	cup=\E[%i%p1%d;%p2%dH, el=\E[K, home=\E[H,
	civis=\E[?25l, cnorm=\E[?25h,
	sgr0=\E[0m, bold=\E[1m, rev=\E[7m, blink=\E[5m,
	setaf=\E[3%p1%dm, setab=\E[4%p1%dm, op=\E[39;49m,
)";

// A terminal of 25 rows of 80 cells that understands what kPlainTerminal lets curses send.
struct Playback {
  std::vector<std::u32string> rows = std::vector<std::u32string>(25, std::u32string(80, U' '));
  int row = 0, column = 0;
  bool wrapPending = false;
};

void Put(Playback& screen, char32_t glyph) {
  if (screen.wrapPending) {
    screen.column = 0;
    if (screen.row < 24) ++screen.row;
    screen.wrapPending = false;
  }
  screen.rows[screen.row][screen.column] = glyph;
  if (screen.column == 79) {
    screen.wrapPending = true;
  } else {
    ++screen.column;
  }
}

void Csi(Playback& screen, const std::string& parameters, char final) {
  std::vector<int> numbers;
  if (parameters.empty() || parameters[0] != '?') {
    size_t at = 0;
    while (at <= parameters.size()) {
      size_t end = parameters.find(';', at);
      if (end == std::string::npos) end = parameters.size();
      numbers.push_back(std::atoi(parameters.substr(at, end - at).c_str()));
      at = end + 1;
    }
  }
  screen.wrapPending = false;
  switch (final) {
    case 'H':
      screen.row = std::clamp((numbers.size() > 0 && numbers[0] ? numbers[0] : 1) - 1, 0, 24);
      screen.column = std::clamp((numbers.size() > 1 && numbers[1] ? numbers[1] : 1) - 1, 0, 79);
      break;
    case 'J':
      for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
          if (r > screen.row || (r == screen.row && c >= screen.column) || numbers[0] == 2) {
            screen.rows[r][c] = U' ';
          }
        }
      }
      break;
    case 'K':
      for (int c = screen.column; c < 80; ++c) screen.rows[screen.row][c] = U' ';
      break;
  }
}

// Plays `bytes` and calls `look` after every character and every control sequence.
void Play(Playback& screen, const std::string& bytes,
          const std::function<void(const Playback&)>& look) {
  for (size_t at = 0; at < bytes.size();) {
    unsigned char byte = static_cast<unsigned char>(bytes[at]);
    if (byte == 0x1b && at + 1 < bytes.size() && bytes[at + 1] == '[') {
      size_t end = at + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
      if (end >= bytes.size()) break;
      Csi(screen, bytes.substr(at + 2, end - at - 2), bytes[end]);
      at = end + 1;
    } else if (byte == 0x1b) {
      at += 2;  // ESC and one more: nothing kPlainTerminal sends
    } else if (byte == '\r') {
      screen.column = 0, screen.wrapPending = false, ++at;
    } else if (byte == '\n') {
      screen.row = std::min(24, screen.row + 1), screen.wrapPending = false, ++at;
    } else if (byte == '\b') {
      screen.column = std::max(0, screen.column - 1), screen.wrapPending = false, ++at;
    } else if (byte < 0x20) {
      ++at;
    } else {
      Put(screen, NextUtf8(bytes, at));
    }
    look(screen);
  }
}

std::string RowUtf8(const Playback& screen, int row) {
  std::string text;
  for (char32_t glyph : screen.rows[row]) AppendUtf8(text, glyph);
  return text;
}

class PresentingEndToEnd : public test::TmuxTest {};

TEST_F(PresentingEndToEnd, TheRisingNoticeAndTheWritersProgressAreSentAsTheyHappen) {
  std::filesystem::create_directory(directory / "terminfo");
  test::WriteFile(directory / "plain.ti", kPlainTerminal);
  bool compiled = false;
  test::RunCommand("tic -o " + ShellQuote((directory / "terminfo").string()) + " " +
                          ShellQuote((directory / "plain.ti").string()),
                      &compiled);
  KEYFORM_NEED(compiled, "tic cannot compile a terminal description");
  std::filesystem::create_directory(directory / "work");
  const std::filesystem::path recording = directory / "recording";

  // keyform starts only after the recording has begun: the shell waits for a line first.
  TmuxSession pane("cd " + ShellQuote((directory / "work").string()) +
                   " && read go && exec " +
                   test::KeyformCommand(
                       {"keyform-plain", "", "TERMINFO=" + ShellQuote((directory / "terminfo").string())}),
                   80, 25, test::PaneOnExit::kKeep);
  ASSERT_TRUE(pane.started());
  pane.Tmux("pipe-pane -o -t main " + ShellQuote("cat >> " + ShellQuote(recording.string())));
  pane.SendKeys("Enter");
  ASSERT_EQ("", test::PassBanners(pane));
  ASSERT_TRUE(Has(test::SelectSkeleton(pane, 1), "Menu of Functions"));
  pane.SendKeys("3 Enter");
  pane.WaitFor("starting Program Line Number");
  pane.SendKeys("Enter");
  const std::filesystem::path written = directory / "work" / "SKELETON.BAS";
  pane.WaitFor([&](const std::string&) { return std::filesystem::exists(written); });
  pane.SendKeys("8 Enter");
  pane.WaitFor("Menu of SKELETONS");
  pane.SendKeys("3 Enter");
  pane.WaitFor([&](const std::string&) { return pane.PaneDead(); });
  pane.Tmux("pipe-pane -t main");
  std::string bytes = test::ReadFile(recording);
  ASSERT_FALSE(bytes.empty());

  // The notice's heading on a row with the credit screen still above it: it was rising.
  bool rising = false;
  // Every row number the writer's progress stood at (and a few half-drawn ones).
  std::set<int> progress;
  Playback screen;
  Play(screen, bytes, [&](const Playback& shown) {
    for (int r = 1; r < 25 && !rising; ++r) {
      if (!Has(RowUtf8(shown, r), "F R E E   S O F T W A R E")) continue;
      for (int above = 0; above < r; ++above) {
        rising = rising || Has(RowUtf8(shown, above), "Written by the keyform developers");
      }
    }
    std::u32string writing = shown.rows[22].substr(57, 12);
    if (writing.starts_with(U"Writing:  ")) {
      std::string number;
      for (char32_t c : writing.substr(10)) {
        if (c >= U'0' && c <= U'9') number += static_cast<char>(c);
      }
      if (!number.empty()) progress.insert(std::stoi(number));
    }
  });
  EXPECT_TRUE(rising) << "the notice was never shown below the credit screen";
  for (int r = 1; r <= 24; ++r) EXPECT_TRUE(progress.count(r)) << "never shown: Writing: " << r;
}

}  // namespace
}  // namespace keyform
