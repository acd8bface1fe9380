// End to end: keyecho (the real terminal backend) in a detached tmux session of 80 by 25. Keys
// go in with send-keys; the pane is captured and compared.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/cp437.h"
#include "console/key_codes.h"
#include "test/keyform_pane.h"
#include "test/need_tool.h"

namespace keyform {
namespace {

using test::Lines;
using test::StyledCell;
using test::StyledRows;
using test::TmuxSession;

// keyecho answers at once: ten seconds for a screen is plenty.
constexpr std::chrono::seconds kPatience(10);

struct Setting {
  const char* term;
  const char* locale;  ///< LC_ALL for keyecho; C makes it switch to a UTF-8 character type itself
  int colours;         ///< COLORS of the terminal description
  bool alternateScreen = true;  ///< the description has one (smcup), so the shell's screen comes back
};

void PrintTo(const Setting& setting, std::ostream* out) {
  *out << "TERM=" << setting.term << " LC_ALL=" << setting.locale;
}

std::string SettingName(const testing::TestParamInfo<Setting>& info) {
  std::string name = std::string(info.param.term) + "_" + info.param.locale;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// keyecho between two marks: the shell's text before it, and its exit status and whether the
// terminal modes came back unchanged after it.
std::string KeyechoCommand(const Setting& setting, const std::string& redirection = "") {
  return std::string("echo BEFORE-KEYECHO; modes=$(stty -g); env -u COLORTERM LC_ALL=") + setting.locale +
         " TERM=" + setting.term + " " + KEYECHO_BINARY + redirection +
         "; status=$?; [ \"$(stty -g)\" = \"$modes\" ] && echo modes-restored; echo exit=$status; "
         "sleep 60";
}

// Starts keyecho and waits for its first screen.
std::unique_ptr<TmuxSession> StartKeyecho(const Setting& setting) {
  auto pane = std::make_unique<TmuxSession>(KeyechoCommand(setting));
  EXPECT_TRUE(pane->started());
  std::string capture = pane->WaitFor("keyecho pid", kPatience);
  EXPECT_NE(std::string::npos, capture.find("keyecho pid")) << capture;
  return pane;
}

pid_t KeyechoPid(const TmuxSession& pane) {
  std::string capture = pane.Capture();
  size_t at = capture.find("keyecho pid ");
  return at == std::string::npos ? 0 : std::atoi(capture.c_str() + at + 12);
}

// After keyecho has ended: the shell's screen is back, with the modes and status it reports.
// Without an alternate screen keyecho's screen is cleared (after a fault it stays), and the
// shell goes on below what is left.
void ExpectGivenBack(const TmuxSession& pane, int status, bool alternateScreen = true) {
  std::string exitLine = "exit=" + std::to_string(status);
  std::string capture = pane.WaitFor(exitLine, kPatience);
  EXPECT_NE(std::string::npos, capture.find(exitLine)) << capture;
  EXPECT_NE(std::string::npos, capture.find("modes-restored")) << capture;
  if (alternateScreen) {
    EXPECT_NE(std::string::npos, capture.find("BEFORE-KEYECHO")) << capture;
    EXPECT_EQ(std::string::npos, capture.find("keyecho pid")) << capture;
  } else {
    std::vector<std::string> lines = Lines(capture);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    ASSERT_GE(lines.size(), 2u) << capture;
    EXPECT_EQ(exitLine, lines.back()) << "the shell goes on at the bottom:\n" << capture;
  }
  EXPECT_EQ("0 1 0", pane.Display("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag}"));
}

class KeyechoInTmuxEndToEnd : public testing::TestWithParam<Setting> {
 protected:
  void SetUp() override {
    KEYFORM_NEED(test::TmuxAvailable(), "tmux is not installed");
  }
  std::unique_ptr<TmuxSession> Start() const { return StartKeyecho(GetParam()); }
};

TEST_P(KeyechoInTmuxEndToEnd, KeysArriveAsPcCodes) {
  struct KeyCase {
    const char* tmuxKey;
    std::string echo;
  };
  auto ext = [](int code) { return "ext " + std::to_string(code); };
  auto ord = [](int code) { return "ord " + std::to_string(code); };
  const KeyCase cases[] = {
      {"F1", ext(kF1)},           {"F10", ext(kF10)},           {"S-F1", ext(ShiftF(1))},
      {"S-F10", ext(ShiftF(10))}, {"C-F1", ext(CtrlF(1))},      {"C-F10", ext(CtrlF(10))},
      {"M-F1", ext(AltF(1))},     {"M-F10", ext(AltF(10))},     {"Home", ext(kHome)},
      {"Up", ext(kUp)},           {"PPage", ext(kPageUp)},      {"Left", ext(kLeft)},
      {"Right", ext(kRight)},     {"End", ext(kEnd)},           {"Down", ext(kDown)},
      {"NPage", ext(kPageDown)},  {"IC", ext(kInsert)},         {"DC", ext(kDelete)},
      {"C-Left", ext(kCtrlLeft)}, {"C-Right", ext(kCtrlRight)}, {"BSpace", ord(kBackspaceCode)},
      {"Enter", ord(kEnterCode)}, {"C-j", ord(kEnterCode)},     {"Escape", ord(kEscapeCode)},
      {"M-s", ext(kAltS)},        {"M-d", ext(kAltD)},          {"M-r", ext(kAltR)},
      {"M-i", ext(kAltI)},        {"M-e", ext(kAltE)},          {"C-c", "ord 3"},
      {"a", "ord 97"},            {"é", "ord 130"},             {"░", "ord 176"},
      {"╔", "ord 201"},           {"€", ext(kUnknownCode)},     {"Escape", ord(kEscapeCode)},
      // Characters with a control code's number are characters, not ESC, ENTER or Backspace.
      {"←", "ord 27 glyph"},      {"♪", "ord 13 glyph"},        {"◘", "ord 8 glyph"},
  };
  std::unique_ptr<TmuxSession> pane = Start();
  int count = 0;
  for (const KeyCase& c : cases) {
    pane->SendKeys(c.tmuxKey);
    std::string prefix = "#" + std::to_string(++count) + " ";
    std::string capture = pane->WaitFor(prefix, kPatience);
    std::string echo = "(nothing)";
    for (const std::string& line : Lines(capture)) {
      if (line.rfind(prefix, 0) == 0) echo = line.substr(prefix.size());
    }
    EXPECT_EQ(c.echo, echo) << "key " << c.tmuxKey << "\n" << capture;
    if (echo == "(nothing)") break;  // the rest would only repeat this failure
  }
  pane->SendKeys("q");
  pane->SendKeys("q");
  ExpectGivenBack(*pane, 0, GetParam().alternateScreen);
}

TEST_P(KeyechoInTmuxEndToEnd, ABurstOfBytesArrivesWholeAndInOrder) {
  std::unique_ptr<TmuxSession> pane = Start();
  // "ab", an escape sequence no terminal description knows, "é" in UTF-8, a line feed: one write.
  pane->Tmux("send-keys -t main -H 61 62 1b 5b 31 3b 39 58 c3 a9 0a");
  std::string capture = pane->WaitFor("#5 ", kPatience);
  std::vector<std::string> lines = Lines(capture);
  ASSERT_GE(lines.size(), 25u) << capture;
  std::vector<std::string> log(lines.begin() + 20, lines.begin() + 25);
  EXPECT_EQ((std::vector<std::string>{"#1 ord 97", "#2 ord 98", "#3 ext 0", "#4 ord 130", "#5 ord 13"}),
            log)
      << capture;
}

TEST_P(KeyechoInTmuxEndToEnd, RingsTheTerminalBell) {
  std::unique_ptr<TmuxSession> pane = Start();
  EXPECT_EQ("0", pane->Display("#{window_bell_flag}"));
  pane->SendKeys("b");
  // keyecho rings before it shows the key, and tmux takes the output in order.
  std::string capture = pane->WaitFor("#1 ord 98", kPatience);
  ASSERT_NE(std::string::npos, capture.find("#1 ord 98")) << capture;
  EXPECT_EQ("1", pane->Display("#{window_bell_flag}"));
}

TEST_P(KeyechoInTmuxEndToEnd, DrawsEveryCp437Glyph) {
  std::unique_ptr<TmuxSession> pane = Start();
  std::vector<std::string> lines = Lines(pane->Capture());
  ASSERT_GE(lines.size(), 18u);
  const char* hex = "0123456789ABCDEF";
  for (int high = 0; high < 16; ++high) {
    std::string expected = std::string(1, hex[high]) + "_ ";
    for (int low = 0; low < 16; ++low) {
      AppendUtf8(expected, Cp437ToUnicode(static_cast<uint8_t>(high * 16 + low)));
      if (low < 15) expected += ' ';
    }
    EXPECT_EQ(expected, lines[2 + high]) << "codes " << hex[high] << "0 to " << hex[high] << "F";
  }
  // Spelled out, so that a wrong table cannot agree with itself: codes 1, 2, 31, 127, 201, 176.
  EXPECT_EQ(0u, lines[2].find("0_   ☺ ☻ ♥")) << lines[2];
  EXPECT_NE(std::string::npos, lines[3].find("▲ ▼")) << lines[3];
  EXPECT_NE(std::string::npos, lines[9].find("~ ⌂")) << lines[9];
  EXPECT_EQ(0u, lines[13].find("B_ ░ ▒ ▓ │")) << lines[13];
  EXPECT_NE(std::string::npos, lines[14].find("╚ ╔ ╩")) << lines[14];
}

TEST_P(KeyechoInTmuxEndToEnd, ShowsThePcColours) {
  std::unique_ptr<TmuxSession> pane = Start();
  std::vector<std::vector<StyledCell>> rows = StyledRows(pane->CaptureWithEscapes());
  ASSERT_GE(rows.size(), 19u);
  const std::vector<StyledCell>& row = rows[18];
  ASSERT_GE(row.size(), 56u);
  // PC order is black, blue, green, cyan, red, magenta, brown, white; ANSI order differs.
  const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  bool brightColours = GetParam().colours >= 16;
  for (int colour = 0; colour < 16; ++colour) {
    const StyledCell& cell = row[3 + 2 * colour];
    SCOPED_TRACE("foreground " + std::to_string(colour));
    ASSERT_EQ(std::string(1, static_cast<char>('A' + colour)), cell.glyph);
    bool bright = colour >= 8;
    EXPECT_EQ((bright && brightColours ? 90 : 30) + ansi[colour & 7], cell.foreground);
    EXPECT_EQ(bright && !brightColours, cell.bold);
    EXPECT_EQ(40, cell.background);
    EXPECT_FALSE(cell.blink);
  }
  for (int colour = 0; colour < 8; ++colour) {
    const StyledCell& cell = row[37 + 2 * colour];
    SCOPED_TRACE("background " + std::to_string(colour));
    ASSERT_EQ(std::string(1, static_cast<char>('0' + colour)), cell.glyph);
    EXPECT_EQ(40 + ansi[colour], cell.background);
    EXPECT_EQ(brightColours ? 97 : 37, cell.foreground);
  }
  EXPECT_EQ("*", row[55].glyph);
  EXPECT_TRUE(row[55].blink);
  EXPECT_EQ(37, row[55].foreground);
}

TEST_P(KeyechoInTmuxEndToEnd, FollowsTheTerminalSize) {
  std::unique_ptr<TmuxSession> pane = Start();
  pane->Tmux("resize-window -t main -x 60 -y 20");
  std::string capture = pane->WaitFor("at least 80 by 25", kPatience);
  EXPECT_EQ(0u, capture.find("Please make the terminal at least 80 by 25 (it is 60 by 20).")) << capture;
  // Refused while the screen cannot be shown: the user cannot see what a key would do.
  pane->SendKeys("x");
  capture = pane->WaitFor("at least 80 by 25", kPatience);
  EXPECT_NE(std::string::npos, capture.find("(it is 60 by 20)")) << capture;

  // Larger than 80 by 25: the screen sits in the middle, inside the border colour (blue).
  pane->Tmux("resize-window -t main -x 100 -y 31");
  pane->WaitFor("keyecho pid", kPatience);
  pane->SendKeys("x");
  capture = pane->WaitFor("#1 ord 120", kPatience);
  std::vector<std::string> lines = Lines(capture);
  ASSERT_GE(lines.size(), 26u) << capture;
  EXPECT_EQ(0u, lines[3].find("          keyecho pid")) << capture;
  EXPECT_EQ(0u, lines[5].find("          0_   ☺ ☻")) << capture;
  EXPECT_EQ(0u, lines[23].find("          #1 ord 120")) << capture;
  std::vector<std::vector<StyledCell>> styled = StyledRows(pane->CaptureWithEscapes());
  ASSERT_GE(styled.size(), 4u);
  ASSERT_FALSE(styled[3].empty());
  EXPECT_EQ(44, styled[3][0].background) << "the margin left of row 1 is not blue";

  pane->Tmux("resize-window -t main -x 80 -y 25");
  capture = pane->WaitFor([](const std::string& text) { return text.rfind("keyecho pid", 0) == 0; },
                         kPatience);
  EXPECT_EQ(0u, capture.find("keyecho pid")) << capture;
  pane->SendKeys("y");
  EXPECT_NE(std::string::npos, pane->WaitFor("#2 ord 121", kPatience).find("#2 ord 121"));
  pane->SendKeys("q");
  pane->SendKeys("q");
  ExpectGivenBack(*pane, 0, GetParam().alternateScreen);
}

TEST_P(KeyechoInTmuxEndToEnd, StopSignalsEndTheRunCleanly) {
  struct SignalCase {
    int signal;
    bool duringPause;
  };
  for (SignalCase c : {SignalCase{SIGTERM, false}, SignalCase{SIGHUP, true}, SignalCase{SIGINT, false}}) {
    SCOPED_TRACE("signal " + std::to_string(c.signal) + (c.duringPause ? " during a pause" : ""));
    std::unique_ptr<TmuxSession> pane = Start();
    if (c.duringPause) {
      pane->SendKeys("p");
      EXPECT_NE(std::string::npos, pane->WaitFor("pausing", kPatience).find("pausing"));
    }
    pid_t pid = KeyechoPid(*pane);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(0, ::kill(pid, c.signal));
    ExpectGivenBack(*pane, 128 + c.signal, GetParam().alternateScreen);
  }
}

TEST_P(KeyechoInTmuxEndToEnd, FatalSignalStillGivesTheTerminalBack) {
  std::unique_ptr<TmuxSession> pane = Start();
  pid_t pid = KeyechoPid(*pane);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(0, ::kill(pid, SIGSEGV));
  ExpectGivenBack(*pane, 128 + SIGSEGV, GetParam().alternateScreen);
}

TEST_P(KeyechoInTmuxEndToEnd, EndOfInputEndsTheRun) {
  auto pane = std::make_unique<TmuxSession>(KeyechoCommand(GetParam(), " </dev/null"));
  ASSERT_TRUE(pane->started());
  ExpectGivenBack(*pane, 0, GetParam().alternateScreen);
}

class KeyechoIdleEndToEnd : public test::TmuxTest {};

TEST_F(KeyechoIdleEndToEnd, WaitsWithoutSpinning) {
  std::unique_ptr<TmuxSession> pane = StartKeyecho({"tmux-256color", "C", 256});
  pid_t pid = KeyechoPid(*pane);
  ASSERT_GT(pid, 0);
  long before = test::CpuTicks(pid);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  long used = test::CpuTicks(pid) - before;
  // Busy waiting would use about all of the 2 s (200 ticks at 100 Hz).
  EXPECT_LT(used, 0.1 * 2 * ::sysconf(_SC_CLK_TCK)) << used << " ticks while idle";
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyechoInTmuxEndToEnd,
                         testing::Values(Setting{"tmux-256color", "C", 256},
                                           Setting{"xterm-256color", "C.UTF-8", 256},
                                           Setting{"screen-256color", "C", 256},
                                           Setting{"xterm", "C", 8},
                                           Setting{"linux", "C", 8, false}),
                         SettingName);

}  // namespace
}  // namespace keyform
