/*
 * Feeds hand-written terminal replies to the parsers and compares the strings built from them byte
 * for byte. The replies include cut, malformed and interleaved ones, because the parsers must skip
 * these without losing a good report. The last test runs ModesForStart and ModesForEnd as a pair,
 * with separate replies for each, so that late answers are covered as well.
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
  // In the last two rows only 5;3 is a proper report, and one report alone leaves the answer at
  // UTF-8.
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
  // The sequence between the reports opens like one, but its number 0 is followed by `m` instead
  // of a semicolon, so the search goes on to 24;80.
  std::vector<CursorReport> reports = CursorReports("x\033[3;7R\033[0m\033[24;80Ry");
  ASSERT_EQ(2u, reports.size());
  EXPECT_EQ(3, reports[0].row);
  EXPECT_EQ(7, reports[0].column);
  EXPECT_EQ(24, reports[1].row);
  EXPECT_EQ(80, reports[1].column);
}

TEST(TtyUtf8ProbeTest, ModeReportsAreRead) {
  // One buffer holds states 0 to 4, a typed `x` between two reports, and at the end a sequence for
  // mode 7 that closes with `R` and not `$y`.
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

// One mode for each use. Their order here is the order of the modes in the expected strings below.
constexpr AskedMode kModes[] = {{1, ModeUse::kCapability}, {2004, ModeUse::kOn}, {1036, ModeUse::kOnKept}};

TEST(TtyUtf8ProbeTest, TheDeviceAttributesAreAskedLast) {
  // Comparing the whole string fixes the order too: modes as listed, then the character between
  // its two position requests, then the device attributes.
  EXPECT_EQ("\033[?1$p\033[?2004$p\033[?1036$p\033[6n\xc3\xa9\033[6n\033[c", TerminalQuestions(kModes));
}

// Whatever the terminal said, by the start or only later, the end puts each mode back as it was.
TEST(TtyUtf8ProbeTest, ModesAreLeftAsTheTerminalHadThem) {
  struct Case {
    const char* why;
    std::string atStart, atEnd;  ///< the answers by the start and by the end
    std::string save, on, end;
  };
  const std::string allSet = "\033[?1;1$y\033[?2004;1$y\033[?1036;1$y";
  // Mode 1 is reset at the end in this case although the start never set it, since the terminal's
  // strings may have.
  const std::string allReset = "\033[?1;2$y\033[?2004;2$y\033[?1036;2$y";
  // In the case with one late answer the start knows nothing, so it saves all three modes and sets
  // 2004 and 1036. By the end 2004 is reported reset: it gets its `l` and drops out of the
  // restore, which leaves 1;1036. Mode 1036 gets no `l`, as its use is kOnKept.
  const Case cases[] = {
      {"all set already: nothing set, and the string's reset undone", allSet, allSet, "", "", "\033[?1h"},
      {"all reset: set, then reset", allReset, allReset, "", "\033[?2004h\033[?1036h",
       "\033[?1l\033[?2004l\033[?1036l"},
      {"no answer: saved, set, reset where off is usual, restored", "", "", "\033[?1;2004;1036s",
       "\033[?2004h\033[?1036h", "\033[?2004l\033[?1;2004;1036r"},
      {"the answers came late: they decide the end", "", allSet, "\033[?1;2004;1036s",
       "\033[?2004h\033[?1036h", "\033[?1h"},
      {"only one answered, late", "", "\033[?2004;2$y", "\033[?1;2004;1036s", "\033[?2004h\033[?1036h",
       "\033[?2004l\033[?1;1036r"},
      {"unknown or fixed modes are not touched", "\033[?1;0$y\033[?2004;4$y\033[?1036;3$y",
       "\033[?1;0$y\033[?2004;4$y\033[?1036;3$y", "", "", ""},
  };
  for (const Case& c : cases) {
    ModesAtStart start = ModesForStart(c.atStart, kModes);
    EXPECT_EQ(c.save, start.save) << c.why;
    EXPECT_EQ(c.on, start.on) << c.why;
    // The list comes from the start just made, not from the table, so a mode missing from it would
    // show up as a missing restore.
    EXPECT_EQ(c.end, ModesForEnd(c.atEnd, kModes, start.saved)) << c.why;
  }
}

}  // namespace
}  // namespace keyform
