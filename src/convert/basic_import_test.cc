/*
 * Checks the reader of BASIC screens from two sides. Programs written by FormatBasicProgram go
 * back through ImportSkeleton and must return the rows, colours and border they were made from,
 * while small hand-written programs go to RunBasicScreen or ReadBasicProgram, one rule of loading,
 * running or refusing at a time. A failure comes back as an optional text, so an empty optional
 * means the program was read, and the tests assert that before they look at the screen. The tables
 * compare complete messages and note lists, so new wording in the reader has to be matched here.
 */
#include "convert/basic_import.h"

#include <gtest/gtest.h>

#include "convert/skeleton_formats.h"
#include "test/test_support.h"
#include "writer/basic_program.h"

namespace keyform {
namespace {

// Gives a program the shape of a DOS text file: each LF becomes CR LF, and byte 26, the
// end-of-file mark, closes it. Pass text with LF alone, since a CR already there would be doubled.
std::string Lines(std::string_view text) {
  std::string file;
  for (char c : text) {
    if (c == '\n') file += '\r';
    file += c;
  }
  return file + "\x1a";
}

// `row` counts from 1, as LOCATE does, while the cells lie row by row from 0: row 3 starts at cell
// (3 - 1) * 80 = 160.
std::string Row(const BasicScreen& screen, int row) {
  std::string text;
  for (int c = 0; c < kRecordLength; ++c)
    text += static_cast<char>(screen.cells[(row - 1) * 80 + c].code);
  return text;
}

std::string Trimmed(std::string text) {
  // On a row of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole text
  // goes; "AB  " gives 1 + 1 and keeps two characters. Leading blanks stay, which lets the tests
  // check the column a text starts in.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(BasicImportTest, KeyformsOwnFileComesBackAsTheEditorShowsIt) {
  struct Case {
    std::string what;
    // Foreground, background and border in two characters each: "14 1 4" is 14, 1 and 4, and a
    // record of blanks is expected back as 0, 0 and 0.
    std::string colourRecord;
    long start;
    int foreground, background, border;
    std::array<std::string, kSkeletonRows> rows = BlankTexts<kSkeletonRows>(kRecordLength);
  };
  std::vector<Case> cases = {
      {"blank, never coloured", "      ", 10000, 0, 0, 0},
      {"after a fill", " 70000", 2, 7, 0, 0},
      {"yellow on blue, a red border, the last line number", "14 1 4", 64400, 14, 1, 4},
      {"blinking", "23 2 0", 100, 23, 2, 0},
  };
  // Every byte the writer handles apart: alone in a row, in runs, at both ends, beside text.
  const int kSpecial[] = {0, 7, 9, 10, 11, 12, 13, 26, 27, 28, 29, 30, 31, 34, 255};
  for (int code : kSpecial) {
    Case alone{"byte " + std::to_string(code), "14 1 0", 10000, 14, 1, 0};
    char byte = static_cast<char>(code);
    alone.rows[0][0] = byte;
    alone.rows[3].replace(10, 8, std::string(8, byte));
    // 2 + 1 + 2 + 74 + 1 characters make exactly 80, so the byte stands both between letters and
    // in the last column of a full row.
    alone.rows[7] = "AB" + std::string(1, byte) + "CD" + std::string(74, 'x') + byte;
    alone.rows[22][79] = byte;
    alone.rows[23][78] = byte;
    alone.rows[23][79] = byte;  // never written
    cases.push_back(alone);
  }
  Case mixed{"all of them side by side on every row", "12 3 0", 500, 12, 3, 0};
  for (int r = 0; r < kSkeletonRows; ++r) {
    // The four columns of a row are 19 apart and cannot coincide, and the choice of bytes moves on
    // by one per row, so 24 rows use all 15 of them. Row 0 gets bytes 0, 7, 9 and 10 at columns 0,
    // 19, 38 and 57.
    for (int k = 0; k < 4; ++k)
      mixed.rows[r][(r * 7 + k * 19) % 80] = static_cast<char>(kSpecial[(r + k) % 15]);
  }
  cases.push_back(mixed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(FindOverlongRows(c.rows, c.start).empty());
    std::string file = FormatBasicProgram(c.rows, c.colourRecord, c.start);
    ImportedSkeleton read;
    ImportSettings settings;
    std::optional<std::string> cause = ImportSkeleton(ImportFormat::kBasic, file, read, settings);
    ASSERT_FALSE(cause) << *cause;
    // The file is held against the rows as ShownRows gives them, not against the raw bytes. The
    // last cell of row 24 is then blanked, because a byte that a case puts there is not expected
    // back.
    std::array<std::string, kSkeletonRows> shown = test::ShownRows(c.rows);
    shown[23][79] = ' ';
    EXPECT_EQ(shown, read.rows);
    EXPECT_TRUE(read.hasColours);
    EXPECT_EQ(c.foreground, read.foreground);
    EXPECT_EQ(c.background, read.background);
    // The border is optional in the result, so the expected number is wrapped: a border that was
    // never set fails here even where 0 is expected.
    EXPECT_EQ(std::optional<int>(c.border), read.border);
    EXPECT_EQ(std::vector<std::string>{}, read.notes);
  }
}

// Each program prints into row 1, so that row tells which lines were loaded and in what order they
// ran. Two literals need their odd form: the text after \x1a is a separate literal, or the digits
// 20 would join the escape, and the program with a byte 0 is given its length, as a plain C string
// would end at that byte. In " 56395" the leading blank is the place PRINT keeps for the sign of a
// number.
TEST(BasicImportTest, LinesAreLoadedAsBasicLoadsThem) {
  struct Case {
    std::string what;
    std::string file;
    std::string row1;
  } cases[] = {
      {"CR LF", "10 PRINT \"A\";\r\n20 PRINT \"B\";\r\n", "AB"},
      {"LF", "10 PRINT \"A\";\n20 PRINT \"B\";\n", "AB"},
      {"CR", "10 PRINT \"A\";\r20 PRINT \"B\";\r", "AB"},
      {"byte 26 ends the file",
       "10 PRINT \"A\";\r\n\x1a"
       "20 PRINT \"B\";\r\n",
       "A"},
      {"no line end at the end", "10 PRINT \"A\";\r\n20 PRINT \"B\";", "AB"},
      {"in the order of their numbers", "20 PRINT \"B\";\n10 PRINT \"A\";\n", "AB"},
      {"a later line of a number replaces it", "10 PRINT \"A\";\n10 PRINT \"C\";\n", "C"},
      {"a number alone deletes its line", "10 PRINT \"A\";\n20 PRINT \"B\";\n20\n", "A"},
      {"blank lines and leading blanks", "\n   \n  10 PRINT \"A\";\n", "A"},
      {"a byte 0 ends the line", std::string("10 PRINT \"A\";:PRINT \"\0B\";\n", 24), "A"},
      {"blanks between digits are part of the number", "10 PRINT 56 395;\n", " 56395"},
      {"keywords in any case, ? for PRINT, no blanks", "10 print\"a\";:?\"b\";:Print\"c\";\n",
       "abc"},
      {"REM and ' end the line", "10 PRINT \"A\";:REM PRINT \"X\"\n20 PRINT \"B\"; ' \"Y\"\n",
       "AB"},
      {"an unclosed string ends with the line", "10 PRINT \"A;\n", "A;"},
      {"RETURN ends the screen", "10 PRINT \"A\";:RETURN:PRINT \"X\";\n20 PRINT \"Y\";\n", "A"},
      {"END ends the screen", "10 PRINT \"A\";\n20 END\n30 PRINT \"Y\";\n", "A"},
      {"STOP ends the screen", "10 PRINT \"A\";:STOP\n30 PRINT \"Y\";\n", "A"},
      {"the program's end ends it", "10 PRINT \"A\";\n", "A"},
      {"nothing runs before the first line or the start", "10 PRINT \"A\";\n", "A"},
  };
  for (const Case& c : cases) {
    // A new screen for each case, so that no cell painted by one program can show up in the next.
    BasicScreen screen;
    std::optional<std::string> cause = RunBasicScreen(c.file, std::nullopt, screen);
    ASSERT_FALSE(cause) << c.what << ": " << *cause;
    EXPECT_EQ(c.row1, Trimmed(Row(screen, 1))) << c.what;
  }
}

TEST(BasicImportTest, StartChoosesTheSubroutine) {
  std::string file = Lines(
      "100 CLS:PRINT \"MENU\";:RETURN\n"
      "200 CLS:LOCATE 3,5:PRINT \"FORM\";\n"
      "210 RETURN\n");
  BasicScreen first, second;
  ASSERT_FALSE(RunBasicScreen(file, std::nullopt, first));
  EXPECT_EQ("MENU", Trimmed(Row(first, 1)));
  ASSERT_FALSE(RunBasicScreen(file, 200, second));
  EXPECT_EQ("", Trimmed(Row(second, 1)));
  // LOCATE 3,5 leaves four blanks before the text; only the blanks after it are trimmed.
  EXPECT_EQ("    FORM", Trimmed(Row(second, 3)));
  // A start has to be a line that exists: 150 is refused and not moved on to 200.
  EXPECT_EQ("there is no line 150 to start at", RunBasicScreen(file, 150, second).value_or(""));
}

// The first COLOR fixes the colours and also the border: a later COLOR 14,1,2 leaves the expected
// border at 0. Of "CD  " printed in colour 15 only C and D count, since blanks show just the
// background, which is still 1. A CLS on background 4 changes all 24 * 80 = 1920 cells. POKE
// 1,&H1F sets the attribute of the first cell to 15 on 1. In the scrolling case the line end after
// each of the two PRINTs in row 24 moves the screen up once, hence 2 rows.
TEST(BasicImportTest, TheFirstColorGivesTheColoursAndOthersAreCounted) {
  struct Case {
    std::string what;
    std::string program;
    bool hasColours;
    int foreground, background;
    // Empty when no COLOR ran, which is not the same as a border of 0.
    std::optional<int> border;
    std::vector<std::string> notes;
  } cases[] = {
      {"one COLOR", "10 COLOR 14,1,4:CLS:PRINT \"MENU\";\n", true, 14, 1, 4, {}},
      {"COLOR of the foreground alone keeps the rest",
       "10 COLOR 2:PRINT \"A\";\n",
       true,
       2,
       0,
       0,
       {}},
      {"a background from 8 up is its dark shade", "10 COLOR 15,9:CLS\n", true, 15, 1, 0, {}},
      {"a later COLOR: its inked cells are counted, its blanks are not",
       "10 COLOR 14,1:CLS:PRINT \"AB\";:COLOR 15:PRINT \"CD  \";:COLOR 14,1,2\n",
       true,
       14,
       1,
       0,
       {"2 cells in other colours than foreground 14 on background 1, which the skeleton takes "
        "for all its cells"}},
      {"a CLS after a new background counts every cell",
       "10 COLOR 14,1:COLOR 7,4:CLS\n",
       true,
       14,
       1,
       0,
       {"1920 cells in other colours than foreground 14 on background 1, which the skeleton "
        "takes for all its cells"}},
      {"a POKEd attribute",
       "10 COLOR 7,0:DEF SEG=&HB800:POKE 0,65:POKE 1,&H1F\n",
       true,
       7,
       0,
       0,
       {"1 cell in other colours than foreground 7 on background 0, which the skeleton takes "
        "for all its cells"}},
      {"no COLOR",
       "10 PRINT \"A\";\n",
       false,
       7,
       0,
       std::nullopt,
       {"no COLOR: the colour record stays as it is"}},
      {"a screen that scrolls",
       "10 COLOR 7:LOCATE 24,1:PRINT \"A\":PRINT \"B\"\n",
       true,
       7,
       0,
       0,
       {"the screen scrolls up 2 rows as BASIC runs it; what leaves row 1 is not kept"}},
  };
  for (const Case& c : cases) {
    ImportedSkeleton read;
    std::optional<std::string> cause = ReadBasicProgram(Lines(c.program), read, std::nullopt);
    ASSERT_FALSE(cause) << c.what << ": " << *cause;
    EXPECT_EQ(c.hasColours, read.hasColours) << c.what;
    EXPECT_EQ(c.foreground, read.foreground) << c.what;
    EXPECT_EQ(c.background, read.background) << c.what;
    EXPECT_EQ(c.border, read.border) << c.what;
    EXPECT_EQ(c.notes, read.notes) << c.what;
  }
}

// Several cases sit just past a limit. 200 + 56 characters make 256, one more than a string holds.
// POKE 3840 is 24 * 160, the first byte of row 25. With DEF SEG=&HB80A, POKE 0 lands 160 bytes
// into the screen, at row 2, and is accepted; &HB000 with 32760 gives address &HB7FF8, 8 bytes
// below the screen, and that one is refused. Of the two bare 10s, the first deletes the line and
// the second finds none.
TEST(BasicImportTest, WhatItDoesNotFollowIsRefusedNamingTheLine) {
  struct Case {
    std::string file;
    // Trouble with a line while loading is told by its position in the file, trouble while running
    // by the BASIC line number.
    std::string cause;
  } cases[] = {
      {"\xff\x10\x80",
       "it is a tokenised BASIC program (its first byte is 255); in BASIC, LOAD "
       "it and SAVE \"FILE\",A to write it as text"},
      {"\xfe\x10\x80",
       "it is a protected BASIC program (its first byte is 254), which BASIC "
       "never lists"},
      {"", "it holds no numbered BASIC line"},
      {"10 PRINT \"A\"\nPRINT \"B\"\n",
       "the 2nd line of the file has no line number (BASIC loads no direct statement)"},
      {"10 PRINT \"" + std::string(250, 'x') + "\"\n",
       "the 1st line of the file is longer than the 255 characters BASIC reads"},
      {"65530 PRINT\n",
       "the 1st line of the file has the line number 65530 (BASIC's are 0 to 65529)"},
      {"10 PRINT\n10\n10\n",
       "line 10 (the 3rd line of the file) is a number alone, which deletes a line, and there is "
       "none"},
      {"10 CLS\n20 GOTO 10\n",
       "line 20: GOTO is not followed (keyform reads PRINT, LOCATE, COLOR, CLS, DEF SEG, POKE, "
       "KEY ON and OFF, WIDTH 80, BEEP, REM, RETURN, END and STOP)"},
      {"10 INPUT A$\n",
       "line 10: INPUT is not followed (keyform reads PRINT, LOCATE, COLOR, CLS, "
       "DEF SEG, POKE, KEY ON and OFF, WIDTH 80, BEEP, REM, RETURN, END and STOP)"},
      {"10 LINE (0,0)-(10,10)\n",
       "line 10: LINE is not followed (keyform reads PRINT, LOCATE, "
       "COLOR, CLS, DEF SEG, POKE, KEY ON and OFF, WIDTH 80, BEEP, REM, RETURN, END and STOP)"},
      {"10 A=1\n", "line 10: the variable A: keyform follows no variables"},
      {"10 KEY 1,\"LIST\"\n", "line 10: KEY other than KEY ON and KEY OFF is not followed"},
      {"10 WIDTH 40\n", "line 10: WIDTH 40: a skeleton is 80 wide"},
      {"10 PRINT TITLE$\n", "line 10: the variable TITLE: keyform evaluates no variables"},
      {"10 PRINT LEFT$(\"AB\",1)\n",
       "line 10: LEFT$ in an expression: keyform evaluates literals, CHR$, STRING$ and SPACE$ "
       "only"},
      {"10 PRINT 1.5\n",
       "line 10: the number 1.... has a fraction or an exponent; keyform evaluates whole numbers"},
      {"10 PRINT 7/2\n", "line 10: a division with a fraction; keyform evaluates whole numbers"},
      {"10 PRINT \"A\"+1\n", "line 10: strings and numbers do not mix (BASIC says Type mismatch)"},
      {"10 PRINT STRING$(200,\"a\")+STRING$(56,\"b\")\n",
       "line 10: a string of more than 255 characters (BASIC says String too long)"},
      {"10 PRINT CHR$(256)\n", "line 10: CHR$'s number is 256, not 0 to 255"},
      {"10 PRINT CHR$(65\n", "line 10: ')' is missing after CHR$'s number"},
      {"10 PRINT USING \"##\";5\n", "line 10: PRINT USING is not followed"},
      {"10 PRINT #1,\"A\"\n", "line 10: PRINT # writes to a file, not to the screen"},
      {"10 LOCATE 25,1\n", "line 10: LOCATE 25: row 25 is not part of a skeleton"},
      {"10 LOCATE 1,81\n",
       "line 10: LOCATE's column is 81, not 1 to 80 (BASIC says Illegal function call)"},
      {"10 COLOR 32\n",
       "line 10: COLOR's foreground is 32, not 0 to 31 (BASIC says Illegal function call)"},
      {"10 COLOR 1,2,3,4\n", "line 10: COLOR takes at most 3 values"},
      {"10 POKE 0,65\n", "line 10: POKE outside the text screen (DEF SEG=&HB800 comes first)"},
      {"10 DEF SEG=&HB800:POKE 3840,65\n",
       "line 10: POKE 3840 is outside rows 1 to 24 (0 to 3839 from &HB800)"},
      {"10 DEF SEG=&HB80A:POKE 0,65:DEF SEG=&HB000:POKE 32760,65\n",
       "line 10: POKE outside the text screen (DEF SEG=&HB800 comes first)"},
      {"10 DEF SEG=&HB800:POKE 0,256\n", "line 10: POKE's value is 256, not 0 to 255"},
      {"10 DEF FN A(X)=X\n", "line 10: DEF FN is not followed (DEF SEG is)"},
      {"10 CLS 3\n", "line 10: CLS's value is 3, not 0 to 2 (BASIC says Illegal function call)"},
      {"10 RETURN 20\n20 CLS\n", "line 10: RETURN followed by '20'"},
      {"10 CLS X\n", "line 10: the variable X: keyform evaluates no variables"},
      {"10 PRINT 17 MOD 0\n", "line 10: a division by zero"},
      {"10 PRINT 40000 MOD 3\n",
       "line 10: MOD of a number beyond -32768 to 32767 (BASIC says Overflow)"},
  };
  for (const Case& c : cases) {
    BasicScreen screen;
    // A program that is accepted gives "read", which equals none of the causes, so an unexpected
    // success fails too.
    EXPECT_EQ(c.cause, RunBasicScreen(c.file, std::nullopt, screen).value_or("read")) << c.file;
  }
}

}  // namespace
}  // namespace keyform
