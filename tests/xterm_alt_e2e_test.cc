// End to end: keyform in a real xterm with its default resources, on a private X server
// (Xvfb), driven by real key events (xdotool). A stock xterm sends Alt+s as the character ó
// unless the program asks it to send ESC first; the editor's save-line and replace-line keys
// must work there all the same. An xterm started under LANG=C is not in UTF-8 mode: keyform
// must refuse it, and take the one started as its report says. Skipped only where the X tools are
// missing or no X server can start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "store/skeleton_files.h"
#include "test/keyform_pane.h"
#include "test/need_tool.h"
#include "test/test_support.h"
#include "test/tmux_session.h"

namespace keyform {
namespace {

using test::ReadFile;
using test::RunCommand;
using test::ShellQuote;
using test::TempDirectory;

constexpr std::chrono::seconds kPatience(20);

bool OnPath(const char* tool) {
  bool found = false;
  RunCommand(std::string("command -v ") + tool, &found);
  return found;
}

// A child process started with `arguments` (looked up on PATH) and `environment` added to
// ours; killed and reaped when the object goes, unless it has ended already.
class Child {
 public:
  Child(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
        int keepFd = -1) {
    pid_ = fork();
    if (pid_ != 0) return;
    for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    for (int fd = 3; fd < 256; ++fd) {
      if (fd != keepFd) close(fd);
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  ~Child() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  /// Whether it has ended, waiting up to `patience` for it.
  bool WaitEnded(std::chrono::milliseconds patience) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (!ended_ && std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        ended_ = true;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    return ended_;
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

// Xvfb picks a free display itself and writes its number on the pipe once it takes clients.
// -noreset: a server resets whenever its last client leaves, and refuses connections while it
// does; the test's own xdotool calls come and go, and an xterm starting in such a moment on a
// loaded machine could not open the display.
std::string StartXServer(std::unique_ptr<Child>& server) {
  int ready[2];
  if (pipe(ready) != 0) return "";
  server = std::make_unique<Child>(
      std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                               "1024x768x24", "-nolisten", "tcp", "-noreset"},
      std::vector<std::string>{}, ready[1]);
  close(ready[1]);
  std::string number;
  struct pollfd input {ready[0], POLLIN, 0};
  char c = 0;
  while (poll(&input, 1, 10000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  return number.empty() ? "" : ":" + number;
}

// Polls `done` until it holds or the patience is spent.
template <typename Done>
bool WaitUntil(Done done) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

TEST(XtermEndToEnd, AltKeysWorkInAStockXterm) {
  for (const char* tool : {"Xvfb", "xterm", "xdotool"}) {
    KEYFORM_NEED(OnPath(tool), tool << " is not installed");
  }
  TempDirectory directory;
  std::filesystem::create_directory(directory / "home");
  std::filesystem::create_directory(directory / "work");
  const std::string data = test::NumberedRecords("abc");
  test::WriteFile(directory / "work" / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
  test::WriteFile(directory / "work" / "SKELETON.DAT", data);

  std::unique_ptr<Child> server;
  std::string display = StartXServer(server);
  KEYFORM_NEED(!display.empty(), "no X server could start");

  // Default resources: an empty home and no resource files or settings of the user's.
  const std::filesystem::path log = directory / "xterm.log";
  Child xterm({"xterm", "-geometry", "80x25", "-l", "-lf", log.string(), "-e", "sh", "-c",
               "cd " + ShellQuote((directory / "work").string()) + " && exec " +
                   test::KeyformCommand({"", "", ""})},
              {"DISPLAY=" + display, "HOME=" + (directory / "home").string(), "LANG=C.UTF-8",
               "LC_ALL=C.UTF-8", "XENVIRONMENT=/dev/null", "XAPPLRESDIR=/dev/null",
               "XUSERFILESEARCHPATH=/dev/null"});
  const std::string x = "DISPLAY=" + display + " xdotool ";
  std::string window;
  ASSERT_TRUE(WaitUntil([&] {
    window = RunCommand(x + "search --onlyvisible --class xterm");
    return !window.empty();
  })) << "no xterm window";
  window = window.substr(0, window.find('\n'));
  bool focused = false;
  RunCommand(x + "windowfocus --sync " + window, &focused);
  ASSERT_TRUE(focused) << "the xterm window takes no focus";
  // xterm turns a key into bytes when it is pressed: keys go only once keyform has asked for
  // ESC before Alt keys, which it does with its first bytes, the alternate screen among them.
  // What keyform has drawn shows in xterm's log, in order.
  auto count = [&](const std::string& text) {
    std::string bytes = ReadFile(log);
    size_t found = 0;
    for (size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) {
      ++found;
    }
    return found;
  };
  auto logged = [&](const std::string& text, size_t times) {
    return WaitUntil([&] { return count(text) >= times; });
  };
  ASSERT_TRUE(logged("\033[?1049h", 1)) << "keyform did not take the xterm's screen";

  // Keys queue up until keyform reads them, all but a lone ESC: read together with the key
  // after it, it would be Alt with that key. So ESC goes alone, and the next key after its
  // effect shows.
  auto press = [&](const std::string& keys) { RunCommand(x + "key --delay 20 " + keys); };
  press("Return Return");           // the notice and the title
  press("2 Return 3 Return");       // skeleton 3
  press("2 Return Return");         // the design editor, past its help screen
  press("alt+s Down Down alt+r");   // row 1 saved, then written over row 3
  ASSERT_TRUE(logged("0\xe2\x96\x84", 1)) << "no design editor (its key line ends in 0▄)";
  // The editor came after the first function menu: that one is in the log now.
  size_t menus = count("Menu of Functions");
  press("Escape");
  ASSERT_TRUE(logged("Menu of Functions", menus + 1)) << "no function menu after the editor";
  press("8 Return");  // saved, back to the catalogue
  press("3 Return");  // the end
  ASSERT_TRUE(xterm.WaitEnded(kPatience)) << "keyform did not end";

  std::string expected = data;
  constexpr size_t kRow1 = 50 * kRecordLength, kRow3 = 52 * kRecordLength;
  expected.replace(kRow3, kRecordLength, data.substr(kRow1, kRecordLength));
  std::string saved = ReadFile(directory / "work" / "SKELETON.DAT");
  EXPECT_EQ(expected.substr(kRow1, kRecordLength), saved.substr(kRow1, kRecordLength)) << "row 1";
  EXPECT_EQ(expected.substr(kRow3, kRecordLength), saved.substr(kRow3, kRecordLength)) << "row 3";
  EXPECT_EQ(expected, saved);
}

// Under LC_ALL=C the probe runs: xterm in its 8-bit mode shows é as two characters and is
// refused with the report; started in UTF-8 as the report says (-u8 alone is not enough there:
// xterm then converts to the locale's characters) it shows one and keyform takes the screen.
TEST(XtermEndToEnd, AnXtermNotInUtf8ModeIsRefused) {
  for (const char* tool : {"Xvfb", "xterm"}) {
    KEYFORM_NEED(OnPath(tool), tool << " is not installed");
  }
  std::unique_ptr<Child> server;
  std::string display = StartXServer(server);
  KEYFORM_NEED(!display.empty(), "no X server could start");
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "xterm -u8 -xrm 'XTerm*locale: false'" : "xterm");
    TempDirectory directory;
    test::WriteFile(directory / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
    test::WriteFile(directory / "SKELETON.DAT", std::string(kDataFileSize, ' '));
    const std::filesystem::path log = directory / "xterm.log";
    std::vector<std::string> arguments = {"xterm", "-geometry", "80x25", "-l", "-lf", log.string()};
    if (utf8) {
      for (std::string argument : {"-u8", "-xrm", "XTerm*locale: false"}) {
        arguments.push_back(argument);
      }
    }
    for (std::string argument : {"-e", "sh", "-c"}) arguments.push_back(argument);
    arguments.push_back("cd " + ShellQuote(directory.path().string()) + " && " +
                        test::KeyformCommand({"", "", ""}) + " 2>report; echo $? >status");
    Child xterm(arguments, {"DISPLAY=" + display, "HOME=" + directory.path().string(),
                            "LC_ALL=C", "LANG=C", "XENVIRONMENT=/dev/null"});
    if (!utf8) {
      ASSERT_TRUE(xterm.WaitEnded(kPatience)) << "keyform was not refused";
      EXPECT_EQ("2\n", ReadFile(directory / "status"));
      std::string report = ReadFile(directory / "report");
      EXPECT_EQ(0u, report.find("keyform: the terminal is not in UTF-8 mode")) << report;
      // Asked on keyform's own screen, which is given up again before anything is drawn there.
      std::string sent = ReadFile(log);
      EXPECT_EQ(std::string::npos, sent.find("Written by the keyform")) << "a screen was drawn";
      EXPECT_LT(sent.find("\033[?1049h"), sent.find("\033[6n")) << "asked on the shell's screen";
      EXPECT_LT(sent.rfind("\033[6n"), sent.rfind("\033[?1049l")) << "the shell's screen not back";
    } else {
      EXPECT_TRUE(WaitUntil([&] { return ReadFile(log).find("\033[?1049h") != std::string::npos; }))
          << "keyform did not take the screen: " << ReadFile(directory / "report");
      EXPECT_FALSE(std::filesystem::exists(directory / "status"))
          << "keyform ended: " << ReadFile(directory / "report");
    }
  }
}

// Every mode keyform changes is, after it, as the real xterm had it before: the test's shell
// sets them (or leaves xterm's defaults), asks xterm their state (DECRQM) before and after
// keyform, and the two answers must be the same.
TEST(XtermEndToEnd, EveryModeIsLeftAsXtermHadIt) {
  for (const char* tool : {"Xvfb", "xterm", "perl"}) {
    KEYFORM_NEED(OnPath(tool), tool << " is not installed");
  }
  std::unique_ptr<Child> server;
  std::string display = StartXServer(server);
  KEYFORM_NEED(!display.empty(), "no X server could start");
  // The answers up to the device attributes, which xterm sends after the mode reports.
  const std::string ask = ShellQuote(
      "system 'stty raw -echo'; $| = 1; "
      "print qq(\\e[?${_}\\$p) for (1, 66, 12, 2004, 1004, 1036, 1039); print qq(\\e[c); my $a = ''; "
      "while ($a !~ /\\e\\[\\?[\\d;]*c/) { sysread(STDIN, my $b, 1) or last; $a .= $b } "
      "system 'stty sane'; $a =~ s/\\e/ESC/g; print STDERR $a");
  struct Case {
    const char* name;
    const char* before;  ///< what the shell sets before keyform
  };
  const Case cases[] = {{"xterm's defaults", ""},
                        {"every mode set", "\\033[?1h\\033=\\033[?12h\\033[?2004h\\033[?1004h\\033[?1036h\\033[?1039h"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory directory;
    std::filesystem::create_directory(directory / "home");
    const std::string script =
        "cd " + ShellQuote(directory.path().string()) + " && printf '" + c.before + "' && perl -e " + ask +
        " 2>before && sh -c " + ShellQuote("echo $$ >pid; exec " + test::KeyformCommand({"", "", ""}, {"-q"})) +
        "; perl -e " + ask + " 2>after; echo done >ended";
    const std::filesystem::path log = directory / "xterm.log";
    Child xterm({"xterm", "-geometry", "80x25", "-l", "-lf", log.string(), "-e", "sh", "-c", script},
                {"DISPLAY=" + display, "HOME=" + (directory / "home").string(), "LANG=C.UTF-8",
                 "LC_ALL=C.UTF-8", "XENVIRONMENT=/dev/null", "XAPPLRESDIR=/dev/null",
                 "XUSERFILESEARCHPATH=/dev/null"});
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(log).find("3-Exit") != std::string::npos; }))
        << "no catalogue: " << ReadFile(log);
    pid_t keyform = static_cast<pid_t>(std::atol(ReadFile(directory / "pid").c_str()));
    ASSERT_GT(keyform, 0);
    kill(keyform, SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(directory / "ended"); })) << "no answer after";
    std::string before = ReadFile(directory / "before"), after = ReadFile(directory / "after");
    EXPECT_NE(std::string::npos, before.find("ESC[?2004;")) << "xterm did not answer: " << before;
    if (*c.before) {
      EXPECT_NE(std::string::npos, before.find("ESC[?2004;1$y")) << before;
    }
    EXPECT_EQ(before, after);
  }
}

}  // namespace
}  // namespace keyform
