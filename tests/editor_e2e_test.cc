// End to end: the keyform binary in a private tmux server of 80 by 25. A user selects a
// skeleton, draws in the design editor with letters, function keys and the five ALT line
// operations, saves it, and SKELETON.DAT is compared with what was drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp437.h"
#include "store/skeleton_files.h"
#include "test/keyform_pane.h"
#include "test/need_tool.h"
#include "test/test_support.h"

namespace keyform {
namespace {

using test::Has;
using test::KeyformSessionCommand;
using test::KeyformTerminal;
using test::PaneRow;
using test::StyledCell;
using test::StyledRows;
using test::TmuxSession;
using test::WaitForExit;

// A UTF-8 xterm.
const KeyformTerminal kXterm{"xterm-256color", "C.UTF-8", ""};

// Screen row `row` (1-25) of a capture, the cursor glyph taken out, trailing blanks dropped.
std::string ScreenRow(const std::string& capture, int row) {
  std::string line = PaneRow(capture, row);
  for (size_t at; (at = line.find("◘")) != std::string::npos;) line.replace(at, 3, " ");
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string Record(std::string text) {
  text.resize(kRecordLength, ' ');
  return text;
}

// Skeleton 7 holds "Row three" on row 3 and yellow on blue with a green border.
void SeedFiles(const std::filesystem::path& directory) {
  std::array<std::string, kSkeletons> names = DefaultNames();
  names[6] = "Editor e2e";
  test::WriteFile(directory / "SKELETON.MNU", FormatNamesFile(names));
  std::string data(kDataFileSize, ' ');
  data.replace((6 * 25 + 2) * 80, 9, "Row three");
  data.replace((6 * 25 + 24) * 80, 6, "14 1 2");
  test::WriteFile(directory / "SKELETON.DAT", data);
}

// From start-up through the catalogue to the function menu of skeleton 7.
bool OpenSkeleton7(const TmuxSession& pane) {
  std::string problem = test::PassBanners(pane);
  if (!problem.empty()) {
    ADD_FAILURE() << problem;
    return false;
  }
  std::string screen = test::SelectSkeleton(pane, 7);
  if (!Has(screen, "Menu of Functions")) ADD_FAILURE() << screen;
  return Has(screen, "Menu of Functions");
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

class DesignEditorEndToEnd : public test::TmuxTest {};

TEST_F(DesignEditorEndToEnd, DrawnRowsAndLineOperationsReachSkeletonDat) {
  SeedFiles(directory.path());
  TmuxSession pane(KeyformSessionCommand(directory.path(), kXterm));
  ASSERT_TRUE(pane.started());

  ASSERT_TRUE(OpenSkeleton7(pane));
  EditorEntry entry = EnterEditor(pane);
  ASSERT_TRUE(Has(entry.help, "ALT & E to ERASE")) << entry.help;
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
  std::string coloured = pane.CaptureWithEscapes();
  std::vector<StyledCell> row1 = StyledRows(coloured).at(0);
  ASSERT_FALSE(row1.empty()) << coloured;
  EXPECT_EQ("H", row1[0].glyph) << coloured;
  EXPECT_EQ(93, row1[0].foreground) << coloured;
  EXPECT_EQ(44, row1[0].background) << coloured;

  pane.SendKeys("Escape");
  ASSERT_TRUE(Has(pane.WaitFor("Menu of Functions"), "Menu of Functions"));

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
  ASSERT_TRUE(Has(pane.WaitFor("Menu of Functions"), "Menu of Functions"));

  pane.SendKeys("8 Enter");
  ASSERT_TRUE(Has(pane.WaitFor("Menu of SKELETONS"), "Menu of SKELETONS"));
  std::string data = test::ReadFile(directory / "SKELETON.DAT");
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
  ASSERT_TRUE(WaitForExit(pane)) << pane.Capture();
  EXPECT_TRUE(Has(pane.Capture(), "EXIT=0")) << pane.Capture();
}

// A bracketed paste is typed text: its line ends are ENTER, and an ESC inside it is dropped, so
// a pasted escape sequence neither leaves the editor nor acts; the rest of it is typed.
// konsole and qterminal send Shift-F1 to F4 as ESC O 2 P to ESC O 2 S, Ctrl-F1 as ESC O 5 P and
// Alt-F1 as ESC O 3 P: keys the editor ignores, never the letters P to S typed into the row.
TEST_F(DesignEditorEndToEnd, ModifiedFunctionKeysInSs3FormTypeNothing) {
  SeedFiles(directory.path());
  TmuxSession pane(KeyformSessionCommand(directory.path(), kXterm));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(OpenSkeleton7(pane));
  ASSERT_EQ("Row three", ScreenRow(EnterEditor(pane).editor, 3));
  pane.Tmux("send-keys -t main -H 1b 4f 32 50 1b 4f 32 51 1b 4f 32 52 1b 4f 32 53 1b 4f 35 50 1b 4f 33 50");
  pane.Type("x");
  std::string screen = pane.WaitFor([](const std::string& capture) { return Has(ScreenRow(capture, 1), "x"); });
  EXPECT_EQ("x", ScreenRow(screen, 1)) << screen;
}

TEST_F(DesignEditorEndToEnd, APasteIsTypedTextAndItsEscapesDoNotLeaveTheEditor) {
  SeedFiles(directory.path());
  TmuxSession pane(KeyformSessionCommand(directory.path(), kXterm));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(OpenSkeleton7(pane));
  EnterEditor(pane);
  pane.Tmux("set-buffer -b pasted -- " + test::ShellQuote("AB\033[31mC\033\nDE\r\nF"));
  // -p: with the paste brackets, as tmux sends them when the program asked for them.
  pane.Tmux("paste-buffer -p -r -b pasted -t main");
  const std::vector<std::string> drawn = {"AB[31mC", "DE", "Fow three"};
  std::string screen = pane.WaitFor([&](const std::string& capture) {
    for (int row = 1; row <= 3; ++row) {
      if (ScreenRow(capture, row) != drawn[row - 1]) return false;
    }
    return true;
  });
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(drawn[row - 1], ScreenRow(screen, row)) << screen;
  EXPECT_FALSE(Has(screen, "Menu of Functions")) << screen;
  pane.SendKeys("Escape");
  ASSERT_TRUE(Has(pane.WaitFor("Menu of Functions"), "Menu of Functions"));
  pane.SendKeys("8 Enter");
  ASSERT_TRUE(Has(pane.WaitFor("Menu of SKELETONS"), "Menu of SKELETONS"));
  std::string data = test::ReadFile(directory / "SKELETON.DAT");
  ASSERT_EQ(kDataFileSize, data.size());
  for (int row = 1; row <= 3; ++row) {
    EXPECT_EQ(Record(drawn[row - 1]), data.substr((6 * 25 + row - 1) * 80, 80)) << "row " << row;
  }
}

// "←" is CP437 27 and "♪" 13, yet typed or pasted they are characters: the editor stores them
// and stays, and a pasted line that follows them goes on in the next row instead of answering
// the function menu (6 would blank the skeleton, 8 save it).
TEST_F(DesignEditorEndToEnd, TypedAndPastedCharactersWithEscsAndEntersNumbersAreStored) {
  SeedFiles(directory.path());
  TmuxSession pane(KeyformSessionCommand(directory.path(), kXterm));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(OpenSkeleton7(pane));
  EnterEditor(pane);
  pane.Type("←♪");
  pane.Tmux("set-buffer -b pasted -- " + test::ShellQuote("see ← here\r6\r8\r"));
  pane.Tmux("paste-buffer -p -r -b pasted -t main");
  std::string screen = pane.WaitFor([](const std::string& capture) {
    return Has(ScreenRow(capture, 1), "see ← here") && ScreenRow(capture, 2) == "6" &&
           ScreenRow(capture, 3) == "8ow three";
  });
  EXPECT_TRUE(Has(ScreenRow(screen, 1), "see ← here")) << screen;
  EXPECT_EQ("6", ScreenRow(screen, 2)) << screen;
  EXPECT_EQ("8ow three", ScreenRow(screen, 3)) << screen;
  EXPECT_FALSE(Has(screen, "Menu of Functions")) << screen;
  pane.SendKeys("Escape");
  ASSERT_TRUE(Has(pane.WaitFor("Menu of Functions"), "Menu of Functions"));
  pane.SendKeys("8 Enter");
  ASSERT_TRUE(Has(pane.WaitFor("Menu of SKELETONS"), "Menu of SKELETONS"));
  std::string data = test::ReadFile(directory / "SKELETON.DAT");
  ASSERT_EQ(kDataFileSize, data.size());
  EXPECT_EQ(Record("\x1b\x0dsee \x1b here"), data.substr((6 * 25) * 80, 80));
  EXPECT_EQ(Record("6"), data.substr((6 * 25 + 1) * 80, 80));
  EXPECT_EQ(Record("8ow three"), data.substr((6 * 25 + 2) * 80, 80));
}

// A whole screen pasted at once, with characters beyond ASCII that code page 437 has: every
// cell the editor can reach is filled, and the last character stays in row 24, column 79.
TEST_F(DesignEditorEndToEnd, APastedScreenWithUnicodeCharactersIsStoredWhole) {
  const std::vector<std::string> glyphs = {"a", "B", "7", "é", "░", "½", "Ω", "≥", "█", "£", "~", "ñ"};
  std::vector<std::string> rows(24);
  std::string pasted;
  for (int cell = 0; cell < 23 * 80 + 79; ++cell) {
    // A few extra letters so that the rows do not all look alike.
    const std::string& glyph = glyphs[(cell + cell / 80) % glyphs.size()];
    rows[cell / 80] += glyph;
    pasted += glyph;
  }
  test::TempDirectory directory;
  SeedFiles(directory.path());
  TmuxSession pane(KeyformSessionCommand(directory.path(), kXterm));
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
  ASSERT_TRUE(Has(pane.WaitFor("Menu of SKELETONS"), "Menu of SKELETONS"));
  std::string data = test::ReadFile(directory / "SKELETON.DAT");
  ASSERT_EQ(kDataFileSize, data.size());
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(Record(Cp437FromUtf8(rows[row - 1])), data.substr((6 * 25 + row - 1) * 80, 80)) << "row " << row;
  }
}

}  // namespace
}  // namespace keyform
