// End to end: what keyform and keyecho (the real terminal backend) send the terminal beyond the
// screen, recorded byte by byte with tmux pipe-pane, and what they survive on the way in: the
// modes for pastes and Alt keys on while they run and off at every way out, the PC's exact
// colours where the terminal takes direct colour, and random bytes that never end the run.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "test/keyform_pane.h"
#include "test/need_tool.h"
#include "test/test_support.h"

namespace keyform {
namespace {

using test::Has;
using test::KeyformPid;
using test::KeyformSessionCommand;
using test::TmuxSession;
using test::WaitForExit;

// tmux does not answer a mode request, so every mode keyform changes is saved and restored
// around the run, and the paste and focus modes are reset as well, for tmux keeps no saved modes.
constexpr const char* kModesOn[] = {"\033[?2004h", "\033[?1004h", "\033[?1036h", "\033[?1039h"};
constexpr const char* kModesOff[] = {"\033[?2004l", "\033[?1004l", "\033[?1;66;12;2004;1004;1036;1039r"};
constexpr const char* kAltModesSaved = "\033[?1;66;12;2004;1004;1036;1039s";

// A session whose shell waits for ENTER before it runs `command`, so that pipe-pane records
// everything the command sends into `log`.
std::unique_ptr<TmuxSession> RecordedSession(const std::string& command, const std::filesystem::path& log) {
  auto pane = std::make_unique<TmuxSession>("read go; " + command);
  if (!pane->started()) return pane;
  pane->Tmux("pipe-pane -o -t main " + test::ShellQuote("cat >> " + test::ShellQuote(log.string())));
  pane->SendKeys("Enter");
  return pane;
}

std::string Printable(const std::string& bytes) {
  std::string text;
  for (char c : bytes) text += c == '\033' ? std::string("\\e") : std::string(1, c);
  return text;
}

// What `read` gives once it holds every one of `texts`, or when the patience is spent.
template <typename Read>
std::string ReadUntilItHolds(Read read, std::initializer_list<std::string> texts) {
  auto holdsAll = [&](const std::string& text) {
    for (const std::string& wanted : texts) {
      if (!Has(text, wanted)) return false;
    }
    return true;
  };
  auto deadline = std::chrono::steady_clock::now() + test::kTmuxPatience;
  std::string text = read();
  while (!holdsAll(text) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    text = read();
  }
  return text;
}

class TerminalModesEndToEnd : public test::TmuxTest {};

TEST_F(TerminalModesEndToEnd, PasteFocusAndAltModesAreOnWhileKeyformRunsAndBackAtEveryWayOut) {
  enum class Way { kChoice3, kStopSignal, kFatalSignal };
  struct Case {
    const char* what;
    Way way;
    int status;
  };
  const Case cases[] = {{"choice 3", Way::kChoice3, 0},
                        {"SIGTERM", Way::kStopSignal, 128 + SIGTERM},
                        {"SIGSEGV", Way::kFatalSignal, 128 + SIGSEGV}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDirectory directory;
    std::filesystem::path log = directory / "sent.log";
    std::filesystem::create_directory(directory / "work");
    auto pane = RecordedSession(KeyformSessionCommand(directory / "work"), log);
    ASSERT_TRUE(pane->started());
    ASSERT_EQ("", test::PassBanners(*pane));
    if (c.way == Way::kChoice3) {
      pane->SendKeys("3 Enter");
    } else {
      long pid = KeyformPid(*pane);
      ASSERT_GT(pid, 0);
      ::kill(static_cast<pid_t>(pid), c.way == Way::kStopSignal ? SIGTERM : SIGSEGV);
    }
    ASSERT_TRUE(WaitForExit(*pane)) << pane->Capture();
    std::string capture = pane->WaitFor("MODES=RESTORED");
    EXPECT_TRUE(Has(capture, "EXIT=" + std::to_string(c.status))) << capture;
    EXPECT_TRUE(Has(capture, "MODES=RESTORED")) << capture;
    EXPECT_EQ("0 1", pane->Display("#{alternate_on} #{cursor_flag}"));
    // pipe-pane records what the pane shows a little later; the shell's mark comes last.
    std::string sent = ReadUntilItHolds([&] { return test::ReadFile(log); }, {"MODES=RESTORED"});
    size_t lastOn = 0;
    for (const char* on : kModesOn) {
      size_t at = sent.rfind(on);
      ASSERT_NE(std::string::npos, at) << Printable(on) << " never sent";
      lastOn = std::max(lastOn, at);
    }
    for (const char* off : kModesOff) {
      EXPECT_NE(std::string::npos, sent.find(off, lastOn)) << Printable(off) << " not sent at the end:\n"
                                                            << Printable(sent.substr(lastOn, 200));
    }
    size_t saved = sent.find(kAltModesSaved);
    EXPECT_LT(saved, sent.find("\033[?1036h")) << "the Alt modes not saved before they are set";
    EXPECT_FALSE(Has(sent, "\033[?1036l") || Has(sent, "\033[?1039l")) << "an Alt mode reset blindly";
  }
}

// A terminal without a second screen (tmux with alternate-screen off, as mosh is): every end
// leaves it clean, the shell's lines after keyform on a blank screen.
TEST_F(TerminalModesEndToEnd, ATerminalWithoutAnAlternateScreenIsLeftClean) {
  for (bool signalled : {false, true}) {
    SCOPED_TRACE(signalled ? "SIGTERM" : "choice 3");
    test::TempDirectory directory;
    auto pane = std::make_unique<TmuxSession>(
        "read go; " + KeyformSessionCommand(directory.path(), {"tmux-256color", "C.UTF-8", ""}, {"-q"}));
    ASSERT_TRUE(pane->started());
    pane->Tmux("set-window-option -t main alternate-screen off");
    pane->SendKeys("Enter");
    ASSERT_TRUE(Has(pane->WaitFor("3-Exit"), "3-Exit"));
    if (signalled) {
      ::kill(static_cast<pid_t>(KeyformPid(*pane)), SIGTERM);
    } else {
      pane->SendKeys("3 Enter");
    }
    ASSERT_TRUE(WaitForExit(*pane)) << pane->Capture();
    std::string capture = pane->WaitFor("MODES=RESTORED");
    EXPECT_TRUE(Has(capture, signalled ? "EXIT=143" : "EXIT=0")) << capture;
    EXPECT_FALSE(Has(capture, "Menu of SKELETONS") || Has(capture, "MENU ENTRY")) << "keyform's screen left:\n" << capture;
    // The shell's lines start at the top of the cleared screen.
    std::string first = test::PaneRow(capture, 1);
    EXPECT_EQ(signalled ? "Terminated" : "Skeleton Generator Program Ended", first) << capture;
  }
}

// Started in the background of an interactive shell, keyform touches nothing until it is in the
// foreground: it stops as a job that wants the terminal, the line typed meanwhile runs in the
// shell, and `fg` brings keyform to its first screen.
TEST_F(TerminalModesEndToEnd, StartedInTheBackgroundKeyformWaitsForTheForeground) {
  KEYFORM_NEED(!test::RunCommand("command -v bash").empty(), "bash is not installed");
  test::TempDirectory directory;
  TmuxSession pane("cd " + test::ShellQuote(directory.path().string()) +
                   " && exec env -i PATH=\"$PATH\" HOME=" + test::ShellQuote(directory.path().string()) +
                   " TERM=tmux-256color PS1='$ ' bash --norc --noprofile -i");
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(Has(pane.WaitFor("$"), "$"));
  pane.Type(test::KeyformCommand({"tmux-256color", "C.UTF-8", ""}, {"-q"}) + " &");
  pane.SendKeys("Enter");
  pane.Type("echo typed-$((6 * 7))");
  pane.SendKeys("Enter");
  std::string capture = pane.WaitFor("typed-42");
  EXPECT_TRUE(Has(capture, "\ntyped-42")) << "the typed line did not reach the shell:\n" << capture;
  // keyform may still be starting (a sanitizer build is slow to): ask again until it has stopped.
  auto stopped = [](const std::string& text) {
    size_t jobs = text.rfind("$ jobs");
    return jobs != std::string::npos && text.find("Stopped", jobs) != std::string::npos;
  };
  for (int tries = 0; tries < 40 && !stopped(capture); ++tries) {
    pane.Type("jobs");
    pane.SendKeys("Enter");
    capture = pane.WaitFor(stopped, std::chrono::milliseconds(500));
  }
  EXPECT_TRUE(stopped(capture)) << "keyform not stopped:\n" << capture;
  EXPECT_FALSE(Has(capture, "3-Exit")) << "keyform drew in the background:\n" << capture;
  pane.Type("fg");
  pane.SendKeys("Enter");
  ASSERT_TRUE(Has(pane.WaitFor("3-Exit"), "3-Exit")) << "fg did not bring keyform:\n" << pane.Capture();
  pane.SendKeys("3 Enter");
  ASSERT_TRUE(Has(pane.WaitFor("Skeleton Generator Program Ended"), "Program Ended"));
  pane.Type("echo EXIT=$?");
  pane.SendKeys("Enter");
  EXPECT_TRUE(Has(pane.WaitFor("EXIT=0"), "EXIT=0")) << pane.Capture();
}

// What keyecho sends, recorded, started with `environment`: once the record holds `awaited`
// (pipe-pane writes it behind what the pane shows), or all there is when the patience is spent.
std::string SentByKeyecho(const std::string& environment, const std::filesystem::path& log,
                          std::unique_ptr<TmuxSession>& pane,
                          std::initializer_list<std::string> awaited) {
  pane = RecordedSession("env -u COLORTERM " + environment + " " + KEYECHO_BINARY + "; sleep 60", log);
  if (!pane->started()) return "";
  std::string capture = pane->WaitFor("keyecho pid");
  EXPECT_TRUE(Has(capture, "keyecho pid")) << capture;
  return ReadUntilItHolds([&] { return test::ReadFile(log); }, awaited);
}

// A terminal description of its own that says it takes direct colour (RGB), compiled with tic.
bool CompileDirectColourTerminal(const std::filesystem::path& directory) {
  test::WriteFile(directory / "direct.src",
                     "keyform-direct|xterm-256color with direct colour,\n"
                     "\tRGB, colors#0x1000000, use=xterm-256color,\n");
  bool compiled = false;
  test::RunCommand("tic -x -o " + test::ShellQuote(directory.string()) + " " +
                          test::ShellQuote((directory / "direct.src").string()),
                      &compiled);
  return compiled;
}

TEST_F(TerminalModesEndToEnd, ExactPcColoursWhereTheTerminalTakesDirectColour) {
  // keyecho's row 19 holds the 16 foregrounds as the letters A to P: G is brown, J light blue.
  const std::string kBrownG = "\033[38;2;170;85;0mG", kLightBlueJ = "\033[38;2;85;85;255mJ";
  if (CompileDirectColourTerminal(directory.path())) {
    std::unique_ptr<TmuxSession> described;
    std::string sent = SentByKeyecho(
        "TERMINFO=" + test::ShellQuote(directory.path().string()) + " TERM=keyform-direct",
        directory / "described.log", described, {kBrownG, kLightBlueJ});
    EXPECT_TRUE(Has(sent, kBrownG)) << "brown, from the description's RGB";
    EXPECT_TRUE(Has(sent, kLightBlueJ)) << "light blue, from the description's RGB";
  }
  std::filesystem::path log = directory / "sent.log";
  std::unique_ptr<TmuxSession> pane;
  std::string sent =
      SentByKeyecho("COLORTERM=truecolor TERM=tmux-256color", log, pane, {kBrownG, kLightBlueJ});
  ASSERT_TRUE(pane->started());
  EXPECT_TRUE(Has(sent, kBrownG)) << "brown";
  EXPECT_TRUE(Has(sent, kLightBlueJ)) << "light blue";
  EXPECT_FALSE(Has(sent, "\033[33mG")) << "brown as the terminal's own dark yellow";
  // The border margin too: keyecho's border is blue, exact, in a pane wider than 80.
  pane->Tmux("resize-window -t main -x 90 -y 27");
  std::string coloured = ReadUntilItHolds([&] { return pane->CaptureWithEscapes(); },
                                          {"48;2;0;0;170", "38;2;170;85;0"});
  EXPECT_TRUE(Has(coloured, "48;2;0;0;170")) << Printable(coloured.substr(0, 300));
  EXPECT_TRUE(Has(coloured, "38;2;170;85;0")) << Printable(coloured.substr(0, 300));
}

// --palette overrides what the terminal tells: pc sends the exact shades where nothing says the
// terminal takes them, terminal sends its own colours where COLORTERM says it does.
TEST_F(TerminalModesEndToEnd, ThePaletteOptionOverridesTheTerminalsChoice) {
  struct Case {
    const char* environment;
    const char* palette;
    bool exact;
  } cases[] = {
      {"", "--palette=pc", true},
      {"COLORTERM=truecolor", "--palette=terminal", false},
  };
  for (const Case& c : cases) {
    test::TempDirectory directory;
    std::filesystem::path log = directory / "sent.log";
    std::unique_ptr<TmuxSession> pane = RecordedSession(
        "cd " + test::ShellQuote(directory.path().string()) + " && " +
            test::KeyformCommand({"tmux-256color", "", c.environment}, {"-q", c.palette}) +
            "; echo EXIT=$?; sleep 60",
        log);
    ASSERT_TRUE(pane->started());
    std::string capture = pane->WaitForAll({"Menu of SKELETONS", "3-Exit"});
    ASSERT_TRUE(Has(capture, "3-Exit")) << c.palette << "\n" << capture;
    // pipe-pane records what the pane shows a little later.
    std::string sent =
        ReadUntilItHolds([&] { return test::ReadFile(log); }, {"Menu of SKELETONS", "3-Exit"});
    // The catalogue is white on black: the PC's white is AAAAAA.
    EXPECT_EQ(c.exact, Has(sent, "38;2;170;170;170")) << c.palette << ": " << Printable(sent.substr(0, 400));
    EXPECT_EQ(c.exact, Has(sent, "\033[38;2;")) << c.palette;
    pane->SendKeys("3 Enter");
    EXPECT_TRUE(WaitForExit(*pane)) << c.palette;
  }
}

// A stream of random bytes (no q, which ends keyecho twice in a row, and no p, which pauses it)
// in bursts: keyecho keeps running, and the keys after it arrive as themselves.
TEST_F(TerminalModesEndToEnd, RandomBytesNeverEndTheRun) {
  TmuxSession pane(std::string("env TERM=tmux-256color ") + KEYECHO_BINARY + "; echo KEYECHO-ENDED; sleep 60");
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(Has(pane.WaitFor("keyecho pid"), "keyecho pid"));
  std::mt19937 random(5);
  const char* hex = "0123456789abcdef";
  for (int burst = 0; burst < 40; ++burst) {
    std::string arguments;
    for (int i = 0; i < 500; ++i) {
      int byte;
      do {
        byte = static_cast<int>(random() % 256);
      } while (byte == 'q' || byte == 'p');
      arguments += std::string(" ") + hex[byte >> 4] + hex[byte & 15];
    }
    pane.Tmux("send-keys -t main -H" + arguments);
  }
  // Long enough for whatever the last burst left pending to end.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  pane.Type("xyz");
  std::string capture = pane.WaitFor([](const std::string& text) {
    return Has(test::PaneRow(text, 25), "ord 122");
  });
  EXPECT_FALSE(Has(capture, "KEYECHO-ENDED")) << capture;
  EXPECT_TRUE(Has(test::PaneRow(capture, 23), "ord 120")) << capture;
  EXPECT_TRUE(Has(test::PaneRow(capture, 24), "ord 121")) << capture;
  EXPECT_TRUE(Has(test::PaneRow(capture, 25), "ord 122")) << capture;
  pane.Type("qq");
  EXPECT_TRUE(Has(pane.WaitFor("KEYECHO-ENDED"), "KEYECHO-ENDED"));
}

// A character whose two bytes come 60 ms apart (a slow line) is still the character; a byte
// that is not UTF-8 (a Latin-1 terminal's é) is its Latin-1 character in CP437.
TEST_F(TerminalModesEndToEnd, BytesThatComeApartOrAreLatin1StillMakeTheirCharacters) {
  TmuxSession pane(std::string("env TERM=tmux-256color ") + KEYECHO_BINARY + "; sleep 60");
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(Has(pane.WaitFor("keyecho pid"), "keyecho pid"));
  // ╔, CP437 201, by one tmux command whose queue waits the 60 ms itself: two tmux clients
  // started one after the other can be far more than that apart on a loaded machine.
  pane.Tmux("send-keys -t main -H e2 95 \\; run-shell -d 0.06 \\; send-keys -t main -H 94");
  std::string capture = pane.WaitFor("#1 ");
  EXPECT_TRUE(Has(test::PaneRow(capture, 21), "#1 ord 201")) << capture;
  pane.Tmux("send-keys -t main -H e9");  // é alone, CP437 130
  capture = pane.WaitFor("#2 ");
  EXPECT_TRUE(Has(test::PaneRow(capture, 22), "#2 ord 130")) << capture;
  pane.Tmux("send-keys -t main -H ff 41");  // ÿ, CP437 152, then A
  capture = pane.WaitFor("#4 ");
  EXPECT_TRUE(Has(test::PaneRow(capture, 23), "#3 ord 152")) << capture;
  EXPECT_TRUE(Has(test::PaneRow(capture, 24), "#4 ord 65")) << capture;
}

}  // namespace
}  // namespace keyform
