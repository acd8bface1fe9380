// A screen read back from BASIC source must be the one PC-BASIC paints: each program runs in
// pcbasic as a subroutine after COLOR 7,0,0 and CLS, and the two screens are compared cell by
// cell, character and colours.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "convert/basic_import.h"
#include "test/need_tool.h"
#include "test/pcbasic_run.h"
#include "test/test_support.h"
#include "writer/basic_program.h"

namespace keyform {
namespace {

using test::TempDirectory;

// One subroutine to be both read by the import and run in pcbasic; `what` only labels failures.
struct Program {
  std::string what;
  std::string text;  ///< lines ending in "\n" (written with CR LF)
  // The line the subroutine is entered at, as numbered in `text`; the base of its place in the
  // batch is added later, to this and to the lines alike.
  long start = 10;
};

// The line numbers moved up by `base`, so that the programs of one session do not overlap.
std::string Renumbered(const std::string& text, long base) {
  // Only the number at the head of each line moves, so a program must not name its own lines in a
  // GOTO or GOSUB. With base 2000, "10 CLS" becomes "2010 CLS" and CR LF.
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    // Each line, the last included, has to end in "\n": `end` would otherwise be npos, and `end +
    // 1` would wrap to 0 and start the text over.
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    size_t digits = line.find_first_not_of("0123456789");
    // A line must have a number with something after it: stol throws without digits, and substr
    // throws when `digits` is npos.
    out += std::to_string(std::stol(line.substr(0, digits)) + base) + line.substr(digits) + "\r\n";
    at = end + 1;
  }
  // Character 26 is the DOS end-of-file mark that closes a BASIC source saved as text.
  return out + "\x1a";
}

void ExpectSameScreen(const BasicScreen& read, const test::PcBasicScreen& painted) {
  // Guards the indexing below when pcbasic gave no full screen. ASSERT leaves only this function,
  // so the caller still goes on to the next program of the batch.
  ASSERT_EQ(24u * 80u, painted.cells.size()) << painted.failure;
  Screen expected, seen;
  int wrong = 0;
  for (int r = 1; r <= 24; ++r) {
    for (int c = 1; c <= 80; ++c) {
      // Rows and columns count from 1 as in LOCATE, the cells from 0: row 2, column 1 is cell 80.
      const Cell& mine = read.cells[(r - 1) * 80 + c - 1];
      const Cell& basic = painted.cells[(r - 1) * 80 + c - 1];
      CellAt(expected, r, c) = basic;
      CellAt(seen, r, c) = mine;
      // `wrong` goes up only for cells that differ, because && stops before it otherwise. It
      // counts them all, while just the first five get a message of their own.
      if (mine != basic && ++wrong <= 5) {
        ADD_FAILURE() << "row " << r << ", column " << c << ": read " << int{mine.code} << " in "
                      << int{mine.attribute} << ", BASIC painted " << int{basic.code} << " in "
                      << int{basic.attribute};
      }
    }
  }
  EXPECT_EQ(0, wrong) << "BASIC painted\n"
                      << ScreenDump(expected) << "and the import read\n"
                      << ScreenDump(seen);
}

// Runs up to ten programs in one pcbasic session each, and compares every screen.
void ExpectReadAsPcBasicPaints(const std::vector<Program>& programs) {
  constexpr size_t kBatch = 10;
  // The 40 random programs, for example, make four sessions of ten.
  for (size_t first = 0; first < programs.size(); first += kBatch) {
    size_t count = std::min(kBatch, programs.size() - first);
    TempDirectory dir;
    std::vector<test::SubroutineRun> runs;
    std::vector<BasicScreen> read(count);
    for (size_t j = 0; j < count; ++j) {
      const Program& program = programs[first + j];
      long base = 1000 * static_cast<long>(j + 1);
      // The import and pcbasic get this same text, so a difference between the screens cannot come
      // from the source.
      std::string file = Renumbered(program.text, base);
      std::optional<std::string> cause = RunBasicScreen(file, program.start + base, read[j]);
      // A cause means the import gave up on the program. This ASSERT ends the whole function, so
      // neither this batch nor the later ones are painted.
      ASSERT_FALSE(cause) << program.what << ": " << *cause;
      // Runs are added in the order of `read`, since the two results are paired by index below.
      runs.push_back({file, program.start + base, "COLOR 7,0,0", "", false});
    }
    std::vector<test::PcBasicScreen> painted = test::PaintInPcBasic(dir.path(), runs);
    for (size_t j = 0; j < count; ++j) {
      // ExpectSameScreen does not know which program it compares; the trace adds the name to its
      // failures.
      SCOPED_TRACE(programs[first + j].what);
      ExpectSameScreen(read[j], painted[j]);
    }
  }
}

// Two subroutines in one file, each read with its own start.
const char kTwoScreens[] =
    "10 COLOR 14,1:CLS:LOCATE 2,30:PRINT \"FIRST SCREEN\";\n"
    "20 LOCATE 24,1:PRINT \"F1=Help\";:RETURN\n"
    "30 ' the second starts here\n"
    "40 COLOR 0,7,0:CLS\n"
    "50 LOCATE 12,35:PRINT \"SECOND\";\n"
    "60 RETURN\n";

TEST(BasicImportEndToEnd, WhatTheImportReadsIsWhatPcBasicPaints) {
  KEYFORM_NEED(test::HavePcBasic(), "pcbasic is not installed");
  // The POKE addresses below count two bytes a cell, character then colours, 160 bytes a row:
  // 160*3+2*10 is the character at row 4, column 11, and 3838 and 3839 are the two bytes of row
  // 24, column 80.
  std::vector<Program> programs = {
      {"a framed menu placed with LOCATE",
       "10 KEY OFF:WIDTH 80:BEEP:COLOR 15,1,4:CLS:KEY ON\n"
       "20 PRINT CHR$(201);STRING$(78,205);CHR$(187);\n"
       "30 LOCATE 2,1:PRINT CHR$(186);TAB(80);CHR$(186);\n"
       "40 LOCATE 3,1:PRINT CHR$(186);:LOCATE 3,80:PRINT CHR$(186);\n"
       "50 COLOR 14:LOCATE 3,34:PRINT \"MAIN MENU\";:COLOR 15\n"
       "60 LOCATE 6,30:PRINT \"1. Customers\":LOCATE ,30:PRINT \"2. Orders\"\n"
       "70 LOCATE 24,1:PRINT CHR$(200);STRING$(78,205);CHR$(188);\n"
       "80 RETURN\n"},
      {"a form of TAB, SPC, STRING$, numbers and comma zones",
       "10 CLS:PRINT \"Name:\";TAB(20);STRING$(30,\"_\")\n"
       "20 PRINT \"Code\",\"Item\",\"Qty\",\"Price\",\"Total\",\"Extra\"\n"
       "30 PRINT SPC(5);\"x\";SPC(100);\"y\";SPC(0);\"z\"\n"
       "40 PRINT 1;-2;3*4-(5\\2);17 MOD 5;&H10;\"end\"\n"
       "50 PRINT \"A\" \"B\";TAB(5);\"C\";TAB(2);\"D\";TAB(0);\"E\";TAB(200);\"F\"\n"
       "60 PRINT STRING$(56,\"-\"),\"zone\";\n"
       "70 PRINT ,\"after\",\n"
       "80 PRINT SPACE$(3)+\"spaced\";TAB(80);\"!\"\n"
       "90 RETURN\n"},
      {"PRINT at the right edge: the fit, the wrap, the line after column 80",
       "10 PRINT STRING$(75,\"a\");\"bcdefghij\";\"k\"\n"
       "20 PRINT \"xx\";STRING$(100,\"z\")\n"
       "30 PRINT STRING$(80,\"w\")\n"
       "40 PRINT STRING$(80,\"v\");\"u\"\n"
       "50 PRINT STRING$(80,\"t\");:PRINT ,\"s\"\n"
       "60 PRINT STRING$(80,\"r\");TAB(3);\"q\"\n"
       "70 PRINT STRING$(78,\"p\");\"abc\"+CHR$(13)+\"o\";STRING$(79,\"n\");CHR$(9)+\"m\"\n"
       "80 PRINT STRING$(79,\"l\");CHR$(0)+CHR$(7)+\"k\";\"jj\"\n"
       "82 PRINT STRING$(77,\"i\");\"ab\"+CHR$(8)+\"cd\";STRING$(78,\"h\");\"ab\"+CHR$(8)+\"cde\"\n"
       // A row that text once wrapped out of moves the cursor on at column 80 at once.
       "84 LOCATE 21,1:PRINT STRING$(81,\"b\");:LOCATE 20,1:PRINT STRING$(160,\"c\"),\"X\";\n"
       "90 RETURN\n"},
      {"one that scrolls",
       "10 COLOR 7,1:CLS:PRINT \"TOP ROW\":LOCATE 22,1:PRINT \"one\":PRINT \"two\"\n"
       "20 COLOR 14,4:PRINT \"three\":PRINT STRING$(200,\"s\");\n"
       "30 LOCATE 24,1:PRINT STRING$(80,\"e\");\n"
       "40 PRINT \"next\";:LOCATE 24,79:PRINT \"xyz\";\n"
       "50 LOCATE 24,1:PRINT STRING$(80,\"f\")\n"
       "60 RETURN\n"},
      {"a row built of CHR$",
       "10 CLS:LOCATE 5,1:PRINT \"X\"+CHR$(0)+CHR$(26)+CHR$(34)+CHR$(255)+CHR$(127)+CHR$(8)+"
       "CHR$(1)+CHR$(27)+CHR$(176)+CHR$(219);\n"
       "20 LOCATE 8,10:PRINT \"ab\"+CHR$(28)+\"c\"+CHR$(29)+CHR$(29)+\"d\"+CHR$(30)+\"up\"+"
       "CHR$(31)+CHR$(31)+\"down\"+CHR$(9)+\"tab\"+CHR$(10)+\"lf\"+CHR$(7);\n"
       "30 LOCATE 12,80:PRINT \"e\"+CHR$(11)+\"home\";:LOCATE 1,1:PRINT CHR$(29)+CHR$(30)+\"!\";\n"
       "40 LOCATE 24,80:PRINT CHR$(28)+CHR$(31)+\"z\";\n"
       "50 LOCATE 15,1:PRINT STRING$(80,\"o\");CHR$(28)+\"R\";:LOCATE 17,1:PRINT STRING$(80,\"u\");"
       "CHR$(30)+\"U\";CHR$(29)+\"L\"\n"
       "60 RETURN\n"},
      {"a clear by CHR$(12) and a screen of POKEs",
       "10 COLOR 2,6:PRINT \"gone\"+CHR$(12)+\"kept\";\n"
       "20 DEF SEG=&HB800:POKE 0,65:POKE 1,&H4E:POKE 160*3+2*10,30:POKE 3838,31:POKE 3839,112\n"
       "30 DEF SEG = 47104: POKE 2*(80*9+39), 11 : DEF SEG\n"
       "40 LOCATE 20,80:PRINT \"v\";:LOCATE 21,80:PRINT \"w\";:LOCATE 10:CLS 1\n"
       "50 PRINT \"x\";\n"
       "60 RETURN\n"},
      {"the first of two subroutines", kTwoScreens, 10},
      {"the second of two subroutines", kTwoScreens, 40},
  };
  // Files that keyform writes: glyphs that PRINT would act on go in with POKEs, bytes a string
  // cannot carry as CHR$ and STRING$.
  std::array<std::string, kSkeletonRows> rows = BlankTexts<kSkeletonRows>(kRecordLength);
  rows[0] = "\x1e\x1f\x0b" + std::string(77, '\xcd');
  // The length 7 is given because the text holds a zero byte, at which a plain literal would end;
  // 73 more characters fill the 80 columns.
  rows[5] = std::string("A\0B\x1a\"C\x1e", 7) + std::string(73, '=');
  rows[22] = std::string(79, '\xb0') + "\x0b";
  // A quote cannot stand inside a BASIC string literal, and the last two codes move the cursor
  // when printed, here in the bottom right corner where a wrong move could scroll the screen.
  rows[23] = std::string(78, '"') + "\x1f" + "\x1e";
  std::string written = FormatBasicProgram(rows, "12 3 0", 0);
  // Renumbered wants plain LF lines and adds its own end.
  std::string plain;
  for (char c : written.substr(0, written.size() - 1)) {
    if (c != '\r') plain += c;
  }
  programs.push_back({"a file keyform writes, with POKEs", plain, 0});
  ExpectReadAsPcBasicPaints(programs);
}

// A random program of the statements the import follows, weighted to the edges: rows 23 and 24,
// columns 57 to 80, texts of 80, the control codes.
std::string RandomProgram(std::mt19937& random) {
  // Gives 0 to n - 1, so `n` must be above 0.
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // A value listed twice is drawn twice as often, which is how the lists below add weight.
  auto oneOf = [&](std::initializer_list<int> values) { return values.begin()[pick(values.size())]; };
  auto text = [&] {
    switch (pick(4)) {
      case 0: {
        std::string literal = "\"";
        // The letters drawn from hold no quote, so the literal cannot close early.
        for (int n = oneOf({0, 3, 20, 80, 90}); n > 0; --n) literal += "ABCxyz 01"[pick(9)];
        return literal + "\"";
      }
      case 1:
        return "CHR$(" +
               std::to_string(oneOf({0, 7, 8, 9, 10, 11, 12, 13, 26, 28, 29, 30, 31, 34, 65, 205, 255})) +
               ")";
      case 2:
        // 56 characters from column 1 leave the cursor at column 57, where the last comma zone
        // starts; 79, 80 and 81 lie around the end of a row.
        return "STRING$(" + std::to_string(oneOf({0, 1, 2, 20, 56, 57, 79, 80, 81})) + "," +
               (pick(2) ? "\"-\"" : "205") + ")";
      default: return "SPACE$(" + std::to_string(pick(90)) + ")";
    }
  };
  auto print = [&] {
    std::string statement = "PRINT ";
    for (int n = pick(6); n > 0; --n) {
      switch (pick(6)) {
        // The semicolon keeps two numbers in a row apart: 12 and 34 would otherwise read as 1234.
        case 0: statement += std::to_string(pick(500)) + ";"; break;
        case 1: statement += ","; break;
        case 2: statement += ";"; break;
        case 3: statement += "TAB(" + std::to_string(pick(200)) + ")"; break;
        case 4: statement += "SPC(" + std::to_string(pick(200)) + ")"; break;
        // Two texts joined by + print as one string, which is fitted to the row as a whole. The
        // longest is 90 + 90 = 180 characters, within BASIC's limit of 255.
        default: statement += text() + (pick(2) ? "+" + text() : "") + (pick(2) ? ";" : "");
      }
    }
    // Most end in ; as screen code does; the rest end the row, which scrolls on row 24.
    return statement + (pick(4) ? ";" : "");
  };
  // Half of the draws are PRINT; CLS comes up once in thirty, so that most of what was painted
  // stays to be compared.
  auto statement = [&]() -> std::string {
    switch (pick(10)) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4: return print();
      case 5:
      case 6:
        return "LOCATE " + std::to_string(oneOf({1, 2, 23, 24, 1 + pick(24), 1 + pick(24)})) + "," +
               std::to_string(oneOf({1, 2, 57, 70, 71, 79, 80, 80, 1 + pick(80)}));
      case 7: return "COLOR " + std::to_string(pick(32)) + "," + std::to_string(pick(16));
      case 8: return pick(3) ? "LOCATE " + std::to_string(1 + pick(24)) : "CLS";
      default:
        // 3840 is 24 * 80 * 2, so the POKEs stay within the 24 rows compared and hit characters at
        // even addresses, colours at odd ones.
        return "DEF SEG=&HB800:POKE " + std::to_string(pick(3840)) + "," +
               std::to_string(pick(256)) + ":DEF SEG";
    }
  };
  std::string program = "10 REM a random screen\n";
  for (int line = 11; line < 11 + 5 + pick(20); ++line) {
    std::string statements = statement();
    for (int n = pick(3); n > 0; --n) statements += ":" + statement();
    // BASIC loads lines of up to 255 characters.
    if (statements.size() < 240) program += std::to_string(line) + " " + statements + "\n";
  }
  return program + "99 RETURN\n";
}

TEST(BasicImportEndToEnd, RandomProgramsAreReadAsPcBasicPaintsThem) {
  KEYFORM_NEED(test::HavePcBasic(), "pcbasic is not installed");
  // The fixed seed lets a failing program come up again on the next run of the same build.
  std::mt19937 random(34);
  std::vector<Program> programs;
  for (int n = 0; n < 40; ++n) {
    std::string text = RandomProgram(random);
    // The source goes into the name, so a failure shows the program that caused it.
    programs.push_back({"random program " + std::to_string(n) + ":\n" + text, text});
  }
  ExpectReadAsPcBasicPaints(programs);
}

}  // namespace
}  // namespace keyform
