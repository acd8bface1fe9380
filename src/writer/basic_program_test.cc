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

// Rows without a byte that PRINT acts on or a quoted string cannot carry are written as they
// are held, control codes and CP437 graphics included: such files stay as they always were.
TEST(BasicProgram, OrdinaryBytesAreWrittenAsTheyAre) {
  auto rows = BlankTexts<kSkeletonRows>(kRecordLength);
  size_t at = 0;
  for (int code = 1; code < 256; ++code) {
    if (code == 7 || (code >= 9 && code <= 13) || code == 26 || (code >= 28 && code <= 31) ||
        code == 34) {
      continue;
    }
    rows[at / 80][at % 80] = static_cast<char>(code);
    ++at;
  }
  ASSERT_EQ(243u, at);
  std::string file = FormatBasicProgram(rows, " 7 1 0", 10000);
  for (int r = 1; r <= 4; ++r) {
    EXPECT_EQ("PRINT \"" + rows[r - 1] + "\";", PrintLineOf(file, r, 10000)) << "row " << r;
  }
}

// Each line paints its row as the editor shows the skeleton: the codes that would cut the file
// or the string leave the quotes (no empty strings beside them), a glyph that PRINT would act
// on is a blank and a POKE, and a row's tab or form feed moves its text as on the editor.
TEST(BasicProgram, EachLinePaintsItsRowAsTheEditorShowsIt) {
  struct Case {
    std::string row3;  // row 3, filled with blanks to 80; the other rows are blank
    int r;             // the line checked
    std::string line;
  } cases[] = {
      {"A\"B", 3, "PRINT \"A\"+CHR$(34)+\"B" + std::string(77, ' ') + "\";"},
      {std::string("\0\0\0x", 4), 3, "PRINT STRING$(3,0)+\"x" + std::string(76, ' ') + "\";"},
      {"\x1a\x1a\"", 3, "PRINT STRING$(2,26)+CHR$(34)+\"" + std::string(77, ' ') + "\";"},
      {std::string(79, ' ') + '"', 3, "PRINT \"" + std::string(79, ' ') + "\"+CHR$(34);"},
      {std::string(80, '\0'), 3, "PRINT STRING$(80,0);"},
      {"\x0b" + std::string(78, ' ') + "\x1e", 3,
       "PRINT \"" + std::string(80, ' ') + "\";:DEF SEG=&HB800:POKE 320,11:POKE 478,30:DEF SEG"},
      // The tab fills to column 9; what it pushes past column 80 the next row covers.
      {"A\tB", 3, "PRINT \"A       B" + std::string(71, ' ') + "\";"},
      // The form feed clears the screen and prints the rest of row 3 from row 1.
      {"\x0cXY", 1, "PRINT \"XY" + std::string(78, ' ') + "\";"},
      {"\x0cXY", 3, "PRINT \"" + std::string(80, ' ') + "\";"},
  };
  for (const Case& c : cases) {
    std::string file = FormatBasicProgram(RowsWith(3, c.row3), " 7 1 0", 10000);
    EXPECT_EQ(c.line, PrintLineOf(file, c.r, 10000)) << c.line;
    EXPECT_EQ(26, std::count(file.begin(), file.end(), '\n'));
    EXPECT_EQ(1, std::count(file.begin(), file.end(), '\x1a'));
  }
  // Row 24 is cut to 79 before anything is written: its 80th quote is not there at all, and
  // its POKEs land in the last row of the text screen.
  std::string file = FormatBasicProgram(RowsWith(24, std::string(78, 'x') + "\x1f\""), "", 10);
  EXPECT_EQ("PRINT \"" + std::string(78, 'x') + " \";:DEF SEG=&HB800:POKE 3836,31:DEF SEG",
            PrintLineOf(file, 24, 10));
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
  for (int i = 0; i < 80; i += 4) rows[16][i] = '\x1f';  // twenty POKEs
  overlong = FindOverlongRow(rows, 2);
  ASSERT_TRUE(overlong);
  EXPECT_EQ(17, overlong->row);
  EXPECT_FALSE(FindOverlongRow(BlankTexts<kSkeletonRows>(kRecordLength), 64400));
}

}  // namespace
}  // namespace keyform
