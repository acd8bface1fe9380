// End to end: keyform on a pseudo-terminal whose other end plays the terminal and answers the
// start-up questions as a script says: at once, only after the first screen (a slow link), or
// never; as a Latin-1 terminal, a UTF-8 one, one with every mode set or every mode reset.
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
#include <vector>

#include "store/skeleton_files.h"
#include "test/keyform_pane.h"
#include "test/test_support.h"

namespace keyform {
namespace {

using test::TempDirectory;

constexpr std::chrono::seconds kPatience(20);
constexpr std::string_view kAlternateScreen = "\033[?1049h";  // xterm's smcup
constexpr std::string_view kShellScreen = "\033[?1049l";      // and rmcup
constexpr std::string_view kFirstQuestion = "\033[?1$p";
constexpr std::string_view kLastQuestion = "\033[c";            // the device attributes
constexpr std::string_view kCreditScreen = "Written by the keyform";  // on the first screen
constexpr std::string_view kUtf8Answer = "\033[7;1R\033[7;2R\033[?64;22c";

size_t Count(const std::string& text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

bool Holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// keyform on a fresh pseudo-terminal of 80 by 25, its standard error on a pipe of its own.
struct PtyRun {
  int master = -1, slave = -1, errors = -1;
  pid_t pid = -1;
  std::string output;  ///< everything keyform wrote to the terminal
  int status = -1;     ///< wait status once it has ended
  std::string answer;  ///< what the terminal answers, once `answerAfter` is in the output
  std::string_view answerAfter = kLastQuestion;
  bool answered = false;
};

bool StartOnPty(PtyRun& run, const TempDirectory& directory, const char* locale = "C",
                const char* term = "xterm") {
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
    std::string command = "exec " + test::KeyformCommand({term, locale, ""});
    char* environment[] = {nullptr};
    execle("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr), environment);
    _exit(127);
  }
  close(errorPipe[1]);
  run.errors = errorPipe[0];
  return run.pid > 0;
}

// Reads what keyform writes until `done` holds or it ends; answers once as the run says.
template <typename Done>
void Serve(PtyRun& run, Done done) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline && !done(run)) {
    struct pollfd input {run.master, POLLIN, 0};
    if (poll(&input, 1, 20) > 0) {
      char buffer[4096];
      ssize_t count = read(run.master, buffer, sizeof buffer);
      if (count > 0) run.output.append(buffer, static_cast<size_t>(count));
    }
    if (!run.answered && !run.answer.empty() && Holds(run.output, run.answerAfter)) {
      run.answered = true;
      if (write(run.master, run.answer.data(), run.answer.size()) < 0) return;
    }
    if (run.status < 0) {
      int status = 0;
      if (waitpid(run.pid, &status, WNOHANG) == run.pid) run.status = status;
    }
  }
  // What it wrote just before it ended is still on its way.
  for (struct pollfd input {run.master, POLLIN, 0}; run.status >= 0 && poll(&input, 1, 0) > 0;) {
    char buffer[4096];
    ssize_t count = read(run.master, buffer, sizeof buffer);
    if (count <= 0) break;
    run.output.append(buffer, static_cast<size_t>(count));
  }
}

void ServeUntilEnd(PtyRun& run) {
  Serve(run, [](const PtyRun& r) { return r.status >= 0; });
}

// Serves until `text` is in the output; whether it came.
bool ServeUntil(PtyRun& run, std::string_view text) {
  Serve(run, [text](const PtyRun& r) { return r.status >= 0 || Holds(r.output, text); });
  return Holds(run.output, text);
}

void Type(const PtyRun& run, std::string_view keys) {
  ASSERT_EQ(static_cast<ssize_t>(keys.size()), write(run.master, keys.data(), keys.size()));
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[1024];
  for (ssize_t count; (count = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(count));
  }
  return text;
}

// What the shell would read next on the terminal: a line end typed after keyform ended ends
// the line, so whatever keyform left unread comes before it.
std::string ShellLine(const PtyRun& run) {
  if (write(run.master, "\n", 1) != 1) return "(no write)";
  struct pollfd input {run.slave, POLLIN, 0};
  if (poll(&input, 1, 5000) != 1) return "(nothing)";
  char buffer[256];
  ssize_t count = read(run.slave, buffer, sizeof buffer);
  return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : "";
}

bool SameModes(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

void SeedFiles(const TempDirectory& directory) {
  test::WriteFile(directory / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
  test::WriteFile(directory / "SKELETON.DAT", std::string(kDataFileSize, ' '));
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

std::string Printable(std::string_view bytes) {
  std::string text;
  for (char c : bytes) text += c == '\033' ? std::string("\\e") : std::string(1, c);
  return text;
}

TEST(TtyUtf8ProbeEndToEnd, ATerminalThatCannotBeUsedIsRefusedWithoutAScreen) {
  struct Case {
    const char* name;
    const char* locale;
    const char* term;
    std::string_view answer;
    const char* report;
  };
  const Case cases[] = {
      {"Latin-1: the character took two cells", "C", "xterm", "\033[7;1R\033[7;3R\033[?64c",
       "keyform: the terminal is not in UTF-8 mode"},
      {"Latin-1 terminal, UTF-8 locale (ssh from it)", "C.UTF-8", "xterm", "\033[7;1R\033[7;3R\033[?64c",
       "keyform: the terminal is not in UTF-8 mode"},
      {"TERM=dumb: asked nothing", "C", "dumb", "", "keyform: the terminal type dumb cannot place the cursor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory directory;
    SeedFiles(directory);
    PtyRun run;
    run.answer = c.answer;
    ASSERT_TRUE(StartOnPty(run, directory, c.locale, c.term));
    struct termios before {};
    ASSERT_EQ(0, tcgetattr(run.slave, &before));
    ServeUntilEnd(run);
    ASSERT_GE(run.status, 0) << "keyform still runs";
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 2) << run.status;
    std::string errors = ReadAll(run.errors);
    EXPECT_EQ(0u, errors.find(c.report)) << errors;
    EXPECT_EQ(1u, Count(errors, "\n")) << "one line: " << errors;
    EXPECT_FALSE(Holds(run.output, kCreditScreen)) << "a screen was drawn";
    if (c.answer.empty()) {
      EXPECT_EQ("", run.output) << "the terminal was written to";
    } else {
      // Asked on keyform's own screen, which is cleared and given up again.
      EXPECT_EQ(0u, run.output.find(kAlternateScreen)) << Printable(run.output);
      EXPECT_LT(run.output.rfind(kLastQuestion), run.output.rfind("\033[2J")) << Printable(run.output);
      EXPECT_LT(run.output.rfind("\033[2J"), run.output.rfind(kShellScreen)) << Printable(run.output);
      EXPECT_EQ("\n", ShellLine(run)) << "an answer reached the shell";
    }
    struct termios after {};
    ASSERT_EQ(0, tcgetattr(run.slave, &after));
    EXPECT_TRUE(SameModes(before, after)) << "the terminal's modes changed";
    EndRun(run);
  }
}

// Answers that come only after the first screen (a slow link) are answers all the same: the
// banners wait for the keys typed, no key is refused with the bell, and the answers decide how
// the end leaves the modes. Where nothing answers, the first screen comes all the same.
TEST(TtyUtf8ProbeEndToEnd, LateAnswersAreNeverKeys) {
  struct Case {
    const char* name;
    std::string answer;
    std::vector<std::string_view> atTheEnd;
  };
  const std::string allReset =
      "\033[?1;2$y\033[?66;2$y\033[?12;2$y\033[?2004;2$y\033[?1004;2$y\033[?1036;2$y\033[?1039;2$y";
  const Case cases[] = {
      {"every mode reset, answered after the first screen", allReset + std::string(kUtf8Answer),
       {"\033[?2004l", "\033[?1004l", "\033[?1036l", "\033[?1039l"}},
      {"no answer at all", "", {"\033[?2004l", "\033[?1004l", "\033[?1;66;12;2004;1004;1036;1039r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory directory;
    SeedFiles(directory);
    PtyRun run;
    run.answer = c.answer;
    run.answerAfter = kCreditScreen;
    ASSERT_TRUE(StartOnPty(run, directory, "C.UTF-8"));
    ASSERT_TRUE(ServeUntil(run, kCreditScreen)) << Printable(run.output);
    // The questions on keyform's own screen, the device attributes last, before the screen.
    size_t screen = run.output.find(kAlternateScreen), first = run.output.find(kFirstQuestion);
    size_t last = run.output.find(kLastQuestion), credit = run.output.find(kCreditScreen);
    EXPECT_TRUE(screen < first && first < run.output.find("\033[6n") && run.output.rfind("\033[6n") < last &&
                last < credit)
        << Printable(run.output.substr(0, 200));
    ASSERT_TRUE(ServeUntil(run, "Programmers:")) << "no notice screen";
    Type(run, "\r");
    ASSERT_TRUE(ServeUntil(run, "G E N E R A T O R")) << "no title screen";
    EXPECT_FALSE(Holds(run.output, "3-Exit")) << "the catalogue before the keys";
    Type(run, "\r");
    ASSERT_TRUE(ServeUntil(run, "3-Exit")) << "no catalogue";
    Type(run, "3\r");
    ServeUntilEnd(run);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    EXPECT_FALSE(Holds(run.output, "\a")) << "a key was refused";
    EXPECT_TRUE(Holds(run.output, "Skeleton Generator Program Ended"));
    std::string end = run.output.substr(run.output.rfind("\033[?25h"));
    for (std::string_view text : c.atTheEnd) EXPECT_TRUE(Holds(end, text)) << Printable(text) << " in " << Printable(end);
    EXPECT_FALSE(c.answer.empty() && (Holds(end, "\033[?1036l") || Holds(end, "\033[?1039l")))
        << "an Alt mode reset blindly: " << Printable(end);
    EndRun(run);
  }
}

// keyform ends (a stop signal) before the late answers come: it reads them first, so that none
// reaches the shell's prompt.
TEST(TtyUtf8ProbeEndToEnd, AnswersStillOutstandingAtTheEndAreRead) {
  TempDirectory directory;
  SeedFiles(directory);
  PtyRun run;
  ASSERT_TRUE(StartOnPty(run, directory, "C.UTF-8"));
  ASSERT_TRUE(ServeUntil(run, kCreditScreen));
  kill(run.pid, SIGTERM);
  std::string answer = "\033[?1036;2$y\033[?1039;2$y" + std::string(kUtf8Answer);
  Type(run, answer);
  ServeUntilEnd(run);
  EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGTERM) << run.status;
  EXPECT_EQ("\n", ShellLine(run)) << "an answer reached the shell";
  std::string end = run.output.substr(run.output.rfind("\033[?25h"));
  EXPECT_TRUE(Holds(end, "\033[?1036l\033[?1039l")) << "the late answers decided the end: " << Printable(end);
  EndRun(run);
}

// Whatever the terminal's modes were, keyform's end leaves them so: what it reported set is not
// touched (and set again where the terminal's own strings reset it: cursor keys, keypad and
// blink), what it reported reset is reset again, and where it said nothing the modes are saved
// and restored (XTSAVE, XTRESTORE). A stop from outside and a continue set them again without
// saving them a second time.
TEST(TtyUtf8ProbeEndToEnd, TheModesAreLeftAsTheTerminalHadThem) {
  struct Case {
    const char* name;
    std::string answer;
    std::string_view set;  ///< sent at the start and again after the continue
    std::vector<std::string_view> sent, notSent;
  };
  const std::string allSet =
      "\033[?1;1$y\033[?66;1$y\033[?12;1$y\033[?2004;1$y\033[?1004;1$y\033[?1036;1$y\033[?1039;1$y";
  const std::string_view saved = "\033[?1;66;12;2004;1004;1036;1039s";
  const Case cases[] = {
      {"every mode set", allSet + std::string(kUtf8Answer), "\033[?1h\033=",
       {"\033[?1h\033[?66h\033[?12h\033[?1049l"},
       {"s\033[?1h", "\033[?2004h", "\033[?1004h", "\033[?1036h", "\033[?2004l", "\033[?1004l", "\033[?1036l",
        "\033[?1039l", "r\033[?1049l"}},
      {"1036 set, 1039 reset", "\033[?1036;1$y\033[?1039;2$y" + std::string(kUtf8Answer), "\033[?1039h",
       {"\033[?1039l", "\033[?1;66;12;2004;1004s"}, {"\033[?1036h", "\033[?1036l", "\033[?1036;"}},
      {"no answer at all", "", "\033[?1036h\033[?1039h", {saved, "\033[?1;66;12;2004;1004;1036;1039r"},
       {"\033[?1036l", "\033[?1039l"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory directory;
    SeedFiles(directory);
    PtyRun run;
    run.answer = c.answer;
    ASSERT_TRUE(StartOnPty(run, directory, "C.UTF-8"));
    ASSERT_TRUE(ServeUntil(run, kCreditScreen)) << "keyform ended: " << ReadAll(run.errors);
    kill(run.pid, SIGSTOP);
    kill(run.pid, SIGCONT);
    // The continue sends the program's modes again and redraws.
    Serve(run, [](const PtyRun& r) { return Count(r.output, kCreditScreen) >= 2; });
    EXPECT_EQ(2u, Count(run.output, kCreditScreen)) << "no continue seen";
    kill(run.pid, SIGTERM);
    ServeUntilEnd(run);
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGTERM) << run.status;
    EXPECT_EQ(2u, Count(run.output, c.set)) << "set at the start and after the continue";
    EXPECT_LE(Count(run.output, "s\033[?1h"), 1u) << "saved again after the continue";
    for (std::string_view text : c.sent) EXPECT_TRUE(Holds(run.output, text)) << Printable(text);
    for (std::string_view text : c.notSent) EXPECT_FALSE(Holds(run.output, text)) << Printable(text);
    EndRun(run);
  }
}

}  // namespace
}  // namespace keyform
