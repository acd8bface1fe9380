// End to end: keyform started from an interactive bash in tmux, where the shell and keyform
// share the terminal. A stop from outside and `fg` bring keyform back in its own modes with its
// whole screen; what was pasted for keyform after its last key never reaches the shell, however
// keyform ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "store/skeleton_files.h"
#include "test/keyform_pane.h"
#include "test/need_tool.h"
#include "test/test_support.h"
#include "test/tmux_session.h"

namespace keyform {
namespace {

using test::Has;
using test::KeyformPid;
using test::PassBanners;
using test::ShellQuote;
using test::TempDirectory;
using test::TmuxSession;

bool BashAvailable() {
  bool found = false;
  test::RunCommand("command -v bash", &found);
  return found;
}

// An interactive bash with job control and a plain prompt in `directory`.
std::string BashCommand(const TempDirectory& directory) {
  return "cd " + ShellQuote(directory.path().string()) +
         " && exec env PS1='READY$ ' bash --norc --noprofile -i";
}

// Types the command that starts keyform at the prompt; "" once the catalogue shows.
std::string StartKeyformFromBash(const TmuxSession& pane) {
  std::string capture = pane.WaitFor("READY$");
  if (!Has(capture, "READY$")) return "no prompt:\n" + capture;
  pane.Type(test::KeyformCommand());
  pane.SendKeys("Enter");
  return PassBanners(pane);
}

// The terminal's modes as `stty -a` gives them, read from outside.
std::string PaneModes(const TmuxSession& pane) {
  return test::RunCommand("stty -a -F " + ShellQuote(pane.Display("#{pane_tty}")));
}

TEST(ShellHandoffEndToEnd, AContinueAfterAStopPutsBackTheModesAndTheScreen) {
  KEYFORM_NEED(test::TmuxAvailable() && BashAvailable(), "tmux or bash is missing");
  TempDirectory directory;
  TmuxSession pane(BashCommand(directory));
  ASSERT_TRUE(pane.started());
  ASSERT_EQ("", StartKeyformFromBash(pane));
  long keyform = KeyformPid(pane);
  ASSERT_GT(keyform, 0);

  ASSERT_EQ(0, ::kill(static_cast<pid_t>(keyform), SIGSTOP));
  std::string capture = pane.WaitFor("Stopped");
  ASSERT_TRUE(Has(capture, "Stopped")) << capture;
  pane.Type("fg");
  pane.SendKeys("Enter");
  // The shell's lines are drawn over: the whole catalogue is back, nothing else.
  capture = pane.WaitFor([](const std::string& text) {
    return !Has(text, "Stopped") && Has(text, "Menu of SKELETONS") && Has(text, "3-Exit");
  });
  EXPECT_FALSE(Has(capture, "Stopped")) << capture;
  EXPECT_FALSE(Has(capture, "READY$")) << capture;
  EXPECT_TRUE(Has(capture, "Menu of SKELETONS")) << capture;
  // keyform's raw modes, not the shell's: keys do not echo and need no line end.
  std::string modes = PaneModes(pane);
  EXPECT_TRUE(Has(modes, "-icanon")) << modes;
  EXPECT_TRUE(Has(modes, "-echo ")) << modes;

  pane.SendKeys("3 Enter");
  capture = pane.WaitFor("Skeleton Generator Program Ended");
  EXPECT_TRUE(Has(capture, "Skeleton Generator Program Ended")) << capture;
}

// A paste answers no prompt: "3" is typed at the catalogue and the rest dropped, and the
// user's own ENTER ends keyform. None of the paste runs as a shell command.
TEST(ShellHandoffEndToEnd, APasteAtTheLastPromptDoesNotReachTheShell) {
  KEYFORM_NEED(test::TmuxAvailable() && BashAvailable(), "tmux or bash is missing");
  TempDirectory directory;
  TmuxSession pane(BashCommand(directory));
  ASSERT_TRUE(pane.started());
  ASSERT_EQ("", StartKeyformFromBash(pane));

  pane.Tmux("set-buffer -b paste " + ShellQuote("3\rtouch x\r"));
  pane.Tmux("paste-buffer -p -d -b paste -t main");
  pane.SendKeys("Enter");
  std::string capture = pane.WaitFor("Skeleton Generator Program Ended");
  ASSERT_TRUE(Has(capture, "Skeleton Generator Program Ended")) << capture;
  // The shell reads in order: once this has run, so would have anything pasted before it.
  pane.Type("echo DONE-$((6*7))");
  pane.SendKeys("Enter");
  capture = pane.WaitFor("DONE-42");
  ASSERT_TRUE(Has(capture, "DONE-42")) << capture;
  EXPECT_FALSE(std::filesystem::exists(directory / "x")) << capture;
}

// A BASIC listing of tens of kilobytes pasted at the catalogue: its first line types "1" into
// the choice field, the rest is dropped, so no renaming starts and no name changes on disk.
TEST(ShellHandoffEndToEnd, AListingPastedAtTheCatalogueAnswersNoPrompt) {
  KEYFORM_NEED(test::TmuxAvailable(), "tmux is not installed");
  TempDirectory directory;
  const std::string names = FormatNamesFile(DefaultNames());
  test::WriteFile(directory / "SKELETON.MNU", names);
  test::WriteFile(directory / "SKELETON.DAT", std::string(kDataFileSize, ' '));
  TmuxSession pane(test::KeyformSessionCommand(directory.path()));
  ASSERT_TRUE(pane.started());
  ASSERT_EQ("", PassBanners(pane));
  std::string listing;
  for (int line = 1; listing.size() < 60000; ++line) {
    listing += std::to_string(10 * line) + " PRINT \"LINE " + std::to_string(line) + "\"\r";
  }
  // Where every pasted line end answered a prompt, this one would start a renaming after "1".
  listing = "1\r" + listing;
  std::filesystem::path file = directory / "listing.bas";
  test::WriteFile(file, listing);
  pane.Tmux("load-buffer -b listing " + ShellQuote(file.string()));
  pane.Tmux("paste-buffer -p -d -b listing -t main");
  // Typed after the paste, so handled after all of it: the "1" out, choice 3 in.
  pane.SendKeys("BSpace 3 Enter");
  std::string capture = pane.WaitFor("EXIT=");
  EXPECT_TRUE(Has(capture, "Skeleton Generator Program Ended")) << capture;
  EXPECT_TRUE(Has(capture, "EXIT=0")) << capture;
  EXPECT_EQ(names, test::ReadFile(directory / "SKELETON.MNU"));
}

// A paste of tens of kilobytes of shell lines still arriving when a termination request ends
// keyform: keyform reads it to its end and drops it, so the shell that takes over runs none.
TEST(ShellHandoffEndToEnd, APasteStillArrivingAtTheEndIsReadToItsEndAndDropped) {
  KEYFORM_NEED(test::TmuxAvailable() && BashAvailable(), "tmux or bash is missing");
  TempDirectory directory;
  // No job control before keyform ends: a stopped keyform keeps the terminal.
  TmuxSession pane("cd " + ShellQuote(directory.path().string()) + " && " +
                   test::KeyformCommand() +
                   "; echo EXIT=$?; exec env PS1='READY$ ' bash --norc --noprofile -i");
  ASSERT_TRUE(pane.started());
  ASSERT_EQ("", PassBanners(pane));
  long keyform = KeyformPid(pane);
  ASSERT_GT(keyform, 0);
  std::string paste;
  for (int line = 1; paste.size() < 90000; ++line) paste += "touch pasted-" + std::to_string(line) + "\r";
  std::filesystem::path file = directory / "paste.txt";
  test::WriteFile(file, paste);
  // Stopped, keyform reads nothing: most of the paste waits in tmux and the terminal.
  ASSERT_EQ(0, ::kill(static_cast<pid_t>(keyform), SIGSTOP));
  pane.Tmux("load-buffer -b paste " + ShellQuote(file.string()));
  pane.Tmux("paste-buffer -p -d -b paste -t main");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(0, ::kill(static_cast<pid_t>(keyform), SIGTERM));
  ASSERT_EQ(0, ::kill(static_cast<pid_t>(keyform), SIGCONT));
  std::string capture = pane.WaitFor("READY$");
  EXPECT_TRUE(Has(capture, "EXIT=" + std::to_string(128 + SIGTERM))) << capture;
  pane.Type("echo DONE-$((6*7))");
  pane.SendKeys("Enter");
  capture = pane.WaitFor("DONE-42");
  ASSERT_TRUE(Has(capture, "DONE-42")) << capture;
  int ran = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
    if (entry.path().filename().string().rfind("pasted-", 0) == 0) ++ran;
  }
  EXPECT_EQ(0, ran) << "pasted lines run by the shell\n" << capture;
}

// SIGTSTP, SIGTTIN and SIGTTOU from outside, as a script's job control sends them: keyform
// gives the terminal back (the shell's screen, a visible cursor, the shell's modes) before it
// stops, and `fg` brings back its modes and its whole screen.
TEST(ShellHandoffEndToEnd, AStopSignalFromOutsideGivesTheTerminalBackFirst) {
  KEYFORM_NEED(test::TmuxAvailable() && BashAvailable(), "tmux or bash is missing");
  for (int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    TempDirectory directory;
    TmuxSession pane(BashCommand(directory));
    ASSERT_TRUE(pane.started());
    ASSERT_EQ("", StartKeyformFromBash(pane));
    long keyform = KeyformPid(pane);
    ASSERT_GT(keyform, 0);
    ASSERT_EQ(0, ::kill(static_cast<pid_t>(keyform), signal));
    std::string capture = pane.WaitFor("Stopped");
    ASSERT_TRUE(Has(capture, "Stopped")) << capture;
    EXPECT_FALSE(Has(capture, "Menu of SKELETONS")) << "keyform's screen left up:\n" << capture;
    EXPECT_EQ("0 1", pane.Display("#{alternate_on} #{cursor_flag}"));
    pane.Type("fg");
    pane.SendKeys("Enter");
    capture = pane.WaitFor([](const std::string& text) {
      return !Has(text, "Stopped") && Has(text, "Menu of SKELETONS") && Has(text, "3-Exit");
    });
    EXPECT_TRUE(Has(capture, "Menu of SKELETONS")) << capture;
    EXPECT_FALSE(Has(capture, "READY$")) << capture;
    std::string modes = PaneModes(pane);
    EXPECT_TRUE(Has(modes, "-icanon")) << modes;
    pane.SendKeys("3 Enter");
    capture = pane.WaitFor("Skeleton Generator Program Ended");
    EXPECT_TRUE(Has(capture, "Skeleton Generator Program Ended")) << capture;
  }
}

// Typed while keyform is stopped, so that it is still unread when keyform ends: a termination
// request and a fault alike throw it away. The shell after keyform reads what is left.
TEST(ShellHandoffEndToEnd, UnreadInputIsDiscardedAtEveryEnd) {
  KEYFORM_NEED(test::TmuxAvailable(), "tmux is not installed");
  for (int signal : {SIGTERM, SIGSEGV}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    TempDirectory directory;
    test::WriteFile(directory / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
    test::WriteFile(directory / "SKELETON.DAT", std::string(kDataFileSize, ' '));
    TmuxSession pane("cd " + ShellQuote(directory.path().string()) +
                     " && " + test::KeyformCommand() +
                     "; echo EXIT=$?; read line; echo GOT=$line; sleep 30");
    ASSERT_TRUE(pane.started());
    ASSERT_EQ("", PassBanners(pane));
    long keyform = KeyformPid(pane);
    ASSERT_GT(keyform, 0);
    ASSERT_EQ(0, ::kill(static_cast<pid_t>(keyform), SIGSTOP));
    pane.Type("leftover");
    pane.SendKeys("Enter");
    ASSERT_EQ(0, ::kill(static_cast<pid_t>(keyform), signal));
    ASSERT_EQ(0, ::kill(static_cast<pid_t>(keyform), SIGCONT));
    std::string capture = pane.WaitFor("EXIT=");
    EXPECT_TRUE(Has(capture, "EXIT=" + std::to_string(128 + signal))) << capture;
    pane.Type("fresh");
    pane.SendKeys("Enter");
    capture = pane.WaitFor("GOT=");
    EXPECT_TRUE(Has(capture, "GOT=fresh")) << capture;
  }
}

}  // namespace
}  // namespace keyform
