// End to end: the keyform binary in a private tmux server of 80 by 25. A user selects a
// skeleton, draws in the design editor with letters, function keys and the five ALT line
// operations, saves it, and SKELETON.DAT is compared with what was drawn.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/cp437.h"
#include "store/skeleton_files.h"
#include "testing/test_support.h"

namespace keyform {
namespace {

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Shell(const std::string& command, bool* succeeded = nullptr) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  while (size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, count);
  int status = ::pclose(pipe);
  if (succeeded) *succeeded = status == 0;
  return output;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// keyform in a detached session on its own tmux server; the server goes with the object.
class KeyformPane {
 public:
  explicit KeyformPane(const std::filesystem::path& directory) {
    static int sessions = 0;
    socket_ = "keyform-editor-" + std::to_string(::getpid()) + "-" + std::to_string(++sessions);
    std::string command = "cd " + Quote(directory.string()) +
                          " && exec env TERM=xterm-256color LC_ALL=C.UTF-8 " + KEYFORM_BINARY;
    Tmux("new-session -d -s main -x 80 -y 25 " + Quote(command) +
             " \\; set-option -t main remain-on-exit on",
         &started_);
  }
  ~KeyformPane() { Tmux("kill-server"); }
  KeyformPane(const KeyformPane&) = delete;
  KeyformPane& operator=(const KeyformPane&) = delete;

  bool started() const { return started_; }
  std::string Tmux(const std::string& arguments, bool* succeeded = nullptr) const {
    return Shell("tmux -L " + socket_ + " -f /dev/null " + arguments, succeeded);
  }
  /// Named keys (Enter, F1, M-s, Down ...), each its own argument.
  void Keys(const std::string& keys) const { Tmux("send-keys -t main " + keys); }
  /// Literal text.
  void Type(const std::string& text) const { Tmux("send-keys -t main -l -- " + Quote(text)); }
  std::string Capture(const std::string& options = "") const {
    return Tmux("capture-pane -p " + options + " -t main");
  }
  bool Dead() const { return Tmux("display-message -p -t main '#{pane_dead}'") == "1\n"; }

  /// Polls until `done` holds for the capture, for at most 20 seconds; the last capture.
  std::string WaitFor(const std::function<bool(const std::string&)>& done) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string capture = Capture();
    while (!done(capture) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      capture = Capture();
    }
    return capture;
  }
  std::string WaitForText(const std::string& text) const {
    return WaitFor([&](const std::string& capture) { return capture.find(text) != std::string::npos; });
  }

 private:
  std::string socket_;
  bool started_ = false;
};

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
std::string PassBanners(const KeyformPane& pane) {
  std::string answered;
  return pane.WaitFor([&](const std::string& capture) {
    if (Contains(capture, "Menu of SKELETONS")) return true;
    if (Contains(capture, "Please press the ENTER key") && capture != answered) {
      answered = capture;
      pane.Keys("Enter");
    }
    return false;
  });
}

// From start-up through the catalogue to the function menu of skeleton 7.
bool OpenSkeleton7(const KeyformPane& pane) {
  std::string screen = PassBanners(pane);
  if (!Contains(screen, "Menu of SKELETONS")) {
    ADD_FAILURE() << screen;
    return false;
  }
  pane.Keys("2 Enter");
  pane.WaitForText("2-digit number");
  pane.Keys("0 7 Enter");
  screen = pane.WaitForText("Menu of Functions");
  if (!Contains(screen, "Menu of Functions")) ADD_FAILURE() << screen;
  return Contains(screen, "Menu of Functions");
}

bool HaveTmux() {
  bool found = false;
  Shell("command -v tmux", &found);
  return found;
}

TEST(DesignEditorEndToEnd, DrawnRowsAndLineOperationsReachSkeletonDat) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  testing::TempDirectory directory;
  SeedFiles(directory.path());
  KeyformPane pane(directory.path());
  ASSERT_TRUE(pane.started());

  ASSERT_TRUE(OpenSkeleton7(pane));
  pane.Keys("2 Enter");
  std::string screen = pane.WaitFor([](const std::string& capture) {
    return Contains(capture, "ALT & E to ERASE") && Contains(capture, "Please press the ENTER key");
  });
  ASSERT_TRUE(Contains(screen, "ALT & E to ERASE")) << screen;
  pane.Keys("Enter");
  screen = pane.WaitFor([](const std::string& capture) { return ScreenRow(capture, 3) == "Row three"; });
  ASSERT_EQ("Row three", ScreenRow(screen, 3)) << screen;
  EXPECT_EQ("1╔      2╗      3╚      4╝      5═      6║      7«      8»      9▀      0▄",
            ScreenRow(screen, 25));

  // Row 1: letters and two function keys, saved with ALT-S. Row 2 is typed, then deleted, so
  // "Row three" moves up. Row 3 takes the saved row (ALT-R) and is pushed down by a blank row
  // (ALT-I); row 4 is then changed; row 5 is typed and erased (ALT-E).
  pane.Type("Hello");
  pane.Keys("F1 F10");
  screen = pane.WaitFor([](const std::string& capture) { return ScreenRow(capture, 1) == "Hello╔▄"; });
  ASSERT_EQ("Hello╔▄", ScreenRow(screen, 1)) << screen;
  pane.Keys("M-s Enter");
  pane.Type("Doomed");
  pane.WaitFor([](const std::string& capture) { return ScreenRow(capture, 2) == "Doomed"; });
  pane.Keys("M-d Enter M-r M-i Down");
  pane.Type("J");
  pane.Keys("Enter");
  pane.Type("Erased");
  pane.WaitFor([](const std::string& capture) { return ScreenRow(capture, 5) == "Erased"; });
  pane.Keys("M-e");
  const std::vector<std::string> drawn = {"Hello╔▄", "Row three", "", "Jello╔▄", ""};
  screen = pane.WaitFor([&](const std::string& capture) {
    for (int row = 1; row <= 5; ++row) {
      if (ScreenRow(capture, row) != drawn[row - 1]) return false;
    }
    return true;
  });
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(drawn[row - 1], ScreenRow(screen, row)) << screen;
  // The skeleton's own colours: bright yellow (SGR 93) on blue (SGR 44).
  std::string coloured = Lines(pane.Capture("-e")).at(0);
  std::vector<std::string> parameters = SgrParameters(coloured.substr(0, coloured.find("Hello")));
  EXPECT_NE(parameters.end(), std::find(parameters.begin(), parameters.end(), "93")) << coloured;
  EXPECT_NE(parameters.end(), std::find(parameters.begin(), parameters.end(), "44")) << coloured;

  pane.Keys("Escape");
  ASSERT_TRUE(Contains(pane.WaitForText("Menu of Functions"), "Menu of Functions"));

  // Cursor-position display: the status line replaces the key line at the next entry.
  pane.Keys("4 Enter");
  pane.Keys("2 Enter");
  pane.WaitForText("ALT & E to ERASE");
  pane.Keys("Enter");
  const std::string status = "CURSOR ROW:  1  CURSOR COLUMN:  2       Skeleton Name: Editor e2e";
  pane.Keys("Right");
  screen = pane.WaitFor([&](const std::string& capture) { return ScreenRow(capture, 25) == status; });
  EXPECT_EQ(status, ScreenRow(screen, 25)) << screen;
  EXPECT_EQ("Hello╔▄", ScreenRow(screen, 1)) << screen;
  pane.Keys("Escape");
  ASSERT_TRUE(Contains(pane.WaitForText("Menu of Functions"), "Menu of Functions"));

  pane.Keys("8 Enter");
  ASSERT_TRUE(Contains(pane.WaitForText("Menu of SKELETONS"), "Menu of SKELETONS"));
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

  pane.Keys("3 Enter");
  pane.WaitFor([&](const std::string&) { return pane.Dead(); });
  EXPECT_TRUE(pane.Dead());
}

// A whole screen pasted at once, with characters beyond ASCII that code page 437 has: every
// cell the editor can reach is filled, and the last character stays in row 24, column 79.
TEST(DesignEditorEndToEnd, APastedScreenWithUnicodeCharactersIsStoredWhole) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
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
  KeyformPane pane(directory.path());
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(OpenSkeleton7(pane));
  pane.Keys("2 Enter");
  pane.WaitFor([](const std::string& capture) {
    return Contains(capture, "ALT & E to ERASE") && Contains(capture, "Please press the ENTER key");
  });
  pane.Keys("Enter");
  pane.WaitFor([](const std::string& capture) { return ScreenRow(capture, 3) == "Row three"; });
  pane.Type(pasted);
  std::string screen = pane.WaitFor([&](const std::string& capture) {
    for (int row = 1; row <= 24; ++row) {
      if (ScreenRow(capture, row) != rows[row - 1]) return false;
    }
    return true;
  });
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(rows[row - 1], ScreenRow(screen, row)) << screen;

  pane.Keys("Escape");
  pane.WaitForText("Menu of Functions");
  pane.Keys("8 Enter");
  ASSERT_TRUE(Contains(pane.WaitForText("Menu of SKELETONS"), "Menu of SKELETONS"));
  std::string data = testing::ReadFile(directory / "SKELETON.DAT");
  ASSERT_EQ(kDataFileSize, data.size());
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(Record(Cp437FromUtf8(rows[row - 1])), data.substr((6 * 25 + row - 1) * 80, 80)) << "row " << row;
  }
}

}  // namespace
}  // namespace keyform
