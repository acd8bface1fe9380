// Whole headless runs with waits that span the polls which would change nothing, as the real
// terminal waits, against the same runs polled one step at a time: the screens, the blink
// state and the files must come out the same, so the long waits change nothing but the
// number of times the program wakes.
#include <gtest/gtest.h>

#include <string>

#include "console/screen.h"
#include "store/skeleton_files.h"
#include "test/whole_run.h"

namespace keyform {
namespace {

struct Outcome {
  std::vector<Screen> snapshots;
  Screen screen;
  int idlePolls = 0, fieldBlink = 0, editorBlink = 0;
  std::string cursorText, data, names;
};

Outcome RunWith(const std::string& script, bool waitsSpanPolls) {
  test::TempDirectory directory;
  auto program = test::MakeProgram(directory.path(), script);
  program->console.terminal.headless.waitsSpanPolls = waitsSpanPolls;
  ProgramEnd end = RunProgram(*program);
  EXPECT_TRUE(end.report.empty()) << end.report;
  Outcome outcome;
  outcome.snapshots = program->console.terminal.headless.snapshots;
  outcome.screen = program->console.screen;
  outcome.idlePolls = program->console.terminal.headless.idlePolls;
  outcome.fieldBlink = program->field.blinkCounter;
  outcome.editorBlink = program->editor.blinkCount;
  outcome.cursorText = program->editor.cursorText;
  outcome.data = test::ReadFile(directory / "SKELETON.DAT");
  outcome.names = test::ReadFile(directory / "SKELETON.MNU");
  return outcome;
}

TEST(IdleWaits, WaitsAcrossSilentPollsLeaveEverythingAsPollingDoes) {
  // Idle stretches of every length at the catalogue's field, the number field, the help
  // screen's wait, and in the editor around typing, a cursor key and the status line.
  const std::string scripts[] = {
      test::AfterBanners("<idle*13><snap>2<idle*4><enter><idle*9>0<idle*2>7<idle*1><snap><enter>"
                            "<idle*6><snap>2<enter><idle*3><enter><idle*17><snap>ab<idle*5>c<snap>"
                            "<idle*23><right><idle*12><snap><down><idle*1><snap><idle*30><esc>"
                            "<idle*8><snap>8<enter><idle*5><snap>3<enter>"),
      test::AfterBanners("2<enter>03<enter>4<enter><idle*7>2<enter><enter><idle*11><snap>x<idle*2>"
                            "<snap><idle*40><snap><home><idle*9><esc><idle*3>8<enter>3<enter>"),
      test::AfterBanners("1<enter><idle*25><snap>Q<idle*14><snap><esc><idle*6><snap>3<enter>"),
  };
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    Outcome polled = RunWith(script, false);
    Outcome spanned = RunWith(script, true);
    ASSERT_EQ(polled.snapshots.size(), spanned.snapshots.size());
    for (size_t i = 0; i < polled.snapshots.size(); ++i) {
      EXPECT_EQ(polled.snapshots[i], spanned.snapshots[i])
          << "snapshot " << i << "\npolled:\n" << ScreenDump(polled.snapshots[i]) << "spanned:\n"
          << ScreenDump(spanned.snapshots[i]);
    }
    EXPECT_EQ(polled.screen, spanned.screen);
    EXPECT_EQ(polled.idlePolls, spanned.idlePolls);
    EXPECT_EQ(polled.fieldBlink, spanned.fieldBlink);
    EXPECT_EQ(polled.editorBlink, spanned.editorBlink);
    EXPECT_EQ(polled.cursorText, spanned.cursorText);
    EXPECT_EQ(polled.data, spanned.data);
    EXPECT_EQ(polled.names, spanned.names);
    EXPECT_GE(polled.snapshots.size(), 3u) << "the script did not reach its screens";
  }
}

}  // namespace
}  // namespace keyform
