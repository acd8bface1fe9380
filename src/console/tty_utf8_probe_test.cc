/*
 * Feeds canned terminal answers to the probe's parsing functions and compares what comes back, so
 * the tests need no terminal. One kind of string is read in three ways: cursor reports tell how
 * far the probe's output moved the cursor, mode reports tell which modes to switch and how to put
 * them back, and whatever is left over is kept as typed keys. Each test builds its own input and
 * shares no state with the others.
 */
#include "console/tty_utf8_probe.h"

#include <gtest/gtest.h>

namespace keyform {
namespace {

TEST(TtyUtf8ProbeTest, TheAnswerDecides) {
  struct Case {
    std::string_view answer;
    bool utf8;
    const char* why;
  };
  // Only a second report in the same row, exactly two columns after the first, gives false: 5;1
  // then 5;3 does, while 5;2, 5;4 and 6;1 do not. Missing, cut or malformed reports give true as
  // well, so a silent terminal counts as UTF-8.
  const Case cases[] = {
      {"\033[5;1R\033[5;2R", true, "one cell: UTF-8"},
      {"\033[5;1R\033[5;3R", false, "two cells: Latin-1"},
      {"\033[12;40R\033[12;42R", false, "two-digit numbers"},
      {"", true, "no answer"},
      {"\033[5;1R", true, "only the first report"},
      {"\033[5;1R\033[5;", true, "the second report cut short"},
      {"a\033[5;1Rxy\033[A\033[5;3Rb", false, "keys typed around the reports"},
      {"\033[5;79R\033[6;1R", true, "wrapped to the next row"},
      {"\033[5;1R\033[5;4R", true, "three cells: not what Latin-1 does"},
      {"\033[5;3R\033[5;1R", true, "moved back"},
      {"\033[;1R\033[5;3R", true, "a report without its row is no report"},
      {"\033[1;2;3R\033[5;3R", true, "three numbers are no report"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.utf8, AnswerShowsUtf8(c.answer)) << c.why;
}

TEST(TtyUtf8ProbeTest, ReportsAreReadInOrder) {
  // The ESC[0m between the reports starts like one but ends in another letter, so it must be
  // passed over without upsetting the report after it.
  std::vector<CursorReport> reports = CursorReports("x\033[3;7R\033[0m\033[24;80Ry");
  ASSERT_EQ(2u, reports.size());
  EXPECT_EQ(3, reports[0].row);
  EXPECT_EQ(7, reports[0].column);
  EXPECT_EQ(24, reports[1].row);
  EXPECT_EQ(80, reports[1].column);
}

TEST(TtyUtf8ProbeTest, ModeReportsAreRead) {
  // The x after the first report stands for a typed key, and the last item is a cursor report with
  // a question mark, which must not pass for mode 7.
  const std::string answer = "\033[?1036;1$yx\033[?1039;2$y\033[?2004;0$y\033[?1;4$y\033[?25;3$y\033[?7;1R";
  EXPECT_EQ(ModeState::kSet, ReportedMode(answer, 1036));
  EXPECT_EQ(ModeState::kReset, ReportedMode(answer, 1039));
  EXPECT_EQ(ModeState::kNotRecognised, ReportedMode(answer, 2004));
  EXPECT_EQ(ModeState::kPermanentlyReset, ReportedMode(answer, 1));
  EXPECT_EQ(ModeState::kPermanentlySet, ReportedMode(answer, 25));
  EXPECT_EQ(ModeState::kNoAnswer, ReportedMode(answer, 103)) << "1036 is not 103";
  EXPECT_EQ(ModeState::kNoAnswer, ReportedMode(answer, 7)) << "a cursor report is no mode report";
  EXPECT_EQ(ModeState::kNoAnswer, ReportedMode("\033[?1036;1$", 1036)) << "cut short";
}

// Whatever the terminal said, the end puts each mode back as it was.
TEST(TtyUtf8ProbeTest, ModesAreLeftAsTheTerminalHadThem) {
  struct Case {
    const char* why;
    std::string answer;
    ModeSwitch expected;
  };
  const int modes[] = {1036, 1039};
  // A mode known to be reset needs no save, since `off` can reset it by number; one that gave no
  // answer is saved and restored instead. When only 1039 answered, `off` holds its reset first and
  // then the restore of 1036.
  const Case cases[] = {
      {"both set already (VTE): nothing to do", "\033[?1036;1$y\033[?1039;1$y", {"", "", ""}},
      {"both reset (xterm): set, then reset", "\033[?1036;2$y\033[?1039;2$y",
       {"", "\033[?1036h\033[?1039h", "\033[?1036l\033[?1039l"}},
      {"one of each", "\033[?1036;1$y\033[?1039;2$y", {"", "\033[?1039h", "\033[?1039l"}},
      {"no answer: saved, set, restored", "\033[5;1R\033[5;2R",
       {"\033[?1036;1039s", "\033[?1036h\033[?1039h", "\033[?1036;1039r"}},
      {"only one answered", "\033[?1039;2$y",
       {"\033[?1036s", "\033[?1036h\033[?1039h", "\033[?1039l\033[?1036r"}},
      {"unknown or fixed modes are not touched", "\033[?1036;0$y\033[?1039;4$y", {"", "", ""}},
  };
  for (const Case& c : cases) {
    ModeSwitch got = SwitchModes(c.answer, modes);
    EXPECT_EQ(c.expected.save, got.save) << c.why;
    EXPECT_EQ(c.expected.on, got.on) << c.why;
    EXPECT_EQ(c.expected.off, got.off) << c.why;
  }
}

TEST(TtyUtf8ProbeTest, KeysTypedDuringTheProbeAreKept) {
  // Whole reports are cut out and the rest is joined in order; the arrow key ESC[A stays although
  // it begins like a report.
  EXPECT_EQ("ab\033[Ac", KeysAround("a\033[?1036;2$yb\033[5;1R\033[A\033[5;2Rc"));
  EXPECT_EQ("\033[?1036;2$\033[5;", KeysAround("\033[?1036;2$\033[5;")) << "no whole report";
}

}  // namespace
}  // namespace keyform
