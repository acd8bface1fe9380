#include "writer/basic_program.h"

#include <gtest/gtest.h>

namespace keyform {
namespace {

std::array<std::string, kSkeletonRows> RowsWith(int r, std::string text) {
  auto rows = BlankTexts<kSkeletonRows>(kRecordLength);
  text.resize(r == kSkeletonRows ? 80 : kRecordLength, ' ');
  rows[r - 1] = text;
  return rows;
}

// The text of row r's line in the file, without its number and CR LF.
std::string PrintLineOf(const std::string& file, int r, long start) {
  std::string number = std::to_string(start + r);
  size_t begin = file.find("\r\n" + number) + 2 + number.size();
  return file.substr(begin, file.find("\r\n", begin) - begin);
}

TEST(BasicProgram, BytesThatWouldBreakTheFileLeaveTheQuotes) {
  const std::string blanks(70, ' ');
  struct Case {
    std::string row;  // filled with blanks to 80
    std::string line;
  } cases[] = {
      {"A\"B", "PRINT \"A\"+CHR$(34)+\"B" + std::string(77, ' ') + "\";"},
      {std::string("\0\0\0x", 4), "PRINT \"\"+STRING$(3,0)+\"x" + std::string(76, ' ') + "\";"},
      {"\r\n\x1a\x1a", "PRINT \"\"+CHR$(13)+\"\"+CHR$(10)+\"\"+STRING$(2,26)+\"" +
                           std::string(76, ' ') + "\";"},
      // Every other byte stays as it is, control codes and CP437 graphics included.
      {"\x01\x07\x09\x0c\x1b\x7f\xff\xdb'", "PRINT \"\x01\x07\x09\x0c\x1b\x7f\xff\xdb'" +
                                                std::string(71, ' ') + "\";"},
      {std::string(79, ' ') + '"', "PRINT \"" + std::string(79, ' ') + "\"+CHR$(34)+\"\";"},
  };
  for (const Case& c : cases) {
    std::string file = FormatBasicProgram(RowsWith(3, c.row), " 7 1 0", 10000);
    EXPECT_EQ(c.line, PrintLineOf(file, 3, 10000)) << c.line;
    EXPECT_EQ(26, std::count(file.begin(), file.end(), '\n'));
    EXPECT_EQ(1, std::count(file.begin(), file.end(), '\x1a'));
  }
  // Row 24 is cut to 79 before anything is written: its 80th quote is not there at all.
  std::string file = FormatBasicProgram(RowsWith(24, std::string(79, 'x') + '"'), "", 10);
  EXPECT_EQ("PRINT \"" + std::string(79, 'x') + "\";", PrintLineOf(file, 24, 10));
}

TEST(BasicProgram, ARowLongerThanABasicLineIsFound) {
  // 12 zeros and 4 quotes, each alone, make row 1's line exactly 255 characters from line 11.
  std::string row;
  for (int k = 0; k < 16; ++k) row += k < 12 ? std::string("x\0", 2) : std::string("x\"");
  auto rows = RowsWith(1, row);
  EXPECT_EQ(255u, PrintLineOf(FormatBasicProgram(rows, "", 10), 1, 10).size() + 2);
  EXPECT_FALSE(FindOverlongRow(rows, 10));
  std::optional<OverlongRow> overlong = FindOverlongRow(rows, 100);  // one digit more
  ASSERT_TRUE(overlong);
  EXPECT_EQ(1, overlong->row);
  EXPECT_EQ(256u, overlong->length);

  rows = RowsWith(17, std::string(80, ' '));
  for (int i = 0; i < 80; i += 2) rows[16][i] = '\r';
  overlong = FindOverlongRow(rows, 2);
  ASSERT_TRUE(overlong);
  EXPECT_EQ(17, overlong->row);
  EXPECT_FALSE(FindOverlongRow(BlankTexts<kSkeletonRows>(kRecordLength), 64400));
}

}  // namespace
}  // namespace keyform
