// End to end: the keyform binary in a detached tmux session of 80 by 25, keys sent with
// send-keys, the pane captured, and the skeleton files checked afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "store/skeleton_files.h"
#include "testing/test_support.h"

namespace keyform {
namespace {

using testing::ReadFile;
using testing::TempDirectory;
using testing::WriteFile;

// Inside single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Returns what the command writes to standard output. When the pipe cannot be opened, succeeded is
// left as it was, so a caller sets it to false beforehand.
std::string RunCommand(const std::string& command, bool* succeeded = nullptr) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  while (size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, count);
  // Reading to the end comes first, so the command is never stuck on a full pipe while this waits
  // for it.
  int status = ::pclose(pipe);
  if (succeeded) *succeeded = status == 0;
  return output;
}

bool HaveTmux() {
  bool found = false;
  RunCommand("command -v tmux", &found);
  return found;
}

// keyform in the current directory `directory`, between the shell's own marks: its exit status,
// and whether the terminal's modes came back as they were.
std::string SessionCommand(const std::filesystem::path& directory) {
  // The mode strings are compared after keyform has ended. The closing sleep keeps the shell, and
  // with it the pane, alive long enough to capture the last screen and the marks.
  return "cd " + ShellQuote(directory.string()) +
         " && modes=$(stty -g) && env TERM=tmux-256color " + ShellQuote(KEYFORM_BINARY) +
         "; echo EXIT=$?; [ \"$(stty -g)\" = \"$modes\" ] && echo MODES=RESTORED; sleep 30";
}

// A private tmux server with one 80 by 25 session; the server goes with the object.
class KeyformPane {
 public:
  explicit KeyformPane(const std::filesystem::path& directory) {
    static int sessions = 0;
    // The process id separates test processes running at the same time, and the counter separates
    // the panes within one process.
    socket_ = "keyform-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++sessions);
    // Detached, so the test itself needs no terminal. The shell command is quoted once more
    // because it passes through the shell that popen starts.
    Tmux("new-session -d -s main -x 80 -y 25 " + ShellQuote(SessionCommand(directory)), &started_);
  }
  // Also ends the shell and its sleep, so a test need not wait out the 30 seconds.
  ~KeyformPane() { Tmux("kill-server"); }
  // A copy would share the socket name, and whichever object went first would kill the server
  // under the other.
  KeyformPane(const KeyformPane&) = delete;
  KeyformPane& operator=(const KeyformPane&) = delete;

  bool started() const { return started_; }
  std::string Tmux(const std::string& arguments, bool* succeeded = nullptr) const {
    // The socket of its own keeps the tests away from the user's tmux sessions, and the empty
    // configuration keeps the user's settings out of them.
    return RunCommand("tmux -L " + socket_ + " -f /dev/null " + arguments, succeeded);
  }
  /// tmux key names ("Enter", "Escape", "DC") or literal text with `literal`.
  void Send(const std::string& keys, bool literal = false) const {
    // The double dash ends the options, so text that starts with a dash is still sent as keys.
    // Without -l a word such as Enter is taken as the key of that name.
    Tmux(std::string("send-keys -t main ") + (literal ? "-l " : "") + "-- " + ShellQuote(keys));
  }
  std::string Capture() const { return Tmux("capture-pane -p -t main"); }
  // The process tmux started in the pane, which is the shell and not keyform; 0 when tmux gives no
  // answer.
  long PanePid() const { return std::atol(Tmux("display-message -p -t main '#{pane_pid}'").c_str()); }

  /// Polls until every text is on the pane, for at most 20 seconds; the last capture.
  std::string WaitFor(std::initializer_list<std::string> texts) const {
    // A steady clock, so a change of the system time cannot shorten or stretch the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string capture;
    for (;;) {
      capture = Capture();
      bool all = true;
      // All the texts must be in the same capture; one seen earlier and since overwritten does not
      // count.
      for (const std::string& text : texts) all = all && capture.find(text) != std::string::npos;
      // A timeout looks like a success to the caller, who has to search the returned capture for
      // the text it needs.
      if (all || std::chrono::steady_clock::now() > deadline) return capture;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  }

 private:
  std::string socket_;
  bool started_ = false;
};

bool Has(const std::string& capture, const std::string& text) {
  return capture.find(text) != std::string::npos;
}

// Waits until no process is left in the pane but the shell's sleep, i.e. keyform has exited.
bool WaitForExit(const KeyformPane& pane) {
  return Has(pane.WaitFor({"EXIT="}), "EXIT=");
}

// Goes from the start to the catalogue and returns "", or says which screen was missing or left
// over, with the capture. The credit screen gives way without a key; the notice and title screens
// each need ENTER.
std::string PassBanners(const KeyformPane& pane) {
  std::string capture = pane.WaitFor({"Written by the keyform developers"});
  if (!Has(capture, "Written by the keyform developers")) return "no credit screen:\n" + capture;
  capture = pane.WaitFor({"F R E E   S O F T W A R E", "Please press the ENTER key", "Dear Programmers"});
  if (!Has(capture, "Please press the ENTER key")) return "no notice screen:\n" + capture;
  // Text of the screen before must be gone, which shows that the new screen was drawn on a cleared
  // one.
  if (Has(capture, "Written by")) return "credit screen left over:\n" + capture;
  pane.Send("Enter");
  capture = pane.WaitFor({"G E N E R A T O R", "Please press the ENTER key"});
  if (!Has(capture, "G E N E R A T O R")) return "no title screen:\n" + capture;
  if (Has(capture, "Dear Programmers")) return "notice screen left over:\n" + capture;
  pane.Send("Enter");
  capture = pane.WaitFor({"Menu of SKELETONS", "MENU ENTRY  20"});
  if (!Has(capture, "MENU ENTRY  20")) return "no catalogue:\n" + capture;
  return "";
}

TEST(KeyformEndToEnd, FirstUseRenameSelectFillSaveAndExit) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDirectory directory;
  KeyformPane pane(directory.path());
  ASSERT_TRUE(pane.started());
  std::string problem = PassBanners(pane);
  ASSERT_EQ("", problem);
  EXPECT_EQ(FormatNamesFile(DefaultNames()), ReadFile(directory / "SKELETON.MNU"));
  // First use creates 20 skeletons of 25 records of 80 blanks, 40000 bytes.
  EXPECT_EQ(std::string(40000, ' '), ReadFile(directory / "SKELETON.DAT"));

  // Rename skeleton 1, then ESC at name 2.
  pane.Send("1");
  pane.Send("Enter");
  pane.WaitFor({"Press ESCAPE to quit."});
  // Removes the default name ahead of the new one; any of it left in the field would show when
  // SKELETON.MNU is compared at the end.
  for (int i = 0; i < 13; ++i) pane.Send("DC");
  pane.Send("Accounts, 1989", true);
  pane.Send("Enter");
  pane.WaitFor({"Accounts, 1989"});
  pane.Send("Escape");
  std::string capture = pane.WaitFor({"Accounts, 1989", "3-Exit"});
  ASSERT_TRUE(Has(capture, "  1  Accounts, 1989")) << capture;

  // Select skeleton 3, fill it, save it with choice 8.
  pane.Send("2");
  pane.Send("Enter");
  pane.WaitFor({"Type the 2-digit number"});
  pane.Send("3");
  pane.Send("Enter");
  capture = pane.WaitFor({"Change Skeleton - Menu of Functions", "Type your selection"});
  ASSERT_TRUE(Has(capture, "8.  Return to Menu of Skeletons")) << capture;
  pane.Send("6");
  pane.Send("Enter");
  // Sent without waiting for the fill: the terminal keeps the keys in order until keyform reads
  // them.
  pane.Send("8");
  pane.Send("Enter");
  capture = pane.WaitFor({"Menu of SKELETONS", "3-Exit"});
  ASSERT_TRUE(Has(capture, "Menu of SKELETONS")) << capture;
  pane.Send("3");
  pane.Send("Enter");
  ASSERT_TRUE(WaitForExit(pane)) << pane.Capture();
  // The shell prints this mark after EXIT=, so the capture that showed the exit may still lack it.
  capture = pane.WaitFor({"MODES=RESTORED"});
  EXPECT_TRUE(Has(capture, "Skeleton Generator Program Ended")) << capture;
  EXPECT_TRUE(Has(capture, "EXIT=0")) << capture;
  EXPECT_TRUE(Has(capture, "MODES=RESTORED")) << capture;

  std::array<std::string, 20> names = DefaultNames();
  names[0] = "Accounts, 1989";
  EXPECT_EQ(FormatNamesFile(names), ReadFile(directory / "SKELETON.MNU"));
  std::string data = ReadFile(directory / "SKELETON.DAT");
  std::string expected(40000, ' ');
  // Skeleton 3 has its rows in records 50 to 73 and its colours in record 74, byte 5920. The file
  // was blank already, so these six bytes are all that the fill changes.
  expected.replace(74 * 80, 6, " 70000");
  EXPECT_EQ(expected, data);
}

TEST(KeyformEndToEnd, AHangUpSavesTheLoadedSkeletonAndGivesTheTerminalBack) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDirectory directory;
  WriteFile(directory / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
  std::string data;
  // Each record is one letter repeated and differs from its neighbours, so a write at the wrong
  // record would show: record 1 is all B, record 25 all Z, record 26 all A.
  for (int r = 1; r <= 500; ++r) data += std::string(80, static_cast<char>('A' + r % 26));
  WriteFile(directory / "SKELETON.DAT", data);
  KeyformPane pane(directory.path());
  ASSERT_TRUE(pane.started());
  ASSERT_EQ("", PassBanners(pane));

  pane.Send("2");
  pane.Send("Enter");
  pane.WaitFor({"Type the 2-digit number"});
  pane.Send("3");
  pane.Send("Enter");
  pane.WaitFor({"Change Skeleton - Menu of Functions"});
  // Fill skeleton 3, then open the editor, whose help screen shows that the fill is done.
  pane.Send("6");
  pane.Send("Enter");
  pane.Send("2");
  pane.Send("Enter");
  std::string capture = pane.WaitFor({"CURSOR CONTROL"});
  ASSERT_TRUE(Has(capture, "CURSOR CONTROL")) << capture;

  // The shell waits for keyform as its child; env replaces itself with the program, so no process
  // stands between them.
  std::string children = RunCommand("pgrep -P " + std::to_string(pane.PanePid()));
  long keyform = std::atol(children.c_str());
  // Stops the test before the kill below: process id 0 would send the signal to the test's own
  // process group.
  ASSERT_GT(keyform, 0) << "keyform's process id";
  ASSERT_EQ(0, ::kill(static_cast<pid_t>(keyform), SIGHUP));
  ASSERT_TRUE(WaitForExit(pane)) << pane.Capture();
  capture = pane.WaitFor({"MODES=RESTORED"});
  // A shell reports a death by signal as 128 plus its number, and SIGHUP is 1. RunScreens raises
  // the signal again with its default action, so the shell sees a signal and not a plain exit.
  EXPECT_TRUE(Has(capture, "EXIT=129")) << capture;
  EXPECT_TRUE(Has(capture, "MODES=RESTORED")) << capture;
  // That line belongs to 3-Exit alone; a signal leaves without it.
  EXPECT_FALSE(Has(capture, "Skeleton Generator Program Ended")) << capture;

  std::string expected = data;
  // The 24 rows of skeleton 3 start at byte 4000 and end before 5920, where its colour record
  // begins. The fill was never saved with choice 8, so finding it here proves that the hang-up
  // saved it.
  expected.replace(50 * 80, 24 * 80, std::string(24 * 80, ' '));
  expected.replace(74 * 80, 6, " 70000");
  EXPECT_EQ(expected, ReadFile(directory / "SKELETON.DAT"));
  EXPECT_EQ(FormatNamesFile(DefaultNames()), ReadFile(directory / "SKELETON.MNU"));
}

TEST(KeyformEndToEnd, AFileFailureIsReportedAfterTheTerminalIsRestored) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDirectory directory;
  std::string names = FormatNamesFile(DefaultNames());
  // Cuts the file at the last default name, so reading the twentieth runs into the end.
  names = names.substr(0, names.rfind("MENU")) + "\x1a";  // 19 names
  WriteFile(directory / "SKELETON.MNU", names);
  WriteFile(directory / "SKELETON.DAT", std::string(40000, 'x'));
  KeyformPane pane(directory.path());
  ASSERT_TRUE(pane.started());
  // PassBanners would wait for a catalogue that never comes here, so the screens are passed by
  // hand.
  pane.WaitFor({"Dear Programmers", "Please press the ENTER key"});
  pane.Send("Enter");
  pane.WaitFor({"G E N E R A T O R"});
  pane.Send("Enter");
  ASSERT_TRUE(WaitForExit(pane)) << pane.Capture();
  std::string capture = pane.WaitFor({"MODES=RESTORED"});
  // The report must stand on the line right above the shell's mark, so it was printed on the
  // restored terminal, and the status is 1.
  EXPECT_TRUE(Has(capture, "Input past end (fewer than 20 names) in file SKELETON.MNU\nEXIT=1"))
      << capture;
  EXPECT_TRUE(Has(capture, "MODES=RESTORED")) << capture;
  // A run that fails on reading must leave both files byte for byte as they were.
  EXPECT_EQ(names, ReadFile(directory / "SKELETON.MNU"));
  EXPECT_EQ(std::string(40000, 'x'), ReadFile(directory / "SKELETON.DAT"));
}

}  // namespace
}  // namespace keyform
