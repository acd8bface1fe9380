// End to end: keyform on a pseudo-terminal whose other end plays the terminal and answers the
// start-up probe as a Latin-1 terminal, a UTF-8 one and one that does not answer at all would,
// under a C and a UTF-8 locale; and with the Alt modes reported set, reset or not at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "store/skeleton_files.h"
#include "testing/test_support.h"
#include "tests/keyform_pane.h"

namespace keyform {
namespace {

using testing::TempDirectory;

constexpr std::chrono::seconds kPatience(20);
constexpr std::string_view kRequest = "\033[6n";
constexpr std::string_view kAlternateScreen = "\033[?1049h";  // xterm's smcup: the screen taken

size_t Count(const std::string& text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// keyform on a fresh pseudo-terminal of 80 by 25, its standard error on a pipe of its own.
struct PtyRun {
  int master = -1, slave = -1, errors = -1;
  pid_t pid = -1;
  std::string output;  ///< everything keyform wrote to the terminal
  int status = -1;     ///< wait status once it has ended
};

bool StartOnPty(PtyRun& run, const TempDirectory& directory, const char* locale = "C") {
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&run.master, &run.slave, nullptr, nullptr, &size) != 0) return false;
  int errorPipe[2];
  if (pipe(errorPipe) != 0) return false;
  run.pid = fork();
  if (run.pid == 0) {
    setsid();
    ioctl(run.slave, TIOCSCTTY, 0);
    dup2(run.slave, 0);
    dup2(run.slave, 1);
    dup2(errorPipe[1], 2);
    if (chdir(directory.path().c_str()) != 0) _exit(126);
    // Nothing of the test's own environment: only what the helper's command sets.
    std::string command = "exec " + testing::KeyformCommand({"xterm", locale, ""});
    char* environment[] = {nullptr};
    execle("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr), environment);
    _exit(127);
  }
  close(errorPipe[1]);
  run.errors = errorPipe[0];
  return run.pid > 0;
}

// Reads what keyform writes until `done` holds or it ends; answers its two requests once.
void Serve(PtyRun& run, std::string_view answer, bool (*done)(const PtyRun&)) {
  bool answered = false;
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline && !done(run)) {
    struct pollfd input {run.master, POLLIN, 0};
    if (poll(&input, 1, 20) > 0) {
      char buffer[4096];
      ssize_t count = read(run.master, buffer, sizeof buffer);
      if (count > 0) run.output.append(buffer, static_cast<size_t>(count));
    }
    if (!answered && Count(run.output, kRequest) >= 2) {
      answered = true;
      if (!answer.empty() && write(run.master, answer.data(), answer.size()) < 0) return;
    }
    if (run.status < 0) {
      int status = 0;
      if (waitpid(run.pid, &status, WNOHANG) == run.pid) run.status = status;
    }
  }
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[1024];
  for (ssize_t count; (count = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(count));
  }
  return text;
}

bool SameModes(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

void SeedFiles(const TempDirectory& directory) {
  testing::WriteFile(directory / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
  testing::WriteFile(directory / "SKELETON.DAT", std::string(kDataFileSize, ' '));
}

void EndRun(PtyRun& run) {
  if (run.status < 0) {
    kill(run.pid, SIGKILL);
    waitpid(run.pid, nullptr, 0);
  }
  close(run.master);
  close(run.slave);
  close(run.errors);
}

bool ScreenTaken(const PtyRun& run) {
  return run.status >= 0 || run.output.find(kAlternateScreen) != std::string::npos;
}

TEST(TtyUtf8ProbeEndToEnd, ATerminalThatIsNotInUtf8ModeIsRefused) {
  struct Case {
    const char* name;
    const char* locale;
    std::string_view answer;
    bool refused;
  };
  const Case cases[] = {
      {"Latin-1: the character took two cells", "C", "\033[7;1R\033[7;3R", true},
      {"Latin-1 terminal, UTF-8 locale (ssh from it)", "C.UTF-8", "\033[7;1R\033[7;3R", true},
      {"UTF-8: one cell", "C", "\033[7;1R\033[7;2R", false},
      {"UTF-8 in a UTF-8 locale", "C.UTF-8", "\033[7;1R\033[7;2R", false},
      {"no answer", "C", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory directory;
    SeedFiles(directory);
    PtyRun run;
    ASSERT_TRUE(StartOnPty(run, directory, c.locale));
    struct termios before {};
    ASSERT_EQ(0, tcgetattr(run.slave, &before));

    if (c.refused) {
      Serve(run, c.answer, [](const PtyRun& r) { return r.status >= 0; });
      ASSERT_GE(run.status, 0) << "keyform still runs";
      EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 2) << run.status;
      std::string errors = ReadAll(run.errors);
      EXPECT_EQ(0u, errors.find("keyform: the terminal is not in UTF-8 mode")) << errors;
      EXPECT_EQ(1u, Count(errors, "\n")) << "one line: " << errors;
      EXPECT_EQ(std::string::npos, run.output.find(kAlternateScreen)) << "the screen was taken";
      // The two cells the character took are blanked, the cursor put back.
      EXPECT_NE(std::string::npos, run.output.find("\033[7;1H  \033[7;1H")) << run.output;
      struct termios after {};
      ASSERT_EQ(0, tcgetattr(run.slave, &after));
      EXPECT_TRUE(SameModes(before, after)) << "the terminal's modes changed";
    } else {
      Serve(run, c.answer, ScreenTaken);
      EXPECT_NE(std::string::npos, run.output.find(kAlternateScreen)) << run.output;
      ASSERT_LT(run.status, 0) << "keyform ended: " << ReadAll(run.errors);
      kill(run.pid, SIGTERM);
      Serve(run, "", [](const PtyRun& r) { return r.status >= 0; });
      // Ended by the signal itself, as a parent sees it.
      EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGTERM) << run.status;
    }
    EndRun(run);
  }
}

// Whatever the terminal's Alt modes were, keyform's end leaves them so: what it reported set is
// not touched, what it reported reset is reset again, and where it said nothing the modes are
// saved and restored (XTSAVE, XTRESTORE). A stop from outside and a continue set them again
// without saving them a second time.
TEST(TtyUtf8ProbeEndToEnd, TheAltModesAreLeftAsTheTerminalHadThem) {
  struct Case {
    const char* name;
    std::string_view answer;
    std::string_view set;  ///< sent at the start and again after the continue
    std::vector<std::string_view> sent, notSent;
  };
  const std::string_view saved = "\033[?1036;1039s";
  const Case cases[] = {
      {"1036 set, 1039 reset", "\033[?1036;1$y\033[?1039;2$y\033[7;1R\033[7;2R", "\033[?1039h",
       {"\033[?1039l"}, {"\033[?1036h", "\033[?1036l", "\033[?1036;", "\033[?1039s", "\033[?1039r"}},
      {"no answer at all", "", "\033[?1036h\033[?1039h", {saved, "\033[?1036;1039r"},
       {"\033[?1036l", "\033[?1039l"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory directory;
    SeedFiles(directory);
    PtyRun run;
    ASSERT_TRUE(StartOnPty(run, directory, "C.UTF-8"));
    Serve(run, c.answer, ScreenTaken);
    ASSERT_LT(run.status, 0) << "keyform ended: " << ReadAll(run.errors);
    kill(run.pid, SIGSTOP);
    kill(run.pid, SIGCONT);
    // The continue sends the program's modes again.
    Serve(run, "", [](const PtyRun& r) { return Count(r.output, "\033[?2004h") >= 2; });
    EXPECT_EQ(2u, Count(run.output, "\033[?2004h")) << "no continue seen";
    kill(run.pid, SIGTERM);
    Serve(run, "", [](const PtyRun& r) { return r.status >= 0; });
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGTERM) << run.status;
    EXPECT_EQ(2u, Count(run.output, c.set)) << "set at the start and after the continue";
    EXPECT_LE(Count(run.output, saved), 1u) << "saved again after the continue";
    for (std::string_view text : c.sent) {
      EXPECT_NE(std::string::npos, run.output.find(text)) << ::testing::PrintToString(std::string(text));
    }
    for (std::string_view text : c.notSent) {
      EXPECT_EQ(std::string::npos, run.output.find(text)) << ::testing::PrintToString(std::string(text));
    }
    EndRun(run);
  }
}

}  // namespace
}  // namespace keyform
