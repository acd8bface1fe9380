// End to end: the keyform binary in a private tmux server of 80 by 25. A special character goes
// on F2, F2 types it in the design editor, the colours are chosen and previewed, and SKELETON.BAS
// is generated on the default 10000 and run in pcbasic.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "test/keyform_pane.h"
#include "test/need_tool.h"
#include "test/pcbasic_run.h"
#include "test/test_support.h"

namespace keyform {
namespace {

using test::ReadFile;
using test::TempDirectory;

using test::Has;

class FeaturesEndToEnd : public test::TmuxTest {};

TEST_F(FeaturesEndToEnd, AssignTypeColourAndGenerate) {
  TempDirectory dir;
  test::TmuxSession pane(
      test::KeyformSessionCommand(dir.path(), {"xterm-256color", "C.UTF-8", ""}));
  ASSERT_TRUE(pane.started());
  std::string capture;
  // Waits until the pane shows `text` (and no longer `gone`), then sends `keys`.
  auto step = [&](const std::string& text, const std::string& keys, const std::string& gone = "") {
    auto done = [&](const std::string& c) {
      return Has(c, text) && (gone.empty() || !Has(c, gone));
    };
    capture = pane.WaitFor(done, std::chrono::seconds(30));
    bool found = done(capture);
    if (found && !keys.empty()) pane.SendKeys(keys);
    return found;
  };
  const std::string press = "Please press the ENTER key";
  ASSERT_EQ("", test::PassBanners(pane));
  capture = test::SelectSkeleton(pane, 1);

  ASSERT_TRUE(step("Menu of Functions", "1 Enter")) << capture;
  ASSERT_TRUE(step("Which FUNCTION KEY", "2 Enter")) << capture;
  ASSERT_TRUE(step("Which SPECIAL CHARACTER", "3 3 Enter")) << capture;
  // The key line shows entry 33 on key 2 at once (key 1 has it from start-up).
  ASSERT_TRUE(step("1╔      2╔      3╚", "Escape")) << capture;
  EXPECT_TRUE(Has(capture, "SPECIAL CHARACTER ASSIGNMENTS")) << capture;

  ASSERT_TRUE(step("Menu of Functions", "2 Enter")) << capture;
  ASSERT_TRUE(step(press, "Enter")) << capture;
  ASSERT_TRUE(step("1╔      2╔", "H E L L O F2", press)) << capture;
  ASSERT_TRUE(step("HELLO╔", "Escape")) << capture;

  ASSERT_TRUE(step("Menu of Functions", "7 Enter")) << capture;
  // Yellow (15) on blue (2, typed over the default " 1"), black border (the default " 1").
  ASSERT_TRUE(step("Select Foreground:", "1 5 Enter 2 DC Enter Enter")) << capture;
  ASSERT_TRUE(step("Your Skeleton with Color options.  Please press ENTER.", "Enter")) << capture;
  EXPECT_EQ(0u, capture.find("HELLO╔")) << capture;
  ASSERT_TRUE(step("Select Foreground: 15", "Escape")) << capture;

  ASSERT_TRUE(step("Menu of Functions", "3 Enter")) << capture;
  ASSERT_TRUE(step("What is the starting Program Line Number ? (2-64400)            10000",
                   "Enter"))
      << capture;
  ASSERT_TRUE(step("Type your selection", "8 Enter", "What is the starting")) << capture;
  ASSERT_TRUE(step("Menu of SKELETONS", "3 Enter")) << capture;
  ASSERT_TRUE(step("EXIT=0", "")) << capture;

  std::array<std::string, kSkeletonRows> rows;
  rows.fill(std::string(80, ' '));
  rows[0].replace(0, 6, "HELLO\xC9");
  std::string file = ReadFile(dir / "SKELETON.BAS");
  EXPECT_EQ(2338u, file.size());
  const std::string start = "10000COLOR 14, 1, 0\r\n10001PRINT \"" + rows[0] + "\";\r\n";
  EXPECT_EQ(start, file.substr(0, start.size()));
  EXPECT_EQ("10025RETURN\r\n\x1A", file.substr(file.size() > 14 ? file.size() - 14 : 0));
  std::string data = ReadFile(dir / "SKELETON.DAT");
  ASSERT_EQ(40000u, data.size());
  EXPECT_EQ(rows[0], data.substr(0, 80));
  EXPECT_EQ("14 1 0", data.substr(24 * 80, 6));

  KEYFORM_NEED(test::HavePcBasic(), "pcbasic is not installed");
  test::ExpectPaintedSkeleton(test::RunSkeletonInPcBasic(dir.path(), 10000), rows, 14, 1);
}

}  // namespace
}  // namespace keyform
