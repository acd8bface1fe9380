// End to end: the keyform binary in tmux under what a terminal can do to it. Stop signals in
// the editor, the colour screen and the menus; the window shrunk below 80 by 25 and grown back;
// and names and skeleton rows holding every byte, which must show as glyphs and never reach
// the terminal as control codes. The skeleton files are compared byte for byte afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/cp437.h"
#include "store/skeleton_files.h"
#include "test/keyform_pane.h"
#include "test/need_tool.h"
#include "test/test_support.h"
#include "test/whole_run.h"

namespace keyform {
namespace {

using test::AnswerNoticeAndTitle;
using test::Has;
using test::KeyformPid;
using test::KeyformSessionCommand;
using test::PassBanners;
using test::ReadFile;
using test::SelectSkeleton;
using test::TempDirectory;
using test::TmuxSession;
using test::WaitForExit;
using test::WriteFile;

// ---- Screens as cells -----------------------------------------------------------------------

/// 25 rows of 80 glyphs, as Unicode code points.
using Grid = std::vector<std::u32string>;

Grid BlankGrid() { return Grid(kScreenRows, std::u32string(kScreenColumns, U' ')); }

// A capture split into cells; tmux leaves out the blanks at the end of a row.
Grid PaneGrid(const std::string& capture) {
  Grid grid = BlankGrid();
  std::vector<std::string> lines = test::Lines(capture);
  for (size_t row = 0; row < lines.size() && row < grid.size(); ++row) {
    std::u32string cells;
    for (size_t at = 0; at < lines[row].size();) cells += NextUtf8(lines[row], at);
    if (cells.size() < kScreenColumns) cells.resize(kScreenColumns, U' ');
    grid[row] = cells;
  }
  return grid;
}

Grid ModelGrid(const Screen& screen) {
  Grid grid = BlankGrid();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      grid[row - 1][column - 1] = Cp437ToUnicode(CellAt(screen, row, column).code);
    }
  }
  return grid;
}

/// `grid` with the cell at `row`, `column` (from 1), where a cursor blinks, made neutral.
Grid WithoutCursor(Grid grid, int row, int column) {
  grid[row - 1][column - 1] = U'?';
  return grid;
}

std::string Utf8(const std::u32string& cells) {
  std::string text;
  for (char32_t c : cells) AppendUtf8(text, c);
  return text;
}

/// "" when the grids agree cell by cell, else every row that differs with its first column.
std::string GridDifferences(const Grid& expected, const Grid& actual) {
  std::string report;
  for (size_t row = 0; row < expected.size(); ++row) {
    const std::u32string& want = expected[row];
    const std::u32string got = row < actual.size() ? actual[row] : U"";
    if (want == got) continue;
    size_t column = 0;
    while (column < want.size() && column < got.size() && want[column] == got[column]) ++column;
    report += "row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) +
              ":\n  want |" + Utf8(want) + "|\n  got  |" + Utf8(got) + "|\n";
  }
  return report;
}

// The rows of a `capture-pane -e` capture, colours and attributes included, but `skippedRow`
// (from 1), where a cursor blinks. Attributes never blink, so the other rows hold still.
std::vector<std::string> StyledRowsWithout(const std::string& capture, int skippedRow) {
  std::vector<std::string> rows = test::Lines(capture);
  if (skippedRow <= static_cast<int>(rows.size())) rows.erase(rows.begin() + skippedRow - 1);
  return rows;
}

// ---- Stop signals ---------------------------------------------------------------------------

enum class StopPlace { kDesignEditor, kColourScreen, kFunctionMenu, kCatalogueNothingLoaded };

struct StopCase {
  StopPlace place;
  int signal;
  const char* name;
};

// The glyph at `row`, `column` (from 1) of a capture.
char32_t CellOf(const std::string& capture, int row, int column) {
  return PaneGrid(capture)[row - 1][column - 1];
}

// Takes a pane at the catalogue to `place` on skeleton 3, changing the skeleton on the way,
// and changes `data` (SKELETON.DAT as it stands) into what a choice-8 save would then write.
// "" on success, else what went wrong.
std::string GoToStopPlace(const TmuxSession& pane, StopPlace place, std::string& data) {
  if (place == StopPlace::kCatalogueNothingLoaded) return "";
  std::string capture = SelectSkeleton(pane, 3);
  if (!Has(capture, "Menu of Functions")) return "no function menu:\n" + capture;
  constexpr size_t kRow1 = 50 * kRecordLength;          // record 51
  constexpr size_t kColourRecord = 74 * kRecordLength;  // record 75
  switch (place) {
    case StopPlace::kDesignEditor:
      pane.SendKeys("2 Enter");
      pane.WaitForAll({"CURSOR CONTROL", "Please press the ENTER key"});
      pane.SendKeys("Enter");
      pane.WaitFor("ecord 51");
      pane.Type("Hey");
      // The cursor blinks on column 4, after what was typed.
      capture = pane.WaitFor(
          [](const std::string& text) { return text.rfind("Hey", 0) == 0 && Has(text, "rd 51"); });
      if (capture.rfind("Hey", 0) != 0) return "typed text not shown:\n" + capture;
      data.replace(kRow1, 3, "Hey");
      return "";
    case StopPlace::kColourScreen:
      // Typing over a default replaces it from its first character: "02" selects 2.
      pane.SendKeys("7 Enter");
      pane.WaitFor("Select Foreground:");
      pane.SendKeys("1 5 Enter 0 2 Enter 0 1 Enter");
      capture = pane.WaitFor("Your Skeleton with Color options");
      if (!Has(capture, "Your Skeleton with Color options")) return "no preview:\n" + capture;
      pane.SendKeys("Enter");
      capture = pane.WaitFor([](const std::string& text) {
        return Has(text, "Foreground Colors") && !Has(text, "Your Skeleton with Color options");
      });
      if (!Has(capture, "Foreground Colors"))
        return "no colour screen after the preview:\n" + capture;
      data.replace(kColourRecord, 6, "14 1 0");
      return "";
    case StopPlace::kFunctionMenu:
      // The fill does not wait, so it shows only as the choice field starting over empty.
      pane.SendKeys("6");
      pane.WaitFor([](const std::string& text) { return CellOf(text, 24, 60) == U'6'; });
      pane.SendKeys("Enter");
      capture = pane.WaitFor([](const std::string& text) {
        return Has(text, "Type your selection") && CellOf(text, 24, 60) != U'6';
      });
      if (CellOf(capture, 24, 60) == U'6') return "choice 6 not taken:\n" + capture;
      data.replace(kRow1, 24 * kRecordLength, std::string(24 * kRecordLength, ' '));
      data.replace(kColourRecord, 6, " 70000");
      return "";
    case StopPlace::kCatalogueNothingLoaded:
      break;
  }
  return "";
}

// As KeyformSessionCommand, but keyform runs under perl, which tells how it ended: "SIGNAL=" and
// the signal that ended it (0 for an exit), then the shell's "EXIT=" as there.
std::string SignalReportingCommand(const std::filesystem::path& directory) {
  return "cd " + test::ShellQuote(directory.string()) + " && modes=$(stty -g) && perl -e " +
         test::ShellQuote("system @ARGV; my $s = $? & 127; print \"SIGNAL=$s\\n\"; "
                             "exit($s ? 128 + $s : $? >> 8)") +
         " " + test::KeyformCommand() +
         "; echo EXIT=$?; [ \"$(stty -g)\" = \"$modes\" ] && echo MODES=RESTORED; sleep 60";
}

// keyform's process id under SignalReportingCommand: the child of perl, the shell's child.
long KeyformPidUnderPerl(const TmuxSession& pane) {
  for (int tries = 0; tries < 100; ++tries) {
    long perl = KeyformPid(pane);
    long pid = perl > 0 ? std::atol(test::RunCommand("pgrep -P " + std::to_string(perl)).c_str()) : 0;
    if (pid > 0) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

class TerminalFaultsEndToEnd : public test::TmuxTest {};

// A hang-up, a termination request or any other signal that would end the process, anywhere,
// keeps the loaded skeleton exactly as choice 8 would have saved it, gives the terminal back
// and ends by that very signal, as the parent sees it; with nothing loaded, no file is touched.
// A fault signal sent by another process (kill -SEGV) is such a request too. The sessions run
// side by side to share the start-up's pauses.
TEST_F(TerminalFaultsEndToEnd, StopSignalsSaveTheLoadedSkeletonAndRestoreTheTerminal) {
  const StopCase cases[] = {
      {StopPlace::kDesignEditor, SIGHUP, "design editor, SIGHUP"},
      {StopPlace::kDesignEditor, SIGTERM, "design editor, SIGTERM"},
      {StopPlace::kColourScreen, SIGHUP, "colour screen, SIGHUP"},
      {StopPlace::kColourScreen, SIGTERM, "colour screen, SIGTERM"},
      {StopPlace::kFunctionMenu, SIGHUP, "function menu, SIGHUP"},
      {StopPlace::kFunctionMenu, SIGTERM, "function menu, SIGTERM"},
      {StopPlace::kCatalogueNothingLoaded, SIGHUP, "catalogue, nothing loaded, SIGHUP"},
      {StopPlace::kCatalogueNothingLoaded, SIGTERM, "catalogue, nothing loaded, SIGTERM"},
      // Every other signal that would end the process unhandled, sent from outside.
      {StopPlace::kFunctionMenu, SIGQUIT, "function menu, SIGQUIT"},
      {StopPlace::kDesignEditor, SIGUSR1, "design editor, SIGUSR1"},
      {StopPlace::kFunctionMenu, SIGUSR2, "function menu, SIGUSR2"},
      {StopPlace::kColourScreen, SIGALRM, "colour screen, SIGALRM"},
      {StopPlace::kFunctionMenu, SIGVTALRM, "function menu, SIGVTALRM"},
      {StopPlace::kFunctionMenu, SIGPROF, "function menu, SIGPROF"},
      {StopPlace::kDesignEditor, SIGXCPU, "design editor, SIGXCPU"},
      {StopPlace::kFunctionMenu, SIGTRAP, "function menu, SIGTRAP"},
      {StopPlace::kFunctionMenu, SIGSYS, "function menu, SIGSYS"},
      {StopPlace::kFunctionMenu, SIGIO, "function menu, SIGIO"},
      {StopPlace::kFunctionMenu, SIGPWR, "function menu, SIGPWR"},
      {StopPlace::kFunctionMenu, SIGRTMIN, "function menu, SIGRTMIN"},
      {StopPlace::kCatalogueNothingLoaded, SIGRTMAX, "catalogue, nothing loaded, SIGRTMAX"},
      {StopPlace::kDesignEditor, SIGSEGV, "design editor, SIGSEGV from outside"},
      {StopPlace::kFunctionMenu, SIGBUS, "function menu, SIGBUS from outside"},
      {StopPlace::kColourScreen, SIGFPE, "colour screen, SIGFPE from outside"},
      {StopPlace::kFunctionMenu, SIGILL, "function menu, SIGILL from outside"},
      {StopPlace::kDesignEditor, SIGABRT, "design editor, SIGABRT from outside"},
      {StopPlace::kCatalogueNothingLoaded, SIGSEGV, "catalogue, nothing loaded, SIGSEGV from outside"},
  };
  const std::string names = FormatNamesFile(DefaultNames());
  const std::string data = test::NumberedRecords("abc");
  std::vector<std::unique_ptr<TempDirectory>> directories;
  std::vector<std::unique_ptr<TmuxSession>> panes;
  for (size_t i = 0; i < std::size(cases); ++i) {
    directories.push_back(std::make_unique<TempDirectory>());
    WriteFile(*directories.back() / "SKELETON.MNU", names);
    WriteFile(*directories.back() / "SKELETON.DAT", data);
    panes.push_back(
        std::make_unique<TmuxSession>(SignalReportingCommand(directories.back()->path())));
  }

  for (size_t i = 0; i < std::size(cases); ++i) {
    const StopCase& c = cases[i];
    SCOPED_TRACE(c.name);
    const TmuxSession& pane = *panes[i];
    const TempDirectory& directory = *directories[i];
    ASSERT_TRUE(pane.started());
    // The credit screen may have passed while the other sessions were answered.
    ASSERT_EQ("", AnswerNoticeAndTitle(pane));
    ino_t namesInode = test::Inode(directory / "SKELETON.MNU");
    ino_t dataInode = test::Inode(directory / "SKELETON.DAT");
    std::string expected = data;
    ASSERT_EQ("", GoToStopPlace(pane, c.place, expected));

    long keyform = KeyformPidUnderPerl(pane);
    ASSERT_GT(keyform, 0) << "keyform's process id";
    ASSERT_EQ(0, ::kill(static_cast<pid_t>(keyform), c.signal));
    ASSERT_TRUE(WaitForExit(pane)) << pane.Capture();
    std::string capture = pane.WaitFor("MODES=RESTORED");
    EXPECT_TRUE(Has(capture, "SIGNAL=" + std::to_string(c.signal) + "\n")) << capture;
    EXPECT_TRUE(Has(capture, "EXIT=" + std::to_string(128 + c.signal))) << capture;
    EXPECT_TRUE(Has(capture, "MODES=RESTORED")) << capture;
    EXPECT_FALSE(Has(capture, "Skeleton Generator Program Ended")) << capture;
    EXPECT_EQ("0", pane.Display("#{alternate_on}")) << "the shell's screen is back";

    EXPECT_EQ(names, ReadFile(directory / "SKELETON.MNU"));
    EXPECT_EQ(expected, ReadFile(directory / "SKELETON.DAT"));
    if (c.place == StopPlace::kCatalogueNothingLoaded) {
      EXPECT_EQ(namesInode, test::Inode(directory / "SKELETON.MNU")) << "names rewritten";
      EXPECT_EQ(dataInode, test::Inode(directory / "SKELETON.DAT")) << "skeletons rewritten";
    }
  }
}

// A broken pipe, a file grown past its limit and a resize notice end nothing: keyform goes on
// and ends normally when asked.
TEST_F(TerminalFaultsEndToEnd, IgnoredSignalsLeaveTheRunGoing) {
  WriteFile(directory / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
  WriteFile(directory / "SKELETON.DAT", test::NumberedRecords("abc"));
  TmuxSession pane(KeyformSessionCommand(directory.path()));
  ASSERT_TRUE(pane.started());
  ASSERT_EQ("", PassBanners(pane));
  long keyform = KeyformPid(pane);
  ASSERT_GT(keyform, 0);
  for (int signal : {SIGPIPE, SIGXFSZ, SIGWINCH, SIGCHLD, SIGURG}) {
    ASSERT_EQ(0, ::kill(static_cast<pid_t>(keyform), signal)) << signal;
  }
  pane.SendKeys("3 Enter");
  ASSERT_TRUE(WaitForExit(pane)) << pane.Capture();
  std::string capture = pane.WaitFor("MODES=RESTORED");
  EXPECT_TRUE(Has(capture, "Skeleton Generator Program Ended")) << capture;
  EXPECT_TRUE(Has(capture, "EXIT=0")) << capture;
}

// Whether process `pid` has ended (gone, or a zombie nobody has reaped yet).
bool ProcessEnded(long pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t nameEnd = stat.rfind(')');
  return nameEnd == std::string::npos || stat.compare(nameEnd + 1, 3, " Z ") == 0;
}

// The terminal itself goes away (its tmux server ends): the kernel hangs up the line, and the
// skeleton typed into is saved all the same, although nothing can be drawn or restored.
TEST_F(TerminalFaultsEndToEnd, ClosingTheTerminalSavesTheLoadedSkeleton) {
  WriteFile(directory / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
  const std::string data = test::NumberedRecords("abc");
  WriteFile(directory / "SKELETON.DAT", data);
  TmuxSession pane(KeyformSessionCommand(directory.path()));
  ASSERT_TRUE(pane.started());
  ASSERT_EQ("", PassBanners(pane));
  std::string expected = data;
  ASSERT_EQ("", GoToStopPlace(pane, StopPlace::kDesignEditor, expected));
  long keyform = KeyformPid(pane);
  ASSERT_GT(keyform, 0);

  pane.Tmux("kill-server");
  auto deadline = std::chrono::steady_clock::now() + test::kTmuxPatience;
  while (!ProcessEnded(keyform) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(ProcessEnded(keyform)) << "keyform still runs without its terminal";
  EXPECT_EQ(expected, ReadFile(directory / "SKELETON.DAT"));
  EXPECT_EQ(FormatNamesFile(DefaultNames()), ReadFile(directory / "SKELETON.MNU"));
}

// ---- Resizing -------------------------------------------------------------------------------

enum class ResizePlace { kDesignEditor, kCatalogueChoice };

struct ResizeCase {
  ResizePlace place;
  const char* name;
  int cursorRow, cursorColumn;  ///< the blinking cursor's cell, left out of the comparison
};

// Takes a pane at the catalogue to `place`; the settled screen there.
std::string GoToResizePlace(const TmuxSession& pane, ResizePlace place) {
  if (place == ResizePlace::kCatalogueChoice) return pane.WaitFor("3-Exit");
  SelectSkeleton(pane, 3);
  pane.SendKeys("2 Enter");
  pane.WaitForAll({"CURSOR CONTROL", "Please press the ENTER key"});
  pane.SendKeys("Enter");
  return pane.WaitForAll({"ecord 51", "record 74", "1╔"});
}

// Keys after the resize reach the program: "" when they showed their effect.
std::string CheckKeysStillWork(const TmuxSession& pane, ResizePlace place) {
  std::string capture;
  if (place == ResizePlace::kDesignEditor) {
    pane.Type("Z");
    // The cursor has moved on to column 2 and blinks there.
    auto shown = [](const std::string& text) {
      return text.rfind("Z", 0) == 0 && Has(text, "cord 51");
    };
    capture = pane.WaitFor(shown);
    return shown(capture) ? "" : "typed Z not shown:\n" + capture;
  }
  pane.SendKeys("2 Enter");
  capture = pane.WaitFor("Type the 2-digit number");
  return Has(capture, "Type the 2-digit number") ? "" : "choice 2 not taken:\n" + capture;
}

// Below 80 by 25 only the notice shows and keys are refused; grown back, the whole screen is
// there again as it was, and keys work again.
TEST_F(TerminalFaultsEndToEnd, ATooSmallWindowShowsTheNoticeAndTheScreenComesBackWhole) {
  const ResizeCase cases[] = {
      {ResizePlace::kDesignEditor, "design editor", 1, 1},
      {ResizePlace::kCatalogueChoice, "catalogue choice field", 24, 11},
  };
  // Skeleton 3 in yellow on blue with a green border, so that lost colours would show.
  std::string data = test::NumberedRecords("abc");
  data.replace(74 * kRecordLength, kRecordLength, "14 1 2" + std::string(kRecordLength - 6, ' '));
  std::vector<std::unique_ptr<TempDirectory>> directories;
  std::vector<std::unique_ptr<TmuxSession>> panes;
  for (size_t i = 0; i < std::size(cases); ++i) {
    directories.push_back(std::make_unique<TempDirectory>());
    WriteFile(*directories.back() / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
    WriteFile(*directories.back() / "SKELETON.DAT", data);
    panes.push_back(
        std::make_unique<TmuxSession>(KeyformSessionCommand(directories.back()->path())));
  }
  const std::string notice = "Please make the terminal at least 80 by 25 (it is 60 by 20).";

  for (size_t i = 0; i < std::size(cases); ++i) {
    const ResizeCase& c = cases[i];
    SCOPED_TRACE(c.name);
    const TmuxSession& pane = *panes[i];
    ASSERT_TRUE(pane.started());
    // The credit screen may have passed while the other sessions were answered.
    ASSERT_EQ("", AnswerNoticeAndTitle(pane));
    std::string before = GoToResizePlace(pane, c.place);
    Grid expected = WithoutCursor(PaneGrid(before), c.cursorRow, c.cursorColumn);
    std::vector<std::string> styled = StyledRowsWithout(pane.CaptureWithEscapes(), c.cursorRow);

    pane.Tmux("resize-window -t main -x 60 -y 20");
    std::string capture =
        pane.WaitFor([&](const std::string& text) { return text.rfind(notice, 0) == 0; });
    std::vector<std::string> lines = test::Lines(capture);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(notice, lines[0]) << capture;
    EXPECT_EQ(lines.size(), static_cast<size_t>(std::count(lines.begin(), lines.end(), "")) + 1)
        << "the notice alone:\n"
        << capture;
    // Refused with the bell while nothing of the screen shows: the screen must come back as
    // it was, without a typed character or a menu answer taken blind.
    const std::filesystem::path sent = *directories[i] / "sent";
    pane.Tmux("pipe-pane -o -t main " +
              test::ShellQuote("cat >> " + test::ShellQuote(sent.string())));
    const std::string keys = c.place == ResizePlace::kDesignEditor ? "Q W Enter" : "2 Enter";
    pane.SendKeys(keys);
    size_t bells = std::count(keys.begin(), keys.end(), ' ') + 1;
    auto rung = [&] {
      std::string bytes = ReadFile(sent);
      return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\a'));
    };
    pane.WaitFor([&](const std::string&) { return rung() >= bells; });
    pane.Tmux("pipe-pane -t main");
    EXPECT_EQ(bells, rung()) << "one bell a key";

    pane.Tmux("resize-window -t main -x 80 -y 25");
    capture = pane.WaitFor([&](const std::string& text) {
      return WithoutCursor(PaneGrid(text), c.cursorRow, c.cursorColumn) == expected;
    });
    EXPECT_EQ("", GridDifferences(expected,
                                  WithoutCursor(PaneGrid(capture), c.cursorRow, c.cursorColumn)))
        << "before:\n"
        << before << "after:\n"
        << capture;
    EXPECT_EQ(styled, StyledRowsWithout(pane.CaptureWithEscapes(), c.cursorRow))
        << "colours differ";
    EXPECT_EQ("", CheckKeysStillWork(pane, c.place));

    // A stop signal still ends the run while the notice is up.
    pane.Tmux("resize-window -t main -x 60 -y 20");
    pane.WaitFor([&](const std::string& text) { return text.rfind(notice, 0) == 0; });
    long keyform = KeyformPid(pane);
    ASSERT_GT(keyform, 0);
    ::kill(static_cast<pid_t>(keyform), SIGTERM);
    EXPECT_TRUE(WaitForExit(pane)) << pane.Capture();
    EXPECT_TRUE(Has(pane.Capture(), "EXIT=143")) << pane.Capture();
  }
}

// ---- Every byte -----------------------------------------------------------------------------

// PrintText's control codes: tone, tab, new line, clear, new line, cursor right, cursor left.
constexpr std::array<uint8_t, 7> kControlCodes = {7, 9, 10, 12, 13, 28, 29};

bool IsControlCode(int code) {
  return std::find(kControlCodes.begin(), kControlCodes.end(), code) != kControlCodes.end();
}

// Names holding every byte but CR (13, which ends a line) and 26 (which ends the file):
// 254 bytes in order, 13 to a name and 12 to the last six, all shorter than the 30 shown.
std::array<std::string, kSkeletons> EveryByteNames() {
  std::string bytes;
  for (int code = 0; code < 256; ++code) {
    if (code != 13 && code != 26) bytes += static_cast<char>(code);
  }
  std::array<std::string, kSkeletons> names;
  size_t at = 0;
  for (int i = 0; i < kSkeletons; ++i) {
    size_t length = i < 14 ? 13 : 12;
    names[i] = bytes.substr(at, length);
    at += length;
  }
  return names;
}

// The catalogue's name rows 13 to 22 as they must show: every byte as its glyph.
Grid ExpectedNameRows(const std::array<std::string, kSkeletons>& names) {
  auto shown = [](std::string name) {
    name.resize(30, ' ');
    return name;
  };
  auto number = [](int n) { return n < 10 ? " " + std::to_string(n) : std::to_string(n); };
  Grid grid = BlankGrid();
  for (int i = 1; i <= 10; ++i) {
    std::string line = " " + number(i) + "  " + shown(names[i - 1]) + std::string(7, ' ') +
                       number(i + 10) + "  " + shown(names[i + 9]);
    for (size_t column = 0; column < line.size(); ++column) {
      grid[11 + i][column] = Cp437ToUnicode(static_cast<uint8_t>(line[column]));
    }
  }
  return grid;
}

// Skeleton 1's 24 rows and colour record. The 249 bytes that show as glyphs run in order from
// row 1, column 2 to row 4; the control codes stand where their effect is known. Row 1 opens
// with "X", a clear (which wipes that X and starts again at row 1, column 1) and another "X",
// so the cursor's cell holds X both on the screen and in the row. Rows 6 to 16 each hold
// "A", one other control code and "B".
std::string EveryByteSkeleton() {
  std::string glyphs;
  for (int code = 0; code < 256; ++code) {
    if (!IsControlCode(code)) glyphs += static_cast<char>(code);
  }
  std::vector<std::string> rows(24);
  rows[0] = std::string("X\fX") + glyphs.substr(0, 77);
  rows[1] = glyphs.substr(77, 80);
  rows[2] = glyphs.substr(157, 80);
  rows[3] = glyphs.substr(237);
  rows[5] = "A\aB";
  rows[7] = "A\tB";
  rows[9] = "A\nB";
  rows[11] = "A\rB";
  rows[13] = "A\034B";  // 28
  rows[15] = "A\035B";  // 29
  std::string skeleton;
  for (std::string& row : rows) {
    row.resize(kRecordLength, ' ');
    skeleton += row;
  }
  std::string colours = " 70000";
  colours.resize(kRecordLength, ' ');
  return skeleton + colours;
}

// Rows 1 to 24 of the editor on that skeleton: every glyph byte at its cell, and the control
// codes' effects on the program's screen.
Grid ExpectedEditorRows() {
  std::string glyphs;
  for (int code = 0; code < 256; ++code) {
    if (!IsControlCode(code)) glyphs += static_cast<char>(code);
  }
  std::vector<std::string> rows(24);
  rows[0] = "X" + glyphs.substr(0, 77);
  rows[1] = glyphs.substr(77, 80);
  rows[2] = glyphs.substr(157, 80);
  rows[3] = glyphs.substr(237);
  rows[5] = "AB";         // the tone shows nothing
  rows[7] = "A       B";  // the tab blanks up to column 9
  rows[9] = "A";          // B went to the next row, which is then drawn over
  rows[11] = "A";
  rows[13] = "A B";  // cursor right skips a cell
  rows[15] = "B";    // cursor left: B over A
  Grid grid = BlankGrid();
  for (size_t row = 0; row < rows.size(); ++row) {
    for (size_t column = 0; column < rows[row].size(); ++column) {
      grid[row][column] = Cp437ToUnicode(static_cast<uint8_t>(rows[row][column]));
    }
  }
  return grid;
}

Grid Rows(const Grid& grid, int first, int last) {
  Grid part = BlankGrid();
  for (int row = first; row <= last; ++row) part[row - 1] = grid[row - 1];
  return part;
}

// The program's own screen at the same place, from a headless run on copies of the files.
Grid HeadlessScreen(const std::string& names, const std::string& data, const std::string& keys) {
  TempDirectory directory;
  WriteFile(directory / "SKELETON.MNU", names);
  WriteFile(directory / "SKELETON.DAT", data);
  test::Run run = test::RunScript(directory.path(), test::AfterBanners(keys + "<snap>"));
  const std::vector<Screen>& snapshots = run.program->console.terminal.headless.snapshots;
  return snapshots.empty() ? Grid{} : ModelGrid(snapshots.back());
}

// Every byte of the names and of the skeleton rows shows as its code-page-437 glyph, in the
// catalogue and in the design editor, and the pane is cell for cell the program's screen: a
// byte that reached the terminal as a control code would move or wipe cells.
TEST_F(TerminalFaultsEndToEnd, EveryByteShowsAsItsGlyphInTheCatalogueAndTheEditor) {
  std::array<std::string, kSkeletons> nameList = EveryByteNames();
  const std::string names = FormatNamesFile(nameList);
  std::string data = EveryByteSkeleton() + std::string(kDataFileSize - 25 * kRecordLength, ' ');
  TempDirectory directory;
  WriteFile(directory / "SKELETON.MNU", names);
  WriteFile(directory / "SKELETON.DAT", data);
  TmuxSession pane(KeyformSessionCommand(directory.path()));
  ASSERT_TRUE(pane.started());
  ASSERT_EQ("", PassBanners(pane));

  // The catalogue; its choice field's cursor blinks on row 24, column 11.
  Grid wantNames = ExpectedNameRows(nameList);
  std::string capture = pane.WaitFor([&](const std::string& text) {
    return Rows(PaneGrid(text), 13, 22) == Rows(wantNames, 13, 22);
  });
  EXPECT_EQ("", GridDifferences(Rows(wantNames, 13, 22), Rows(PaneGrid(capture), 13, 22)))
      << capture;
  Grid model = HeadlessScreen(names, data, "");
  ASSERT_FALSE(model.empty());
  EXPECT_EQ("",
            GridDifferences(WithoutCursor(model, 24, 11), WithoutCursor(PaneGrid(capture), 24, 11)))
      << capture;
  EXPECT_EQ("0", pane.Display("#{window_bell_flag}"));

  // The design editor on skeleton 1; its cursor blinks on row 1, column 1.
  SelectSkeleton(pane, 1);
  pane.SendKeys("2 Enter");
  pane.WaitForAll({"CURSOR CONTROL", "Please press the ENTER key"});
  pane.SendKeys("Enter");
  Grid wantRows = ExpectedEditorRows();
  capture = pane.WaitFor([&](const std::string& text) {
    return WithoutCursor(Rows(PaneGrid(text), 1, 24), 1, 1) ==
           WithoutCursor(Rows(wantRows, 1, 24), 1, 1);
  });
  EXPECT_EQ("", GridDifferences(WithoutCursor(Rows(wantRows, 1, 24), 1, 1),
                                WithoutCursor(Rows(PaneGrid(capture), 1, 24), 1, 1)))
      << capture;
  model = HeadlessScreen(names, data, "2<enter>1<enter>2<enter><enter>");
  ASSERT_FALSE(model.empty());
  EXPECT_EQ("", GridDifferences(WithoutCursor(model, 1, 1), WithoutCursor(PaneGrid(capture), 1, 1)))
      << capture;
  EXPECT_EQ("1", pane.Display("#{window_bell_flag}")) << "code 7 sounds the tone";

  // With the cursor-position display (choice 4), row 25 holds name 1, bytes 0 to 12 among
  // them: they show as glyphs too, and the skeleton stays on the screen.
  pane.SendKeys("Escape");
  pane.WaitFor("Menu of Functions");
  pane.SendKeys("4 Enter");
  pane.SendKeys("2 Enter");
  pane.WaitForAll({"CURSOR CONTROL", "Please press the ENTER key"});
  pane.SendKeys("Enter");
  std::string status = "CURSOR ROW:  1  CURSOR COLUMN:  1       Skeleton Name: " + nameList[0];
  status.resize(76, ' ');
  for (size_t column = 0; column < status.size(); ++column) {
    wantRows[24][column] = Cp437ToUnicode(static_cast<uint8_t>(status[column]));
  }
  capture = pane.WaitFor([&](const std::string& text) {
    return WithoutCursor(PaneGrid(text), 1, 1) == WithoutCursor(wantRows, 1, 1);
  });
  EXPECT_EQ("",
            GridDifferences(WithoutCursor(wantRows, 1, 1), WithoutCursor(PaneGrid(capture), 1, 1)))
      << capture;
  model = HeadlessScreen(names, data, "2<enter>1<enter>4<enter>2<enter><enter><idle><snap>");
  ASSERT_FALSE(model.empty());
  EXPECT_EQ("", GridDifferences(WithoutCursor(model, 1, 1), WithoutCursor(PaneGrid(capture), 1, 1)))
      << capture;

  // Leaving saves skeleton 1 unchanged: every byte went in and came out as it was.
  pane.SendKeys("Escape");
  pane.WaitFor("Menu of Functions");
  pane.SendKeys("8 Enter");
  pane.WaitFor("3-Exit");
  pane.SendKeys("3 Enter");
  ASSERT_TRUE(WaitForExit(pane)) << pane.Capture();
  EXPECT_TRUE(Has(pane.WaitFor("MODES=RESTORED"), "EXIT=0"));
  EXPECT_EQ(names, ReadFile(directory / "SKELETON.MNU"));
  EXPECT_EQ(data, ReadFile(directory / "SKELETON.DAT"));
}

}  // namespace
}  // namespace keyform
