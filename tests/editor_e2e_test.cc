// End to end: the keyform binary in a private tmux server of 80 by 25. A user selects a
// skeleton, draws in the design editor with letters, function keys and the five ALT line
// operations, saves it, and SKELETON.DAT is compared with what was drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "store/skeleton_files.h"
#include "testing/test_support.h"
#include "tests/tmux_session.h"

namespace keyform {
namespace {

using testing::Lines;
using testing::PaneOnExit;
using testing::TmuxSession;

// keyform in `directory` as on a UTF-8 xterm.
std::string KeyformCommand(const std::filesystem::path& directory) {
  return "cd " + testing::ShellQuote(directory.string()) +
         " && exec env TERM=xterm-256color LC_ALL=C.UTF-8 " + KEYFORM_BINARY;
}

bool Contains(const std::string& capture, const std::string& text) {
  return capture.find(text) != std::string::npos;
}

// Screen row `row` (1-25) of a capture, the cursor glyph taken out, trailing blanks dropped.
std::string ScreenRow(const std::string& capture, int row) {
  std::vector<std::string> lines = Lines(capture);
  std::string line = row <= static_cast<int>(lines.size()) ? lines[row - 1] : "";
  for (size_t at; (at = line.find("◘")) != std::string::npos;) line.replace(at, 3, " ");
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The parameters of every "ESC [ ... m" in `text`.
std::vector<std::string> SgrParameters(const std::string& text) {
  std::vector<std::string> parameters;
  for (size_t at = text.find("\x1b["); at != std::string::npos; at = text.find("\x1b[", at + 1)) {
    size_t end = text.find('m', at);
    if (end == std::string::npos) break;
    std::istringstream list(text.substr(at + 2, end - at - 2));
    for (std::string parameter; std::getline(list, parameter, ';');) parameters.push_back(parameter);
  }
  return parameters;
}

std::string Record(std::string text) {
  text.resize(kRecordLength, ' ');
  return text;
}

// Skeleton 7 holds "Row three" on row 3 and yellow on blue with a green border.
void SeedFiles(const std::filesystem::path& directory) {
  std::array<std::string, kSkeletons> names = DefaultNames();
  names[6] = "Editor e2e";
  testing::WriteFile(directory / "SKELETON.MNU", FormatNamesFile(names));
  std::string data(kDataFileSize, ' ');
  data.replace((6 * 25 + 2) * 80, 9, "Row three");
  data.replace((6 * 25 + 24) * 80, 6, "14 1 2");
  testing::WriteFile(directory / "SKELETON.DAT", data);
}

// Presses a key at each "Please press the ENTER key" of the start-up until the catalogue shows.
std::string PassBanners(const TmuxSession& pane) {
  std::string answered;
  return pane.WaitFor([&](const std::string& capture) {
    if (Contains(capture, "Menu of SKELETONS")) return true;
    if (Contains(capture, "Please press the ENTER key") && capture != answered) {
      answered = capture;
      pane.SendKeys("Enter");
    }
    return false;
  });
}

// From start-up through the catalogue to the function menu of skeleton 7.
bool OpenSkeleton7(const TmuxSession& pane) {
  std::string screen = PassBanners(pane);
  if (!Contains(screen, "Menu of SKELETONS")) {
    ADD_FAILURE() << screen;
    return false;
  }
  pane.SendKeys("2 Enter");
  pane.WaitFor("2-digit number");
  pane.SendKeys("0 7 Enter");
  screen = pane.WaitFor("Menu of Functions");
  if (!Contains(screen, "Menu of Functions")) ADD_FAILURE() << screen;
  return Contains(screen, "Menu of Functions");
}

// The two screens on the way from the function menu into the design editor.
struct EditorEntry {
  std::string help;    ///< the help screen, waiting for ENTER
  std::string editor;  ///< skeleton 7 as the editor first shows it
};

// Choice 2 of the function menu, then ENTER at the help screen, until "Row three" shows.
EditorEntry EnterEditor(const TmuxSession& pane) {
  EditorEntry entry;
  pane.SendKeys("2 Enter");
  entry.help = pane.WaitForAll({"ALT & E to ERASE", "Please press the ENTER key"});
  pane.SendKeys("Enter");
  entry.editor =
      pane.WaitFor([](const std::string& capture) { return ScreenRow(capture, 3) == "Row three"; });
  return entry;
}

TEST(DesignEditorEndToEnd, DrawnRowsAndLineOperationsReachSkeletonDat) {
  if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  testing::TempDirectory directory;
  SeedFiles(directory.path());
  TmuxSession pane(KeyformCommand(directory.path()), 80, 25, PaneOnExit::kKeep);
  ASSERT_TRUE(pane.started());

  ASSERT_TRUE(OpenSkeleton7(pane));
  EditorEntry entry = EnterEditor(pane);
  ASSERT_TRUE(Contains(entry.help, "ALT & E to ERASE")) << entry.help;
  std::string screen = entry.editor;
  ASSERT_EQ("Row three", ScreenRow(screen, 3)) << screen;
  EXPECT_EQ("1╔      2╗      3╚      4╝      5═      6║      7«      8»      9▀      0▄",
            ScreenRow(screen, 25));

  // Row 1: letters and two function keys, saved with ALT-S. Row 2 is typed, then deleted, so
  // "Row three" moves up. Row 3 takes the saved row (ALT-R) and is pushed down by a blank row
  // (ALT-I); row 4 is then changed; row 5 is typed and erased (ALT-E).
  pane.Type("Hello");
  pane.SendKeys("F1 F10");
  screen = pane.WaitFor([](const std::string& capture) { return ScreenRow(capture, 1) == "Hello╔▄"; });
  ASSERT_EQ("Hello╔▄", ScreenRow(screen, 1)) << screen;
  pane.SendKeys("M-s Enter");
  pane.Type("Doomed");
  pane.WaitFor([](const std::string& capture) { return ScreenRow(capture, 2) == "Doomed"; });
  pane.SendKeys("M-d Enter M-r M-i Down");
  pane.Type("J");
  pane.SendKeys("Enter");
  pane.Type("Erased");
  pane.WaitFor([](const std::string& capture) { return ScreenRow(capture, 5) == "Erased"; });
  pane.SendKeys("M-e");
  const std::vector<std::string> drawn = {"Hello╔▄", "Row three", "", "Jello╔▄", ""};
  screen = pane.WaitFor([&](const std::string& capture) {
    for (int row = 1; row <= 5; ++row) {
      if (ScreenRow(capture, row) != drawn[row - 1]) return false;
    }
    return true;
  });
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(drawn[row - 1], ScreenRow(screen, row)) << screen;
  // The skeleton's own colours: bright yellow (SGR 93) on blue (SGR 44).
  std::string coloured = Lines(pane.CaptureWithEscapes()).at(0);
  std::vector<std::string> parameters = SgrParameters(coloured.substr(0, coloured.find("Hello")));
  EXPECT_NE(parameters.end(), std::find(parameters.begin(), parameters.end(), "93")) << coloured;
  EXPECT_NE(parameters.end(), std::find(parameters.begin(), parameters.end(), "44")) << coloured;

  pane.SendKeys("Escape");
  ASSERT_TRUE(Contains(pane.WaitFor("Menu of Functions"), "Menu of Functions"));

  // Cursor-position display: the status line replaces the key line at the next entry.
  pane.SendKeys("4 Enter");
  pane.SendKeys("2 Enter");
  pane.WaitFor("ALT & E to ERASE");
  pane.SendKeys("Enter");
  const std::string status = "CURSOR ROW:  1  CURSOR COLUMN:  2       Skeleton Name: Editor e2e";
  pane.SendKeys("Right");
  screen = pane.WaitFor([&](const std::string& capture) { return ScreenRow(capture, 25) == status; });
  EXPECT_EQ(status, ScreenRow(screen, 25)) << screen;
  EXPECT_EQ("Hello╔▄", ScreenRow(screen, 1)) << screen;
  pane.SendKeys("Escape");
  ASSERT_TRUE(Contains(pane.WaitFor("Menu of Functions"), "Menu of Functions"));

  pane.SendKeys("8 Enter");
  ASSERT_TRUE(Contains(pane.WaitFor("Menu of SKELETONS"), "Menu of SKELETONS"));
  std::string data = testing::ReadFile(directory / "SKELETON.DAT");
  ASSERT_EQ(kDataFileSize, data.size());
  std::vector<std::string> expected(25, Record(""));
  expected[0] = Record("Hello" + Cp437FromUtf8("╔▄"));
  expected[1] = Record("Row three");
  expected[3] = Record("Jello" + Cp437FromUtf8("╔▄"));
  expected[24] = Record("14 1 2");
  for (int line = 0; line < 25; ++line) {
    EXPECT_EQ(expected[line], data.substr((6 * 25 + line) * 80, 80)) << "skeleton 7, line " << line + 1;
  }
  std::string others = data.substr(0, 6 * 25 * 80) + data.substr(7 * 25 * 80);
  EXPECT_EQ(std::string(others.size(), ' '), others);

  pane.SendKeys("3 Enter");
  pane.WaitFor([&](const std::string&) { return pane.PaneDead(); });
  EXPECT_TRUE(pane.PaneDead());
}

// A whole screen pasted at once, with characters beyond ASCII that code page 437 has: every
// cell the editor can reach is filled, and the last character stays in row 24, column 79.
TEST(DesignEditorEndToEnd, APastedScreenWithUnicodeCharactersIsStoredWhole) {
  if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  const std::vector<std::string> glyphs = {"a", "B", "7", "é", "░", "½", "Ω", "≥", "█", "£", "~", "ñ"};
  std::vector<std::string> rows(24);
  std::string pasted;
  for (int cell = 0; cell < 23 * 80 + 79; ++cell) {
    // A few extra letters so that the rows do not all look alike.
    const std::string& glyph = glyphs[(cell + cell / 80) % glyphs.size()];
    rows[cell / 80] += glyph;
    pasted += glyph;
  }
  testing::TempDirectory directory;
  SeedFiles(directory.path());
  TmuxSession pane(KeyformCommand(directory.path()), 80, 25, PaneOnExit::kKeep);
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(OpenSkeleton7(pane));
  EnterEditor(pane);
  pane.Type(pasted);
  std::string screen = pane.WaitFor([&](const std::string& capture) {
    for (int row = 1; row <= 24; ++row) {
      if (ScreenRow(capture, row) != rows[row - 1]) return false;
    }
    return true;
  });
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(rows[row - 1], ScreenRow(screen, row)) << screen;

  pane.SendKeys("Escape");
  pane.WaitFor("Menu of Functions");
  pane.SendKeys("8 Enter");
  ASSERT_TRUE(Contains(pane.WaitFor("Menu of SKELETONS"), "Menu of SKELETONS"));
  std::string data = testing::ReadFile(directory / "SKELETON.DAT");
  ASSERT_EQ(kDataFileSize, data.size());
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(Record(Cp437FromUtf8(rows[row - 1])), data.substr((6 * 25 + row - 1) * 80, 80)) << "row " << row;
  }
}

}  // namespace
}  // namespace keyform
