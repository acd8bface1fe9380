#pragma once
// Test helpers for end-to-end runs: a program in a detached session on a private tmux server,
// keys sent with send-keys, the pane captured as text, and what the processes cost in CPU time.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test/need_tool.h"
#include "test/test_support.h"

namespace keyform::test {

/// `text` in single quotes, safe as one word for sh.
inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

/// Runs `command` in sh with its standard error dropped; its standard output, and in
/// `succeeded` whether it exited with status 0.
inline std::string RunCommand(const std::string& command, bool* succeeded = nullptr) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  while (size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, count);
  int status = ::pclose(pipe);
  if (succeeded) *succeeded = status == 0;
  return output;
}

/// Whether tmux is on the PATH; end-to-end tests skip without it.
inline bool TmuxAvailable() {
  bool found = false;
  RunCommand("command -v tmux", &found);
  return found;
}

/// The fixture of the tests that run a program in tmux: tmux is there (else the test skips, and
/// under CI fails), and a fresh `directory` for the program's files.
class TmuxTest : public testing::Test {
 protected:
  void SetUp() override { KEYFORM_NEED(TmuxAvailable(), "tmux is not installed"); }
  TempDirectory directory;
};

/// The lines of `text` without their line feeds.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// utime + stime of process `pid` in clock ticks; -1 when it has gone.
inline long CpuTicks(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return -1;
  // The command name is in parentheses and may hold blanks: count fields after the last ')'.
  size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos || nameEnd + 2 > stat.size()) return -1;
  std::istringstream fields(stat.substr(nameEnd + 2));
  std::string field;
  long utime = 0;
  for (int n = 3; fields >> field; ++n) {
    if (n == 14) utime = std::atol(field.c_str());
    if (n == 15) return utime + std::atol(field.c_str());
  }
  return -1;
}

/// How long WaitFor polls before it gives up, unless a test says otherwise.
inline constexpr std::chrono::milliseconds kTmuxPatience = std::chrono::seconds(20);

/// Whether a pane whose command has ended stays (dead) so that it can still be looked at.
enum class PaneOnExit { kClose, kKeep };

/// A tmux server of its own (private socket, no configuration file) with one detached session
/// "main" running a shell command; the server is killed when the object goes.
class TmuxSession {
 public:
  /// Starts `shellCommand` in a session of `columns` by `rows`; started() tells whether it did.
  explicit TmuxSession(const std::string& shellCommand, int columns = 80, int rows = 25,
                       PaneOnExit onExit = PaneOnExit::kClose) {
    static int sessions = 0;
    socket_ = "keyform-" + std::to_string(::getpid()) + "-" + std::to_string(++sessions);
    std::string arguments = "new-session -d -s main -x " + std::to_string(columns) + " -y " +
                            std::to_string(rows) + " " + ShellQuote(shellCommand);
    // In the same tmux command, so that even a command that ends at once leaves its pane.
    if (onExit == PaneOnExit::kKeep) arguments += " \\; set-option -t main remain-on-exit on";
    Tmux(arguments, &started_);
    if (started_) socketPath_ = Display("#{socket_path}");
  }
  // tmux leaves its socket file behind when the server is killed.
  ~TmuxSession() {
    Tmux("kill-server");
    if (client_ > 0) {
      // The client ends with the server; its terminal then reads as ended.
      if (clientOutput_.joinable()) clientOutput_.join();
      ::close(clientTerminal_);
      ::waitpid(client_, nullptr, 0);
    }
    std::error_code ignored;
    if (!socketPath_.empty()) std::filesystem::remove(socketPath_, ignored);
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  /// Whether the server and its session came up.
  bool started() const { return started_; }

  /// Attaches a client on a pseudo-terminal of the session's size (no status line), so that
  /// tmux tells the program in the current window whether it has the focus (focus-events on);
  /// selecting another window takes the focus away. Whether the client came up.
  bool AttachClient(int columns = 80, int rows = 25) {
    Tmux("set-option -g focus-events on \\; set-option -g status off");
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    client_ = ::forkpty(&clientTerminal_, nullptr, nullptr, &size);
    if (client_ == 0) {
      ::setenv("TERM", "xterm", 1);
      ::execlp("tmux", "tmux", "-L", socket_.c_str(), "-f", "/dev/null", "attach-session", "-t", "main",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (client_ < 0) return false;
    // What the client draws is read and dropped, so that it never waits on a full terminal.
    clientOutput_ = std::thread([fd = clientTerminal_] {
      char buffer[4096];
      while (::read(fd, buffer, sizeof buffer) > 0) {
      }
    });
    for (int tries = 0; tries < 250; ++tries) {
      if (!Tmux("list-clients").empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  /// Any tmux command line (`arguments`) on this server; its output.
  std::string Tmux(const std::string& arguments, bool* succeeded = nullptr) const {
    return RunCommand("tmux -L " + socket_ + " -f /dev/null " + arguments, succeeded);
  }

  /// tmux key names or single characters separated by blanks, each sent as its own key:
  /// "2 Enter", "M-s", "é".
  void SendKeys(const std::string& keys) const {
    std::string arguments;
    std::istringstream words(keys);
    for (std::string key; words >> key;) arguments += " " + ShellQuote(key);
    Tmux("send-keys -t main --" + arguments);
  }

  /// `text` typed literally, blanks and all.
  void Type(const std::string& text) const { Tmux("send-keys -t main -l -- " + ShellQuote(text)); }

  /// The pane's rows as plain text, one line each.
  std::string Capture() const { return Tmux("capture-pane -p -t main"); }

  /// The pane's rows with the escape sequences of their colours and attributes.
  std::string CaptureWithEscapes() const { return Tmux("capture-pane -p -e -t main"); }

  /// A tmux format such as "#{pane_pid}" expanded for the pane, without the line feed.
  std::string Display(const std::string& format) const {
    std::string value = Tmux("display-message -p -t main " + ShellQuote(format));
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  /// The process id of the shell running the session's command; 0 when there is none.
  long PanePid() const { return std::atol(Display("#{pane_pid}").c_str()); }

  /// Whether the session's command has ended (with PaneOnExit::kKeep).
  bool PaneDead() const { return Display("#{pane_dead}") == "1"; }

  /// Polls the pane until `done` holds for a capture or `patience` has passed; the last capture.
  std::string WaitFor(const std::function<bool(const std::string&)>& done,
                      std::chrono::milliseconds patience = kTmuxPatience) const {
    auto deadline = std::chrono::steady_clock::now() + patience;
    std::string capture = Capture();
    while (!done(capture) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      capture = Capture();
    }
    return capture;
  }

  /// Polls until `text` is on the pane; the last capture.
  std::string WaitFor(const std::string& text,
                      std::chrono::milliseconds patience = kTmuxPatience) const {
    return WaitFor(
        [&](const std::string& capture) { return capture.find(text) != std::string::npos; },
        patience);
  }

  /// Polls until every one of `texts` is on the pane; the last capture.
  std::string WaitForAll(std::initializer_list<std::string> texts,
                         std::chrono::milliseconds patience = kTmuxPatience) const {
    return WaitFor(
        [&](const std::string& capture) {
          for (const std::string& text : texts) {
            if (capture.find(text) == std::string::npos) return false;
          }
          return true;
        },
        patience);
  }

 private:
  std::string socket_;
  std::string socketPath_;
  bool started_ = false;
  pid_t client_ = -1;        ///< the attached client, if any
  int clientTerminal_ = -1;  ///< its terminal's master side
  std::thread clientOutput_;
};

}  // namespace keyform::test
