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
       "PRINT SPACE$(80);:DEF SEG=47124:POKE 0,11:POKE 158,30:DEF SEG"},
      // In a row with POKEs, a run is packed where that is shorter.
      {"AB" + std::string(30, '-') + "\x1f" + std::string(13, ' ') + "C", 3,
       "PRINT \"AB\"+STRING$(30,45)+\"" + std::string(14, ' ') + "C\"+SPACE$(33);:DEF SEG=47124:POKE 64,31:DEF SEG"},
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
  EXPECT_EQ("PRINT STRING$(78,120)+\" \";:DEF SEG=47334:POKE 156,31:DEF SEG",
            PrintLineOf(file, 24, 10));
}

// Only a file with POKEs starts at the first cell: PRINT alone scrolls its text into place.
TEST(BasicProgram, AFileWithPokesStartsAtTheFirstCell) {
  auto rows = RowsWith(5, "text that reads :POKE 0,30:DEF SEG");
  EXPECT_TRUE(FormatBasicProgram(rows, "14 1 0", 10).starts_with("10COLOR 14, 1, 0\r\n11PRINT"));
  rows[6][9] = '\x1e';
  EXPECT_TRUE(FormatBasicProgram(rows, "14 1 0", 10).starts_with("10COLOR 14, 1, 0:LOCATE 1,1\r\n"));
}

TEST(BasicProgram, RowsLongerThanABasicLineAreFoundAndNamed) {
  // 12 zeros and 4 quotes, each alone, make row 1's line exactly 255 characters from line 11.
  std::string row;
  for (int k = 0; k < 16; ++k) row += k < 12 ? std::string("x\0", 2) : std::string("x\"");
  // Text without runs to the end: no packing shortens the line.
  while (row.size() < 80) row += static_cast<char>('a' + row.size() % 26);
  auto rows = RowsWith(1, row);
  EXPECT_EQ(255u, PrintLineOf(FormatBasicProgram(rows, "", 10), 1, 10).size() + 2);
  EXPECT_TRUE(FindOverlongRows(rows, 10).empty());
  std::vector<OverlongRow> overlong = FindOverlongRows(rows, 100);  // one digit more
  ASSERT_EQ(1u, overlong.size());
  EXPECT_EQ(1, overlong[0].row);
  EXPECT_EQ(256u, overlong[0].length);
  EXPECT_EQ("row 1 needs a line longer than BASIC's limit of 255 characters: each \x1E \x1F \x0B "
            "costs a POKE, each \" and byte 0 or 26 a CHR$",
            OverlongRowsCause(overlong));

  // Twenty POKEs apart from each other in rows 2 to 4, 9 and 17.
  rows = BlankTexts<kSkeletonRows>(kRecordLength);
  for (int r : {2, 3, 4, 9, 17}) {
    for (int i = 0; i < 80; i += 4) rows[r - 1][i] = '\x1f';
  }
  overlong = FindOverlongRows(rows, 2);
  ASSERT_EQ(5u, overlong.size());
  EXPECT_TRUE(OverlongRowsCause(overlong).starts_with("rows 2-4, 9 and 17 need lines longer"));
  EXPECT_TRUE(FindOverlongRows(BlankTexts<kSkeletonRows>(kRecordLength), 64400).empty());
}

// How many glyphs that need a POKE a row holds from line 10000: at the start of a row whose
// other cells are blank, at the start and at the end of a row full of text.
TEST(BasicProgram, APokedRowHoldsAsManyGlyphsAsALineCarries) {
  struct Case {
    const char* what;
    int row;
    bool text;     // the other cells hold text, no runs
    bool fromEnd;  // the glyphs end in column 80 (79 on row 24)
    size_t most;
  } cases[] = {
      {"blank row 1", 1, false, false, 19}, {"blank row 24", 24, false, false, 19},
      {"text row 1", 1, true, false, 13},   {"text row 12", 12, true, false, 13},
      {"text row 12, at its end", 12, true, true, 11},
  };
  for (const Case& c : cases) {
    auto fits = [&c](size_t glyphs) {
      auto rows = BlankTexts<kSkeletonRows>(kRecordLength);
      std::string& row = rows[c.row - 1];
      size_t width = c.row == kSkeletonRows ? 79 : 80;
      for (size_t i = 0; c.text && i < width; ++i) row[i] = static_cast<char>('a' + i % 26);
      for (size_t k = 0; k < glyphs; ++k) row[c.fromEnd ? width - 1 - k : k] = '\x1e';
      return FindOverlongRows(rows, 10000).empty();
    };
    EXPECT_TRUE(fits(c.most)) << c.what;
    EXPECT_FALSE(fits(c.most + 1)) << c.what;
  }
}

}  // namespace
}  // namespace keyform
