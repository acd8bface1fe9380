// End to end: keyecho (the real terminal backend) in a detached tmux session of 80 by 25. Keys
// go in with send-keys; the pane is captured and compared.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/cp437.h"

namespace keyform {
namespace {

// Wraps text in single quotes for sh. A quote inside closes the string, adds an escaped quote and
// opens it again, so it's becomes 'it'\''s' and everything else reaches the command unchanged.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs `command` in sh; its standard output, and whether it exited with status 0.
std::string RunCommand(const std::string& command, bool* succeeded = nullptr) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  // When the pipe cannot be opened, `succeeded` is left untouched, so callers initialise their
  // flag to false beforehand.
  if (!pipe) return output;
  char buffer[4096];
  while (size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, count);
  int status = ::pclose(pipe);
  // The raw wait status is 0 only for a normal exit with code 0; a non-zero exit, a death by
  // signal and a failing pclose all count as failure.
  if (succeeded) *succeeded = status == 0;
  return output;
}

bool HaveTmux() {
  bool found = false;
  RunCommand("command -v tmux", &found);
  return found;
}

// Splits a capture so that the index is the screen row: empty lines are kept, and the newline that
// ends the text adds no extra line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One tmux server on a private socket with one session; the server goes with the object.
class TmuxPane {
 public:
  explicit TmuxPane(const std::string& shellCommand) {
    static int sessions = 0;
    // The process id separates test programs running at the same time, the counter the panes
    // within one program, so that no two share a server.
    socket_ = "keyform-tty-" + std::to_string(::getpid()) + "-" + std::to_string(++sessions);
    // Quoted as a whole, because sh must hand the command to tmux as one argument. `started_`
    // tells that the session was created, not that keyecho came up in it.
    Tmux("new-session -d -s main -x 80 -y 25 " + ShellQuote(shellCommand), &started_);
  }
  ~TmuxPane() { Tmux("kill-server"); }
  // A copy's destructor would kill the server that the original still uses.
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  bool started() const { return started_; }
  std::string Tmux(const std::string& arguments, bool* succeeded = nullptr) const {
    // With /dev/null as its configuration, tmux ignores the user's own settings, which could
    // change key bindings or the terminal's behaviour.
    return RunCommand("tmux -L " + socket_ + " -f /dev/null " + arguments, succeeded);
  }
  // The -- ends the options, so a key that starts with a dash is not taken for one.
  void SendKey(const std::string& key) const { Tmux("send-keys -t main -- " + ShellQuote(key)); }
  std::string Capture(const std::string& options = "") const {
    return Tmux("capture-pane -p " + options + " -t main");
  }
  std::string Display(const std::string& format) const {
    std::string value = Tmux("display-message -p -t main " + ShellQuote(format));
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  // Polls the pane until `found` holds, for at most ten seconds; the last capture either way.
  std::string WaitFor(const std::function<bool(const std::string&)>& found) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string capture = Capture();
    // The condition is tested before the clock, so a capture that matches is accepted even after
    // the deadline. A timeout is not reported: callers have to check the returned text again.
    while (!found(capture) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      capture = Capture();
    }
    return capture;
  }
  std::string WaitForText(const std::string& text) const {
    return WaitFor([&](const std::string& capture) { return capture.find(text) != std::string::npos; });
  }

 private:
  std::string socket_;
  bool started_ = false;
};

struct Setting {
  const char* term;
  const char* locale;  ///< LC_ALL for keyecho; C makes it switch to a UTF-8 character type itself
};

// GoogleTest finds this overload by the argument's type and uses it to describe the parameter in
// failure messages.
void PrintTo(const Setting& setting, std::ostream* out) {
  *out << "TERM=" << setting.term << " LC_ALL=" << setting.locale;
}

// GoogleTest accepts only letters, digits and underscores in these names: xterm-256color with
// C.UTF-8 becomes xterm_256color_C_UTF_8.
std::string SettingName(const ::testing::TestParamInfo<Setting>& info) {
  std::string name = std::string(info.param.term) + "_" + info.param.locale;
  for (char& c : name) {
    // The cast matters because isalnum is undefined for a negative char.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// keyecho between two marks: the shell's text before it, and its exit status and whether the
// terminal modes came back unchanged after it.
std::string KeyechoCommand(const Setting& setting, const std::string& redirection = "") {
  // The redirection applies to keyecho alone, so both stty calls still see the pane's terminal.
  // The status is saved at once, before the comparison overwrites $?. The final sleep keeps the
  // session alive, since it would close with the shell before the pane could be captured.
  return std::string("echo BEFORE-KEYECHO; modes=$(stty -g); env LC_ALL=") + setting.locale +
         " TERM=" + setting.term + " " + KEYECHO_BINARY + redirection +
         "; status=$?; [ \"$(stty -g)\" = \"$modes\" ] && echo modes-restored; echo exit=$status; "
         "sleep 60";
}

// The SGR background code (40 to 47, 49 default) in force for the last character shown before
// `position` of a `capture-pane -e` text; colours set right before `position` do not count.
int BackgroundBefore(const std::string& capture, size_t position) {
  std::string text = capture.substr(0, position);
  // Each round cuts one colour sequence off the end: blanks followed by "\033[0m\033[37m" are left
  // as the blanks and whatever came before them.
  for (size_t start; !text.empty() && text.back() == 'm' &&
                     (start = text.rfind('\033')) != std::string::npos;) {
    text.erase(start);
  }
  if (text.empty()) return 49;
  text.pop_back();
  int background = 49;
  // Replays the remaining sequences from left to right, so the last one that touches the
  // background decides.
  for (size_t at = text.find("\033["); at != std::string::npos; at = text.find("\033[", at + 1)) {
    size_t end = text.find('m', at);
    if (end == std::string::npos) break;
    std::istringstream parameters(text.substr(at + 2, end - at - 2));
    for (std::string parameter; std::getline(parameters, parameter, ';');) {
      // An empty field counts as 0, a reset: "\033[;44m" first gives 49, then 44.
      int value = parameter.empty() ? 0 : std::atoi(parameter.c_str());
      if ((value >= 40 && value <= 47) || value == 49) background = value;
      if (value == 0) background = 49;
    }
  }
  return background;
}

class KeyechoInTmux : public ::testing::TestWithParam<Setting> {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }

  // Starts keyecho and waits for its first screen.
  std::unique_ptr<TmuxPane> Start(const std::string& redirection = "") {
    auto pane = std::make_unique<TmuxPane>(KeyechoCommand(GetParam(), redirection));
    EXPECT_TRUE(pane->started());
    std::string capture = pane->WaitForText("keyecho pid");
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value; the capture shows what came up instead.
    EXPECT_NE(std::string::npos, capture.find("keyecho pid")) << capture;
    return pane;
  }

  // Returns 0 when the header is not on screen. Callers must rule that out before kill(), where 0
  // means the test's own process group. The 12 is the length of "keyecho pid ".
  static pid_t KeyechoPid(const TmuxPane& pane) {
    std::string capture = pane.Capture();
    size_t at = capture.find("keyecho pid ");
    return at == std::string::npos ? 0 : std::atoi(capture.c_str() + at + 12);
  }

  // After keyecho has ended: the shell's screen is back, with the modes and status it reports.
  static void ExpectGivenBack(const TmuxPane& pane, int status) {
    std::string exitLine = "exit=" + std::to_string(status);
    // The shell prints the exit line last, so once it is there the line about the modes has had
    // its turn too.
    std::string capture = pane.WaitForText(exitLine);
    EXPECT_NE(std::string::npos, capture.find(exitLine)) << capture;
    EXPECT_NE(std::string::npos, capture.find("BEFORE-KEYECHO")) << capture;
    EXPECT_NE(std::string::npos, capture.find("modes-restored")) << capture;
    EXPECT_EQ(std::string::npos, capture.find("keyecho pid")) << capture;
    // Alternate screen off, cursor visible, cursor keys out of application mode.
    EXPECT_EQ("0 1 0", pane.Display("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag}"));
  }
};

TEST_P(KeyechoInTmux, KeysArriveAsPcCodes) {
  struct KeyCase {
    const char* tmuxKey;
    const char* echo;
  };
  const KeyCase cases[] = {
      {"F1", "ext 59"},      {"F10", "ext 68"},      {"S-F1", "ext 84"},    {"S-F10", "ext 93"},
      {"C-F1", "ext 94"},    {"C-F10", "ext 103"},   {"M-F1", "ext 104"},   {"M-F10", "ext 113"},
      {"Home", "ext 71"},    {"Up", "ext 72"},       {"PPage", "ext 73"},   {"Left", "ext 75"},
      {"Right", "ext 77"},   {"End", "ext 79"},      {"Down", "ext 80"},    {"NPage", "ext 81"},
      {"IC", "ext 82"},      {"DC", "ext 83"},       {"C-Left", "ext 115"}, {"C-Right", "ext 116"},
      {"BSpace", "ord 8"},   {"Enter", "ord 13"},    {"C-j", "ord 13"},     {"Escape", "ord 27"},
      {"M-s", "ext 31"},     {"M-d", "ext 32"},      {"M-r", "ext 19"},     {"M-i", "ext 23"},
      {"M-e", "ext 18"},     {"C-c", "ord 3"},       {"a", "ord 97"},       {"é", "ord 130"},
      {"░", "ord 176"},      {"╔", "ord 201"},       {"€", "ext 0"},        {"Escape", "ord 27"},
  };
  std::unique_ptr<TmuxPane> pane = Start();
  int count = 0;
  for (const KeyCase& c : cases) {
    pane->SendKey(c.tmuxKey);
    // The trailing space keeps "#1 " from matching "#12 ". Waiting for each echo before sending
    // the next key also keeps a lone Escape from joining the bytes after it.
    std::string prefix = "#" + std::to_string(++count) + " ";
    std::string capture = pane->WaitForText(prefix);
    std::string echo = "(nothing)";
    for (const std::string& line : Lines(capture)) {
      if (line.rfind(prefix, 0) == 0) echo = line.substr(prefix.size());
    }
    EXPECT_EQ(c.echo, echo) << "key " << c.tmuxKey << "\n" << capture;
    if (echo == "(nothing)") break;  // the rest would only repeat this failure
  }
  pane->SendKey("q");
  pane->SendKey("q");
  ExpectGivenBack(*pane, 0);
}

TEST_P(KeyechoInTmux, DrawsEveryCp437Glyph) {
  std::unique_ptr<TmuxPane> pane = Start();
  std::vector<std::string> lines = Lines(pane->Capture());
  // Sixteen glyph rows start at row 2, so the last one is lines[17].
  ASSERT_GE(lines.size(), 18u);
  const char* hex = "0123456789ABCDEF";
  for (int high = 0; high < 16; ++high) {
    std::string expected = std::string(1, hex[high]) + "_ ";
    for (int low = 0; low < 16; ++low) {
      // The row gives the high digit and the column the low one: row B, column 0 is 11 * 16 + 0 =
      // 176, "░".
      AppendUtf8(expected, Cp437ToUnicode(static_cast<uint8_t>(high * 16 + low)));
      if (low < 15) expected += ' ';
    }
    EXPECT_EQ(expected, lines[2 + high]) << "codes " << hex[high] << "0 to " << hex[high] << "F";
  }
  // Spelled out, so that a wrong table cannot agree with itself: codes 1, 2, 31, 127, 201, 176.
  EXPECT_EQ(0u, lines[2].find("0_   ☺ ☻ ♥")) << lines[2];
  // The row index is 2 plus the high digit, so lines[3] holds codes 16 to 31 and ends with 30 and
  // 31.
  EXPECT_NE(std::string::npos, lines[3].find("▲ ▼")) << lines[3];
  EXPECT_NE(std::string::npos, lines[9].find("~ ⌂")) << lines[9];
  EXPECT_EQ(0u, lines[13].find("B_ ░ ▒ ▓ │")) << lines[13];
  EXPECT_NE(std::string::npos, lines[14].find("╚ ╔ ╩")) << lines[14];
}

TEST_P(KeyechoInTmux, FollowsTheTerminalSize) {
  std::unique_ptr<TmuxPane> pane = Start();
  pane->Tmux("resize-window -t main -x 60 -y 20");
  std::string capture = pane->WaitForText("at least 80 by 25");
  EXPECT_EQ(0u, capture.find("Please make the terminal at least 80 by 25 (it is 60 by 20).")) << capture;
  pane->SendKey("x");  // read while the screen cannot be shown; nothing is lost

  // Larger than 80 by 25: the screen sits in the middle, inside the border colour (blue).
  pane->Tmux("resize-window -t main -x 100 -y 31");
  capture = pane->WaitForText("#1 ord 120");
  std::vector<std::string> lines = Lines(capture);
  ASSERT_GE(lines.size(), 26u) << capture;
  // The margins are (100 - 80) / 2 = 10 columns and (31 - 25) / 2 = 3 rows, so screen row 0 is
  // lines[3], the first glyph row lines[5], and the echo in row 20 lines[23].
  EXPECT_EQ(0u, lines[3].find("          keyecho pid")) << capture;
  EXPECT_EQ(0u, lines[5].find("          0_   ☺ ☻")) << capture;
  EXPECT_EQ(0u, lines[23].find("          #1 ord 120")) << capture;
  std::string coloured = pane->Capture("-e");
  size_t header = coloured.find("keyecho pid");
  ASSERT_NE(std::string::npos, header) << coloured;
  EXPECT_EQ(44, BackgroundBefore(coloured, header)) << "the margin left of row 1 is not blue";

  pane->Tmux("resize-window -t main -x 80 -y 25");
  // The header must open the capture; merely finding it would already succeed on the centred
  // screen from before the resize.
  capture = pane->WaitFor([](const std::string& text) { return text.rfind("keyecho pid", 0) == 0; });
  EXPECT_EQ(0u, capture.find("keyecho pid")) << capture;
  pane->SendKey("y");
  EXPECT_NE(std::string::npos, pane->WaitForText("#2 ord 121").find("#2 ord 121"));
  pane->SendKey("q");
  pane->SendKey("q");
  ExpectGivenBack(*pane, 0);
}

TEST_P(KeyechoInTmux, StopSignalsEndTheRunCleanly) {
  struct SignalCase {
    int signal;
    bool duringPause;
  };
  // A fresh pane for each signal, as each one ends its keyecho. The expected statuses are 143, 129
  // and 130.
  for (SignalCase c : {SignalCase{SIGTERM, false}, SignalCase{SIGHUP, true}, SignalCase{SIGINT, false}}) {
    SCOPED_TRACE("signal " + std::to_string(c.signal) + (c.duringPause ? " during a pause" : ""));
    std::unique_ptr<TmuxPane> pane = Start();
    if (c.duringPause) {
      pane->SendKey("p");
      // Without this wait the signal could arrive before the pause has begun.
      EXPECT_NE(std::string::npos, pane->WaitForText("pausing").find("pausing"));
    }
    pid_t pid = KeyechoPid(*pane);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(0, ::kill(pid, c.signal));
    ExpectGivenBack(*pane, 128 + c.signal);
  }
}

TEST_P(KeyechoInTmux, FatalSignalStillGivesTheTerminalBack) {
  std::unique_ptr<TmuxPane> pane = Start();
  pid_t pid = KeyechoPid(*pane);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(0, ::kill(pid, SIGSEGV));
  ExpectGivenBack(*pane, 128 + SIGSEGV);
}

TEST_P(KeyechoInTmux, EndOfInputEndsTheRun) {
  // Does not use Start(): with its input at an end, keyecho may be gone before its first screen is
  // ever captured.
  auto pane = std::make_unique<TmuxPane>(KeyechoCommand(GetParam(), " </dev/null"));
  ASSERT_TRUE(pane->started());
  ExpectGivenBack(*pane, 0);
}

// utime + stime of `pid`, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name stands in parentheses and may itself contain spaces or parentheses, so the
  // fields are counted from after the last one. The first read here is field 3; skipping 3 to 13
  // leaves utime and stime, fields 14 and 15.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 13; ++i) fields >> field;  // state ... cmajflt
  long user = 0, system = 0;
  fields >> user >> system;
  return user + system;
}

TEST_P(KeyechoInTmux, WaitsWithoutSpinning) {
  std::unique_ptr<TmuxPane> pane = Start();
  pid_t pid = KeyechoPid(*pane);
  ASSERT_GT(pid, 0);
  long before = CpuTicks(pid);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // At 100 ticks a second the limit is 0.1 * 2 * 100 = 20 ticks, a tenth of one processor.
  long used = CpuTicks(pid) - before;
  // Busy waiting would use about all of the 2 s (200 ticks at 100 Hz).
  EXPECT_LT(used, 0.1 * 2 * ::sysconf(_SC_CLK_TCK)) << used << " ticks while idle";
}

// Runs every test above once per setting; the machine needs a terminfo description for each of the
// three types.
INSTANTIATE_TEST_SUITE_P(Terminals, KeyechoInTmux,
                         ::testing::Values(Setting{"tmux-256color", "C"},
                                           Setting{"xterm-256color", "C.UTF-8"},
                                           Setting{"screen-256color", "C"}),
                         SettingName);

}  // namespace
}  // namespace keyform
