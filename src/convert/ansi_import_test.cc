#include "convert/ansi_import.h"

#include <gtest/gtest.h>

#include "convert/sauce.h"

namespace keyform {
namespace {

ImportedSkeleton Read(std::string_view file) {
  ImportedSkeleton read;
  EXPECT_FALSE(ReadAnsiArt(file, read));
  return read;
}

TEST(AnsiImportTest, TextAndCursorMovesPlaceTheCharacters) {
  struct Case {
    const char* what;
    std::string file;
    int row;  // from 1
    std::string start;  // what the row begins with
  } cases[] = {
      {"CR LF", "ab\r\ncd", 2, "cd  "},
      {"LF alone starts the line", "ab\ncd", 2, "cd  "},
      {"CR returns", "abc\rX", 1, "Xbc "},
      {"wrap after column 80", std::string(80, 'w') + "next", 2, "next"},
      {"H places", "\x1b[3;5Hx", 3, "    x"},
      {"f places, defaults 1", "zz\x1b[fy", 1, "yz"},
      {"up, down, forward, back", "\x1b[5Ba\x1b[2Ab\x1b[3Cc\x1b[2Dd", 4, " b  dc"},
      {"saved and restored", "\x1b[2;3H\x1b[s\x1b[9;9Hq\x1b[uR", 2, "  R"},
      {"erase to line end", "abcdef\x1b[1;3H\x1b[K", 1, "ab    "},
      {"erase the screen", "abc\x1b[2Jz", 1, "z   "},
      {"stops at byte 26", "ab\x1a" "cd", 1, "ab  "},
      {"other control bytes are glyphs", "\x01\x07\x08\x09\x7f", 1, "\x01\x07\x08\x09\x7f"},
      {"bytes 128 to 255 are glyphs", "\xc9\xcd\xbb\xff", 1, "\xc9\xcd\xbb\xff"},
      {"a private sequence is ignored", "\x1b[?7hab", 1, "ab "},
      {"an unknown sequence is ignored", "a\x1b[5nb", 1, "ab "},
  };
  for (const Case& c : cases) {
    ImportedSkeleton read = Read(c.file);
    EXPECT_EQ(c.start, read.rows[c.row - 1].substr(0, c.start.size())) << c.what;
  }
}

TEST(AnsiImportTest, SgrColoursMapToPcColours) {
  struct Case {
    const char* sgr;
    int foreground, background;
  } cases[] = {
      {"", 7, 0},
      {"\x1b[34;41m", 1, 4},
      {"\x1b[31;44m", 4, 1},
      {"\x1b[36;43m", 3, 6},
      {"\x1b[1;33;44m", 14, 1},
      {"\x1b[33;1m", 14, 0},
      {"\x1b[1;33m\x1b[22m", 6, 0},
      {"\x1b[5;32m", 18, 0},
      {"\x1b[5;32m\x1b[25m", 2, 0},
      {"\x1b[1;32;45m\x1b[0m", 7, 0},
      {"\x1b[35;42m\x1b[39;49m", 7, 0},
      {"\x1b[92m", 10, 0},
      {"\x1b[92;22m", 10, 0},
      {"\x1b[104m", 7, 1},  // bright blue: blue and white are as near; the first wins
      {"\x1b[7m", 0, 7},
      {"\x1b[1;36;44;7m", 1, 3},  // light cyan as a background is cyan's nearest
      {"\x1b[7;27m", 7, 0},
      {"\x1b[38;5;196m", 4, 0},
      {"\x1b[38;5;203m", 12, 0},
      {"\x1b[38;5;4m", 1, 0},
      {"\x1b[38;5;12m", 9, 0},
      {"\x1b[38;5;240m", 8, 0},
      {"\x1b[38;5;246m", 7, 0},
      {"\x1b[38;2;250;250;80;48;2;0;0;160m", 14, 1},
      {"\x1b[48;5;34m", 7, 2},
      {"\x1b[38;5m", 7, 0},  // incomplete: ignored
  };
  for (const Case& c : cases) {
    ImportedSkeleton read = Read(std::string(c.sgr) + "x");
    EXPECT_EQ("x", read.rows[0].substr(0, 1)) << ::testing::PrintToString(std::string(c.sgr));
    EXPECT_EQ(c.foreground, read.foreground) << ::testing::PrintToString(std::string(c.sgr));
    EXPECT_EQ(c.background, read.background) << ::testing::PrintToString(std::string(c.sgr));
  }
}

TEST(AnsiImportTest, SauceGivesTheWidthAndWhatDoesNotFitIsNoted) {
  SauceRecord sauce;
  sauce.dataType = 1;
  sauce.fileType = 1;
  sauce.tInfo1 = 100;
  ImportedSkeleton wide = Read(std::string(100, 'a') + "b\x1a" + FormatSauce(sauce));
  EXPECT_EQ(std::string(80, 'a'), wide.rows[0]);
  EXPECT_EQ("b ", wide.rows[1].substr(0, 2));
  ASSERT_FALSE(wide.notes.empty());
  EXPECT_EQ("columns 81 to 100 cut: a skeleton has 80 columns", wide.notes[0]);

  ImportedSkeleton tall = Read("\x1b[30;1Hlow\x1b[1;1H\x1b[31mred\x1b[99X");
  EXPECT_EQ("red", tall.rows[0].substr(0, 3));
  std::vector<std::string> expected = {
      "rows 25 to 30 cut: a skeleton has 24 rows",
      "1 escape sequences that do not apply to a skeleton ignored",
  };
  EXPECT_EQ(expected, tall.notes);
  EXPECT_EQ(4, tall.foreground) << "only the cells inside the skeleton vote";
}

TEST(AnsiImportTest, HostileCountsStayBounded) {
  ImportedSkeleton read = Read("\x1b[999999999999B\x1b[99999999999Cx\x1b[1;1Hy");
  EXPECT_EQ("y", read.rows[0].substr(0, 1));
}

}  // namespace
}  // namespace keyform
