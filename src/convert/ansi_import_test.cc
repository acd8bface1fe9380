/*
 * Checks ReadAnsiArt on short pictures written as string literals: where the characters land,
 * which colours the skeleton takes, how the encoding and width are settled, and which notes are
 * left. Most tests loop over a table of cases, run each through Read and compare a row, the two
 * colours or the notes. A skeleton has one foreground and one background, on which its cells vote,
 * so several colour tests first paint the whole screen, with Fill or 1920 characters, to outvote
 * the cells a picture leaves unwritten.
 */
#include "convert/ansi_import.h"

#include <gtest/gtest.h>

#include "convert/sauce.h"

namespace keyform {
namespace {

// A cause fails the test, but the skeleton is still returned, as EXPECT_FALSE does not stop the
// run, so the caller's own checks report too. A case that expects a cause has to call ReadAnsiArt
// itself.
ImportedSkeleton Read(std::string_view file, const ImportSettings& settings = {}) {
  ImportedSkeleton read;
  EXPECT_FALSE(ReadAnsiArt(file, read, settings));
  return read;
}

// `content`, byte 26 and a SAUCE record of ANSI art with `flags` and width `width`.
std::string WithSauce(std::string content, uint8_t flags = 0, uint16_t width = 80) {
  SauceRecord sauce;
  sauce.dataType = 1;
  sauce.fileType = 1;
  sauce.tInfo1 = width;
  sauce.flags = flags;
  sauce.fileSize = static_cast<uint32_t>(content.size());
  return content + "\x1a" + FormatSauce(sauce);
}

// Every cell of the screen in `pen`'s colours, blank, and the cursor back home: a cell a file
// never writes is a blank in 7 on 0, as on a cleared screen, and votes so.
std::string Fill(std::string_view pen) {
  // The blanks fill rows 1 to 24 by wrapping, 24 times 80 being 1920, and ESC [H without
  // parameters then goes to row 1, column 1. The pen stays set, so a file's text continues in
  // these colours until it changes them.
  return std::string(pen) + std::string(kSkeletonRows * kRecordLength, ' ') + "\x1b[H";
}

// Some literals are split in two, as "ab\x1a" "cd" is, because a hex escape takes in the hex
// digits that follow it. The blanks at the end of `start` show that nothing was drawn behind the
// text.
TEST(AnsiImportTest, TextAndCursorMovesPlaceTheCharacters) {
  // A trace of the up, down, forward, back case: ESC [5B goes from row 1 to row 6, where `a` is
  // drawn; ESC [2A goes up to row 4, where `b` takes column 2; three forward from column 3 puts
  // `c` in column 6; two back from column 7 puts `d` in column 5. Row 4 then reads " b  dc".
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
      {"other control bytes are glyphs", "\x01\x07\x08\x0c\x1c\x7f", 1, "\x01\x07\x08\x0c\x1c\x7f"},
      {"a tab moves to the next stop", "ab\tc\td", 1, "ab      c       d"},
      {"a tab leaves what it passes", "abcdefghij\rx\ty", 1, "xbcdefghyj"},
      {"a tab at a stop moves a whole stop", std::string(8, 'a') + "\tb", 1,
       std::string(8, 'a') + "        b"},
      {"a tab stops at the last column", std::string(75, '.') + "\tZ", 1,
       std::string(75, '.') + "    Z"},
      {"ESC 7 and ESC 8 save and restore", "\x1b[2;3H\x1b" "7\x1b[9;9Hq\x1b" "8R", 2, "  R"},
      {"a charset designation is no text", "\x1b(Bab\x1b)0c", 1, "abc "},
      {"an ESC before a control byte", "a\x1b\rb", 1, "b "},
      {"bytes 128 to 255 are glyphs", "\xc9\xcd\xbb\xff", 1, "\xc9\xcd\xbb\xff"},
      {"a private sequence is ignored", "\x1b[?7hab", 1, "ab "},
      {"an unknown sequence is ignored", "a\x1b[5nb", 1, "ab "},
  };
  for (const Case& c : cases) {
    ImportedSkeleton read = Read(c.file);
    EXPECT_EQ(c.start, read.rows[c.row - 1].substr(0, c.start.size())) << c.what;
  }
}

// The expected numbers are PC colours, whose red and blue are swapped against SGR's: 31 is 4 and
// 34 is 1. Bold adds 8, so 1;33 is 14, and blinking adds 16, so 5;32 is 18. Reverse swaps the
// pair: 1;36;44;7 makes 11 on 1 into 1 on 11, and a background of 11 becomes its dark 3.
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
    ImportedSkeleton read = Read(std::string(c.sgr) + std::string(kSkeletonRows * kRecordLength, 'x'));
    EXPECT_EQ("x", read.rows[0].substr(0, 1)) << testing::PrintToString(std::string(c.sgr));
    EXPECT_EQ(c.foreground, read.foreground) << testing::PrintToString(std::string(c.sgr));
    EXPECT_EQ(c.background, read.background) << testing::PrintToString(std::string(c.sgr));
  }
}

TEST(AnsiImportTest, SauceGivesTheWidthAndWhatDoesNotFitIsNoted) {
  SauceRecord sauce;
  sauce.dataType = 1;
  sauce.fileType = 1;
  sauce.tInfo1 = 100;
  // With the record's 100 columns the 101st character is the first of row 2; at 80 columns `b`
  // would stand at row 2, column 21.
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
  // `low` has three cells in colour 7 and `red` three in colour 4, so counting the row that was
  // cut would leave a tie.
  EXPECT_EQ(4, tall.foreground) << "only the cells inside the skeleton vote";
}

TEST(AnsiImportTest, HostileCountsStayBounded) {
  ImportedSkeleton read = Read("\x1b[999999999999B\x1b[99999999999Cx\x1b[1;1Hy");
  EXPECT_EQ("y", read.rows[0].substr(0, 1));
  // Parameters past the cap are counted, not kept: the 41st, 31 (red), does not apply.
  std::string many = "\x1b[";
  // Forty times 1 and then 31 make 41 parameters; the first 32 are read and 9 are ignored. Those
  // read are bold, so 7 becomes 15, whereas an applied 31 would give 12.
  for (int i = 0; i < 40; ++i) many += "1;";
  ImportedSkeleton capped = Read(many + "31m" + std::string(kSkeletonRows * kRecordLength, 'x'));
  EXPECT_EQ(15, capped.foreground);
  EXPECT_EQ((std::vector<std::string>{
                "9 parameters ignored: an escape sequence is read up to its first 32"}),
            capped.notes);
}

// However far a picture reaches, the note says how far.
TEST(AnsiImportTest, CountsInNotesAreTheTrueOnes) {
  // The last `x` is on row 12000. The CR LF behind it moves the cursor to row 12001, which the
  // note does not count, since nothing is drawn there.
  std::string lines;
  for (int i = 0; i < 12000; ++i) lines += "x\r\n";
  struct Case {
    std::string file;
    std::string note;
  } cases[] = {
      {lines, "rows 25 to 12000 cut: a skeleton has 24 rows"},
      {"\x1b[50000Bx", "rows 25 to 50001 cut: a skeleton has 24 rows"},
      {"\x1b[70000;1Hx\x1b[900000Bx", "rows 25 to 970000 cut: a skeleton has 24 rows"},
  };
  // The moves add up from the row the cursor is on: 1 and 50000 give 50001, 70000 and 900000 give
  // 970000.
  for (const Case& c : cases) {
    ImportedSkeleton read = Read(c.file);
    ASSERT_FALSE(read.notes.empty()) << c.note;
    EXPECT_EQ(c.note, read.notes[0]);
  }
}

// ansilove and DOS wrap as soon as the last column is written, a terminal (the home of UTF-8
// art) at the next glyph: a full row and its CR LF are one row there.
TEST(AnsiImportTest, Utf8WrapsAsATerminalAndCp437AsDos) {
  // The é is two bytes but one column, and being beyond ASCII without a SAUCE record it makes the
  // default settings guess UTF-8. The CP437 case has plain ASCII and names its encoding.
  std::string full = "\xc3\xa9" + std::string(79, 'a');  // é and 79 more: 80 columns
  ImportSettings cp437;
  cp437.encoding = TextEncoding::kCp437;
  struct Case {
    const char* what;
    std::string file;
    ImportSettings settings;
    int row;  // from 1: where 'b' is
    std::string rowStart;
  } cases[] = {
      {"UTF-8: the CR LF after a full row ends it", full + "\r\nb", {}, 2, "b "},
      {"UTF-8: a colour change keeps the wrap waiting", full + "\x1b[31mb", {}, 2, "b "},
      {"UTF-8: a cursor move ends the wait", full + "\x1b[1;1Hb", {}, 1, "ba"},
      {"CP437: the wrap comes at once", std::string(80, 'a') + "\r\nb", cp437, 3, "b "},
  };
  // In the CP437 case the 80th `a` already moves the cursor to row 2, and the CR LF takes it on to
  // row 3. In UTF-8 the same CR LF leaves the full row 1, and `b` stands on row 2.
  for (const Case& c : cases) {
    ImportedSkeleton read = Read(c.file, c.settings);
    EXPECT_EQ(c.rowStart, read.rows[c.row - 1].substr(0, c.rowStart.size())) << c.what;
    if (c.row == 2) {
      EXPECT_EQ("\x82" + std::string(79, 'a'), read.rows[0]) << c.what;
    }
  }
}

TEST(AnsiImportTest, RoundedCornersAreApproximatedBySquareOnes) {
  // The two rows are U+256D U+2500 U+256E and U+2570 U+2500 U+256F. The straight line has a CP437
  // form of its own, so the note counts 4 characters and not 6.
  ImportedSkeleton read =
      Read("\xe2\x95\xad\xe2\x94\x80\xe2\x95\xae\r\n\xe2\x95\xb0\xe2\x94\x80\xe2\x95\xaf");
  EXPECT_EQ("\xda\xc4\xbf ", read.rows[0].substr(0, 4));
  EXPECT_EQ("\xc0\xc4\xd9 ", read.rows[1].substr(0, 4));
  EXPECT_EQ((std::vector<std::string>{
                "read as UTF-8: there is no SAUCE record and the bytes are UTF-8 (--encoding "
                "cp437 reads them as CP437)",
                "4 characters have no CP437 form and are approximated by the nearest one, the "
                "first U+256D at row 1, column 1"}),
            read.notes);
}

// The foreground is what the characters show, never the background's own colour.
TEST(AnsiImportTest, TheForegroundIsVotedByTheCellsThatShowInk) {
  // In the case whose most common foreground is the background, 30 `#` are 0 on 7, 10 `=` are 2 on
  // 0, and the 40 blanks and the unwritten cells are on 0. Background 0 wins; foreground 0 leads
  // by 30 to 10 but would show nothing on it, so 2 is taken and the 30 cells are noted.
  struct Case {
    const char* what;
    std::string file;
    int foreground, background;
    std::vector<std::string> notes;
  } cases[] = {
      {"blanks do not vote on the foreground",
       Fill("\x1b[47m") + "\x1b[30mHELLO WORLD\x1b[0m\r\n", 0, 7, {}},
      {"nor do characters in their background's colour, which are blanks",
       Fill("\x1b[44m") + "\x1b[34;44m" + std::string(300, 'x') + "\x1b[33;44mtext", 6, 1,
       {"300 cells draw their character in the colour of their background, which shows nothing: "
        "kept as blanks"}},
      {"the background is voted by every cell",
       Fill("\x1b[41m") + "\x1b[37;40mab" + std::string(10, ' '), 7, 4,
       {"12 cells in other colours than foreground 7 (normal white) on background 4 (red), which "
        "the skeleton takes for all its cells"}},
      {"cells never written vote as blanks in 7 on 0",
       "\x1b[1;37;44m MENU \x1b[0m\r\n", 15, 0,
       {"6 cells in other colours than foreground 15 (highlighted white) on background 0 "
        "(black), which the skeleton takes for all its cells"}},
      {"the most common foreground is the background: the next is taken",
       "\x1b[30;47m" + std::string(30, '#') + "\x1b[32;40m" + std::string(10, '=') + "\x1b[30;40m" +
           std::string(40, ' '),
       2, 0,
       {"foreground 0 (black), which most characters have, is the background's colour: the "
        "skeleton takes foreground 2 (green), the next most common",
        "30 cells in other colours than foreground 2 (green) on background 0 (black), which the "
        "skeleton takes for all its cells"}},
      {"no other: the colour that stands out most",
       "\x1b[30;47mab\x1b[40m" + std::string(5, ' '), 15, 0,
       {"foreground 0 (black), which most characters have, is the background's colour: the "
        "skeleton takes foreground 15 (highlighted white), which stands out most against it",
        "2 cells in other colours than foreground 15 (highlighted white) on background 0 "
        "(black), which the skeleton takes for all its cells"}},
      {"against grey, black stands out most", Fill("\x1b[37;47m"), 0, 7, {}},
      {"a blinking foreground is voted as such", "\x1b[5;31mblink", 20, 0, {}},
  };
  for (const Case& c : cases) {
    ImportedSkeleton read = Read(c.file);
    EXPECT_EQ(c.foreground, read.foreground) << c.what;
    EXPECT_EQ(c.background, read.background) << c.what;
    EXPECT_EQ(c.notes, read.notes) << c.what;
  }
}

TEST(AnsiImportTest, BrightBackgroundsTakeTheirDarkShadeAndAreCounted) {
  std::string screen(kSkeletonRows * kRecordLength, 'x');
  // Colour 6 with 16 added for blinking is 22. With the iCE flag the blink bit belongs to the
  // background instead, which turns 22 on 1 into 6 on 9, and 9 has 1 as its dark shade.
  std::string blinking = "\x1b[5;33;44m" + screen;
  struct Case {
    const char* what;
    std::string file;
    int foreground, background;
    std::string note;  // the bright backgrounds' note; empty for none
  } cases[] = {
      {"without the iCE flag, blinking", WithSauce(blinking), 22, 1, ""},
      {"with it, a bright background", WithSauce(blinking, kIceColours), 6, 1,
       "1920 cells with a bright background take its dark shade (the SAUCE record's iCE flag "
       "makes blinking a bright background)"},
      {"SGR 100 to 107", "\x1b[103;30m" + screen, 0, 6,
       "1920 cells with a bright background take its dark shade"},
      {"a 256-colour shade nearest a bright colour", "\x1b[48;5;231;30m" + screen, 0, 7,
       "1920 cells with a bright background take its dark shade"},
      {"a 256-colour shade nearest a dark one", "\x1b[48;5;19m" + screen, 7, 1, ""},
      {"drawn over, not counted", "\x1b[103mab\r\x1b[43m" + screen, 7, 6, ""},
  };
  for (const Case& c : cases) {
    ImportedSkeleton read = Read(c.file);
    EXPECT_EQ(c.foreground, read.foreground) << c.what;
    EXPECT_EQ(c.background, read.background) << c.what;
    std::vector<std::string> expected;
    if (!c.note.empty()) expected.push_back(c.note);
    std::vector<std::string> bright;
    // Other notes may be there too, so those of bright backgrounds are picked out by a phrase they
    // share. In the drawn-over case the full screen replaces the two bright cells, which must then
    // leave no note.
    for (const std::string& note : read.notes) {
      if (note.find("bright background") != std::string::npos) bright.push_back(note);
    }
    EXPECT_EQ(expected, bright) << c.what;
  }
}

// A string counts as one ignored sequence whatever it holds: the two OSC strings around LINK give
// 2. The DCS case with a BEL goes on to ST, so `y` is not drawn, and the colour change inside an
// OSC string belongs to its text.
TEST(AnsiImportTest, StringsAreSkippedToTheirTerminator) {
  struct Case {
    const char* what;
    std::string file;
    std::string start;
    int ignored;
  } cases[] = {
      {"OSC ended by BEL", "AB\x1b]8;;http://x.example/\aLINK\x1b]8;;\aCD", "ABLINKCD ", 2},
      {"OSC ended by ST", "A\x1b]0;title\x1b\\B", "AB ", 1},
      {"DCS", "A\x1bPq#0;2;0;0;0\x1b\\B", "AB ", 1},
      {"DCS is not ended by BEL", "A\x1bPx\ay\x1b\\B", "AB ", 1},
      {"APC, PM and SOS", "\x1b_apc\x1b\\1\x1b^pm\x1b\\2\x1bXsos\x1b\\3", "123 ", 3},
      {"an ESC inside does not end it", "A\x1b]2;a\x1b[31mb\aB", "AB ", 1},
  };
  for (const Case& c : cases) {
    ImportedSkeleton read = Read(c.file);
    EXPECT_EQ(c.start, read.rows[0].substr(0, c.start.size())) << c.what;
    std::vector<std::string> expected = {
        std::to_string(c.ignored) + " escape sequences that do not apply to a skeleton ignored"};
    EXPECT_EQ(expected, read.notes) << c.what;
  }
  // The string without an end is counted like the others, and a second note places it: `A` and `B`
  // are bytes 1 and 2, so its ESC is byte 3.
  ImportedSkeleton unended = Read("AB\x1b]8;;http://x.example/ and the rest");
  EXPECT_EQ("AB ", unended.rows[0].substr(0, 3));
  std::vector<std::string> expected = {
      "1 escape sequences that do not apply to a skeleton ignored",
      "the string that begins at byte 3 has no end: the rest of the file is part of it and is "
      "ignored"};
  EXPECT_EQ(expected, unended.notes);
}

TEST(AnsiImportTest, Utf8IsGuessedWithoutSauceOrNamed) {
  const std::string box = "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90";  // ┌─┐
  const std::string guessed =
      "read as UTF-8: there is no SAUCE record and the bytes are UTF-8 (--encoding cp437 reads "
      "them as CP437)";
  struct Case {
    const char* what;
    std::string file;
    TextEncoding encoding;
    std::string start;
    std::vector<std::string> notes;
  } cases[] = {
      {"UTF-8 without SAUCE", "\x1b[1;1H" + box, TextEncoding::kGuess, "\xda\xc4\xbf ", {guessed}},
      {"with a SAUCE record, CP437", WithSauce(box), TextEncoding::kGuess, box, {}},
      {"not UTF-8, CP437", "\xc9\xcd\xbb", TextEncoding::kGuess, "\xc9\xcd\xbb", {}},
      {"ASCII alone is the same either way", "plain", TextEncoding::kGuess, "plain", {}},
      {"--encoding cp437", box, TextEncoding::kCp437, box, {}},
      {"--encoding utf8 over SAUCE", WithSauce(box), TextEncoding::kUtf8, "\xda\xc4\xbf", {}},
      {"a byte-order mark takes no cell", "\xef\xbb\xbf" "a\xc3\xa9", TextEncoding::kGuess,
       "a\x82 ", {guessed}},
      {"a combining mark joins its letter", "e\xcc\x81n\xcc\x83|", TextEncoding::kUtf8,
       "\x82\xa4|", {}},
      {"one without a CP437 letter is left out", "x\xcc\x81y", TextEncoding::kUtf8, "xy ",
       {"1 combining marks have no CP437 form with the character before them and are left out, "
        "the first U+0301 at row 1, column 1"}},
      {"a character CP437 lacks is a blank", "\xe2\x82\xac" "a\r\n\xe2\x82\xac",
       TextEncoding::kUtf8, " a ",
       {"2 characters have no CP437 form and are blanks, the first U+20AC at row 1, column 1"}},
  };
  for (const Case& c : cases) {
    // A mark that combines takes no cell: `e` and U+0301 become 0x82, `n` and U+0303 become 0xA4,
    // and the bar follows in column 3. `x` has no such form and stays as it is, with a note.
    ImportSettings settings;
    settings.encoding = c.encoding;
    ImportedSkeleton read = Read(c.file, settings);
    EXPECT_EQ(c.start, read.rows[0].substr(0, c.start.size())) << c.what;
    EXPECT_EQ(c.notes, read.notes) << c.what;
  }
  ImportSettings utf8;
  utf8.encoding = TextEncoding::kUtf8;
  ImportedSkeleton read;
  // Read would fail on a cause, so the call is made directly. 0xC9 opens a two-byte character, but
  // 0xCD is no continuation byte; the position counts from 1, hence byte 3.
  std::optional<std::string> cause = ReadAnsiArt("ab\xc9\xcd", read, utf8);
  ASSERT_TRUE(cause);
  EXPECT_EQ("invalid UTF-8 at byte 3", *cause);
  EXPECT_TRUE(read.notes.empty());
}

TEST(AnsiImportTest, TheWidthAskedForWrapsWhereNoSauceGivesIt) {
  ImportSettings forty;
  forty.width = 40;
  ImportedSkeleton wrapped = Read(std::string(40, 'a') + "b", forty);
  EXPECT_EQ(std::string(40, 'a') + std::string(40, ' '), wrapped.rows[0]);
  EXPECT_EQ("b ", wrapped.rows[1].substr(0, 2));
  ImportSettings wide;
  wide.width = 160;
  ImportedSkeleton cut = Read(std::string(120, 'w'), wide);
  EXPECT_EQ(std::string(80, ' '), cut.rows[1]);
  EXPECT_EQ((std::vector<std::string>{"columns 81 to 120 cut: a skeleton has 80 columns"}),
            cut.notes);
  // The record's 80 wins over the 40 asked for: `b` stands in column 41 of row 1, and the unused
  // width is noted.
  ImportedSkeleton sauce = Read(WithSauce(std::string(40, 'a') + "b"), forty);
  EXPECT_EQ(std::string(40, 'a') + "b", sauce.rows[0].substr(0, 41));
  EXPECT_EQ((std::vector<std::string>{"the SAUCE record gives the width, 80 columns; the width "
                                      "asked for, 40, is not used"}),
            sauce.notes);
}

}  // namespace
}  // namespace keyform
