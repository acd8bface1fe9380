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
  std::vector<CursorReport> reports = CursorReports("x\033[3;7R\033[0m\033[24;80Ry");
  ASSERT_EQ(2u, reports.size());
  EXPECT_EQ(3, reports[0].row);
  EXPECT_EQ(7, reports[0].column);
  EXPECT_EQ(24, reports[1].row);
  EXPECT_EQ(80, reports[1].column);
}

}  // namespace
}  // namespace keyform
