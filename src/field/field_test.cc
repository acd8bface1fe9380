/*
 * Checks field parsing, input fields and messages by running them on a scripted console and
 * comparing what they leave behind. A test builds a program whose script string supplies the key
 * presses, idle polls and screen snapshots in the order they are written, then runs one or more
 * control strings through RunField. The checks read the returned result, the screen cells, and the
 * console's counts of bells, pauses and unread keys. Field state lasts as long as its program, so
 * fields run in one program see earlier answers, colours and results, and tests that need a clean
 * start build a new one.
 */
#include "field/field.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/key_names.h"
#include "console/number.h"
#include "console/program_end.h"
#include "program.h"
#include "test/test_support.h"

namespace keyform {
namespace {

using test::MakeProgram;

// Runs one field; a field that is still waiting when the keys run out is a failure here.
const FieldResult& Finish(Program& program, std::string_view control, std::string_view defaultText = "",
                       int slot = 0) {
  try {
    // The result comes back by reference and belongs to the program, so a later field in the same
    // program can change it. A test that compares results across calls has to copy it first.
    return RunField(program, control, defaultText, slot);
  } catch (const ProgramEnd& end) {
    // ADD_FAILURE records the failure without leaving the function, so a result must still be
    // returned. The caller then goes on with whatever the state holds, and its own checks may fail
    // as well.
    ADD_FAILURE() << "field " << control << " did not end (" << end.report << ")\n"
                  << ScreenDump(program.console.screen);
    return program.field.result;
  }
}

// Rows and columns count from 1 as in control strings, hence the minus one for substr. A count
// that runs past the end of the row is cut short there.
std::string Cells(const Screen& screen, int row, int column, int count) {
  return RowText(screen, row).substr(column - 1, count);
}

// Compares the stored code rather than rendered text, so a test can tell code 0, code 255 and an
// ordinary blank (32) apart.
int CodeAt(const Screen& screen, int row, int column) { return CellAt(screen, row, column).code; }

// The count is explicit because a string built from a plain literal would stop at the first zero
// byte.
std::string Zeros(size_t count) { return std::string(count, '\0'); }

TEST(ParseControlString, PairsLettersColoursAndChecks) {
  struct Case {
    const char* text;
    bool valid;
    int row, column, length, attribute;
    unsigned flags;
    int foreground, background;
  };
  // Foreground values are sums: U and b add 1, g 2, r 4, w 7, H 8 and B 16, so "UbgrHB" gives
  // 1+1+2+4+8+16 = 32. R sets the background to 7. Flags add up in the same way, as in N 2 + M 64
  // + D 128 = 194. Validity does not follow from the resulting colours alone: "AUbgr" and "AHI"
  // both end at 8 on 0, yet just the first is accepted.
  const Case cases[] = {
      {"24700204NwMD", true, 24, 70, 2, 4, 194, 7, 0},
      {"13 62001Aw", true, 13, 6, 20, 1, 1, 7, 0},        // " 6" reads as 6
      {" 1 1 1 5A", true, 1, 1, 1, 5, 1, 0, 0},
      {".601.501A", true, 1, 1, 1, 1, 1, 0, 0},           // pairs are rounded, halves up
      {"24700204DMwN", true, 24, 70, 2, 4, 194, 7, 0},    // order does not matter
      {"24700204NwwMMD", true, 24, 70, 2, 4, 194, 7, 0},  // a repeated letter counts once
      {"24700204Nw xyzq 9", true, 24, 70, 2, 4, 2, 7, 0}, // other characters do nothing
      {"01010101ANSKOFMDPE", true, 1, 1, 1, 1, 1023, 0, 0},
      {"01010101A", true, 1, 1, 1, 1, 1, 0, 0},           // no colour letters: 0 on 0
      {"01010101ARw", true, 1, 1, 1, 1, 1, 7, 7},
      {"01010101AHw", true, 1, 1, 1, 1, 1, 15, 0},
      {"01010101ABw", true, 1, 1, 1, 1, 1, 23, 0},
      {"01010101AUbgr", true, 1, 1, 1, 1, 1, 8, 0},
      {"01010101AwU", true, 1, 1, 1, 1, 1, 8, 0},
      {"01010101Awb", true, 1, 1, 1, 1, 1, 8, 0},
      {"01010101AUb", true, 1, 1, 1, 1, 1, 2, 0},
      {"25808030A", true, 25, 80, 80, 30, 1, 0, 0},
      {"01708001A", true, 1, 70, 80, 1, 1, 0, 0},         // column + length past 81 is allowed
      {"01010101AHR", false, 1, 1, 1, 1, 1, 8, 7},
      {"01010101AHI", false, 1, 1, 1, 1, 1, 8, 0},
      {"01010101ARI", false, 1, 1, 1, 1, 1, 0, 7},
      {"01010101Abg", false, 1, 1, 1, 1, 1, 3, 0},
      {"01010101Abr", false, 1, 1, 1, 1, 1, 5, 0},
      {"01010101Agr", false, 1, 1, 1, 1, 1, 6, 0},
      {"01010101Awg", false, 1, 1, 1, 1, 1, 9, 0},
      {"01010101AUbgrHB", false, 1, 1, 1, 1, 1, 32, 0},   // no screen shows foreground 32
      {"00010101A", false, 0, 1, 1, 1, 1, 0, 0},
      {"26010101A", false, 26, 1, 1, 1, 1, 0, 0},
      {"01000101A", false, 1, 0, 1, 1, 1, 0, 0},
      {"01810101A", false, 1, 81, 1, 1, 1, 0, 0},
      {"01010001A", false, 1, 1, 0, 1, 1, 0, 0},
      {"01018101A", false, 1, 1, 81, 1, 1, 0, 0},
      {"01010100A", false, 1, 1, 1, 0, 1, 0, 0},
      {"01010131A", false, 1, 1, 1, 31, 1, 0, 0},
      {"-1010101A", false, -1, 1, 1, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    FieldSpec control = ParseControlString(c.text);
    // Parsing itself checks nothing, so the numbers below are compared for the invalid strings
    // too. Row 26 or attribute 31 must come through unchanged, because the error report prints the
    // values that were read.
    EXPECT_EQ(c.valid, IsValidControlString(control)) << c.text;
    EXPECT_EQ(c.row, control.row) << c.text;
    EXPECT_EQ(c.column, control.column) << c.text;
    EXPECT_EQ(c.length, control.length) << c.text;
    EXPECT_EQ(c.attribute, control.attribute) << c.text;
    EXPECT_EQ(c.flags, control.flags) << c.text;
    EXPECT_EQ(c.foreground, control.foreground) << c.text;
    EXPECT_EQ(c.background, control.background) << c.text;
  }
}

TEST(RunField, InvalidControlStringShowsTheReportAndEndsTheRun) {
  struct Case {
    std::string control;
    int faultLine;
    std::string row1, row2;
  };
  // The dots set no flag or colour and just lengthen one piece of the report. The text up to
  // "ATTRIBUTE=" fills 52 columns, and "01Abg" with 30 dots needs 35 more, which makes 87, so that
  // piece moves whole to row 2.
  const std::string kTail(30, '.');
  const Case cases[] = {
      // The length pair "2g" reads as 2 while "g" spoils the colour: exactly one full row.
      {"24702g04NwMD", 0,
       "KEYFORM ERROR: ROW= 24 COLUMN= 70 LENGTH= 2 ATTRIBUTE=04NwMD  EDIT= 4   LINE= 0 ", ""},
      // The length as read, before "F" replaces it.
      {"24700501FbgD", 3,
       "KEYFORM ERROR: ROW= 24 COLUMN= 70 LENGTH= 5 ATTRIBUTE=01FbgD  EDIT= 1   LINE= 3 ", ""},
      {"-1010101A", 0, "KEYFORM ERROR: ROW=-1 COLUMN= 1 LENGTH= 1 ATTRIBUTE=01A  EDIT= 1   LINE= 0 ", ""},
      // A piece that does not fit in the rest of the row starts on the next one.
      {"01010101Abg" + kTail, 0, "KEYFORM ERROR: ROW= 1 COLUMN= 1 LENGTH= 1 ATTRIBUTE=",
       "01Abg" + kTail + "  EDIT= 1   LINE= 0 "},
  };
  for (const Case& c : cases) {
    const std::string& control = c.control;
    auto program = MakeProgram({}, "x");
    program->field.faultLine = c.faultLine;
    // Row 3 lies below both report rows, so this text would survive if the report merely overwrote
    // the rows it needs.
    Locate(program->console, 3, 1);
    PrintText(program->console, "left over");
    // The thrown value is copied out here so that the checks can run after the catch block.
    ProgramEnd end;
    bool ended = false;
    try {
      // Calls RunField directly, since Finish would turn the expected ProgramEnd into a test
      // failure.
      RunField(*program, control);
    } catch (const ProgramEnd& thrown) {
      end = thrown;
      ended = true;
    }
    // Stops the test if nothing was thrown; the checks below would otherwise compare a default
    // ProgramEnd.
    ASSERT_TRUE(ended) << control;
    const Screen& screen = program->console.screen;
    EXPECT_EQ(1, end.status) << control;
    EXPECT_FALSE(end.inputEnded) << control;
    EXPECT_EQ(c.row1 + c.row2, end.report) << control;
    // The subtraction is unsigned, so an expected row must not be longer than 80 characters. The
    // first case is exactly 80 and gets no padding.
    auto padded = [](std::string row) { return row + std::string(80 - row.size(), ' '); };
    EXPECT_EQ(padded(c.row1), RowText(screen, 1)) << control;
    EXPECT_EQ(padded(c.row2), RowText(screen, 2)) << control;
    EXPECT_EQ(std::string(80, ' '), RowText(screen, 3)) << "the screen is cleared first";
    EXPECT_EQ(1, program->console.cursorColumn) << "the line is ended";
    // The script's single key "x" must still be unread, which shows that the report does not wait
    // for a key.
    EXPECT_EQ(1u, program->console.terminal.headless.script.size()) << "nothing further is asked";
  }
}

TEST(RunField, TypingAndEditingKeys) {
  struct Case {
    const char* name;
    const char* control;
    const char* defaultText;
    // Plain characters are typed as they stand and names in angle brackets are special keys or
    // script steps. A star with a number repeats a step, so <idle*4> is four polls without a key.
    std::string keys;
    std::string text;
    int bells;
    int lastKey;
  };
  // A default text starts with the cursor on its first cell, and typing replaces rather than
  // inserts. With "ABC", Backspace on the first cell leaves "BC" and X then replaces B, giving
  // "XC". With "ABCD", End rests after D, Ctrl-Left goes back two cells to C, and X gives "ABXD".
  // Each refused key adds one bell, so the bell count shows how many keys were turned away.
  const Case cases[] = {
      {"a third digit is refused; Left then 5", "10100201N", "", "123<left>5<enter>", "15", 1, kEnterCode},
      {"Backspace on the first cell deletes it", "10100501A", "ABC", "<bs>X<enter>", "XC", 0, kEnterCode},
      {"Backspace moves left, then deletes", "10100501A", "ABC", "<end><bs><enter>", "AB", 0, kEnterCode},
      {"Backspace and Del on an empty text are silent", "10100501A", "", "<bs><del><enter>", "", 0, kEnterCode},
      {"Ins puts one blank at the cursor", "10100501A", "AB", "<ins><enter>", " AB", 0, kEnterCode},
      {"the cursor stays on the inserted blank", "10100501A", "AB", "<ins>X<enter>", "XAB", 0, kEnterCode},
      {"Ins on a full text beeps", "10100201A", "AB", "<ins><enter>", "AB", 1, kEnterCode},
      {"Del takes the character under the cursor", "10100501A", "ABC", "<right><del><enter>", "AC", 0, kEnterCode},
      {"typing replaces the character under the cursor", "10100501A", "ABC", "<right>X<enter>", "AXC", 0, kEnterCode},
      {"Right stops after the last character", "10100501A", "AB", "<end><right><right>X<enter>", "ABX", 0, kEnterCode},
      {"Left stops on the first cell", "10100501A", "AB", "<left>X<enter>", "XB", 0, kEnterCode},
      {"Ctrl-Right moves two cells", "10100501A", "ABC", "<c-right>X<enter>", "ABX", 0, kEnterCode},
      {"Ctrl-Right stops after the last character", "10100501A", "A", "<c-right>X<enter>", "AX", 0, kEnterCode},
      {"Ctrl-Left moves two cells", "10100501A", "ABCD", "<end><c-left>X<enter>", "ABXD", 0, kEnterCode},
      {"Home and End", "10100501A", "ABC", "<end>D<home>X<enter>", "XBCD", 0, kEnterCode},
      {"a full field refuses one more character", "10100201A", "", "ABC<enter>", "AB", 1, kEnterCode},
      {"ESC is ignored with D", "10100501AD", "", "AB<esc><enter>", "AB", 0, kEnterCode},
      {"ESC ends the field with what was typed", "10100501A", "", "AB<esc>", "AB", 0, kEscapeCode},
      {"Shift and Ctrl function keys are silent, Alt-F1 beeps", "10100501A", "",
       "<s-f3><c-f3>A<a-f1><enter>", "A", 1, kEnterCode},
      {"both ends of the Shift range are silent", "10100501A", "", "<s-f1><s-f10>A<enter>", "A", 0, kEnterCode},
      {"both ends of the Ctrl range are silent", "10100501A", "", "<c-f1><c-f10>A<enter>", "A", 0, kEnterCode},
      {"Del just below the Shift range and Alt-F1 just above the Ctrl range are not ignored",
       "10100501A", "AB", "<del><a-f1><enter>", "B", 1, kEnterCode},
      {"other extended keys beep", "10100501A", "", "<up><unknown>A<enter>", "A", 2, kEnterCode},
      {"characters outside set 1 beep", "10100501A", "", "A~\"_|\\^`B<enter>", "AB", 7, kEnterCode},
      {"character set 6 refuses 5 and 7", "10100506S", "", "51723<enter>", "123", 2, kEnterCode},
      {"an empty character set accepts nothing", "10100508S", "", "1A<enter>", "", 2, kEnterCode},
      {"no type letter: nothing is accepted", "10100501w", "", "A1<enter>", "", 2, kEnterCode},
      {"letters add up: S takes set 5, K the list's characters", "10100505KS", "", "A29<esc>", "A2", 1, kEscapeCode},
      {"a choice list's characters, dots included", "10100301K", "", "YX.N<esc>", "Y.N", 1, kEscapeCode},
      {"a character with ENTER's, ESC's or Backspace's number is a character: refused here",
       "10100501A", "", "A♪←◘B<enter>", "AB", 3, kEnterCode},
      {"a paste's rest from its first line end is dropped; the field stays open", "10100501A", "",
       "AB<paste-rest><enter><paste-rest>C<paste-rest><enter>D<enter>", "ABD", 0, kEnterCode},
      {"a default text longer than the field is ignored", "10100201A", "ABC", "<enter>", "", 0, kEnterCode},
      {"a field of 80 cells takes 80 characters", "10018001A", "", std::string(80, 'x') + "y<enter>",
       std::string(80, 'x'), 1, kEnterCode},
  };
  for (const Case& c : cases) {
    auto program = MakeProgram({}, c.keys);
    const FieldResult& result = Finish(*program, c.control, c.defaultText);
    EXPECT_EQ(c.text, result.text) << c.name;
    EXPECT_EQ(c.text.empty(), result.isEmpty) << c.name;
    EXPECT_EQ(c.lastKey, result.lastKey) << c.name;
    EXPECT_EQ(c.bells, program->console.terminal.headless.bells) << c.name;
    // An empty script proves that the field stayed open up to its last key. A field that ended
    // early could still hold the right text, but would leave keys behind.
    EXPECT_TRUE(program->console.terminal.headless.script.empty()) << c.name;
  }
}

TEST(RunField, FunctionKeysTypeTheirText) {
  auto program = MakeProgram({}, "<f1><f2><enter>");
  // F1 stands for two typed characters here, so one key press fills two cells, and both pass the
  // same character check as typed ones.
  SetFunctionKey(program->console, 1, "XY");
  const FieldResult& result = Finish(*program, "10100501A");
  EXPECT_EQ("XY", result.text);
  EXPECT_EQ(1, program->console.terminal.headless.bells) << "F2 has no text: an extended key, refused";
}

TEST(RunField, BlinkCycle) {
  struct Case {
    const char* name;
    const char* control;
    const char* defaultText;
    const char* typed;
    int cursorColumn;
    int offCode;  // what the cursor cell shows outside passes 4 to 6
  };
  const Case cases[] = {
      {"empty field", "10100501A", "", "", 10, '-'},
      {"after the last character", "10100501A", "", "A", 11, 255},
      {"over a character", "10100501A", "AB", "", 10, 'A'},
      {"with I, over a character", "10100501AI", "AB", "", 10, '-'},
      {"full field: the cell just outside", "10100201A", "", "AB", 12, 255},
  };
  for (const Case& c : cases) {
    std::string keys = c.typed;
    // One idle poll is one key-less pass, which advances the blink counter by one. A snapshot
    // after each pass gives twenty screens, enough to see the ten-pass cycle repeat.
    for (int pass = 0; pass < 20; ++pass) keys += "<idle><snap>";
    keys += "<esc>";
    // A new program starts the blink counter at 0, and the pass numbers below rely on that.
    auto program = MakeProgram({}, keys);
    const FieldResult& result = Finish(*program, c.control, c.defaultText);
    const auto& snapshots = program->console.terminal.headless.snapshots;
    ASSERT_EQ(20u, snapshots.size()) << c.name;
    for (int pass = 1; pass <= 20; ++pass) {
      // Maps pass 1 to 20 onto a place from 1 to 10 in the cycle. Pass 10 stays 10, pass 11
      // becomes 1 and pass 14 becomes 4, so the cursor glyph, code 8, is expected in passes 4 to 6
      // and 14 to 16.
      int inCycle = (pass - 1) % 10 + 1;  // two cycles of ten passes
      int expect = inCycle >= 4 && inCycle <= 6 ? 8 : c.offCode;
      EXPECT_EQ(expect, CodeAt(snapshots[pass - 1], 10, c.cursorColumn)) << c.name << ", pass " << pass;
    }
    // In each case either the default text or the typed text is empty, so joining them gives the
    // field's content. Typing over a default would replace characters, and the joined text would
    // no longer be right.
    EXPECT_EQ(std::string(c.defaultText) + c.typed, result.text) << c.name << ": the blink writes the screen only";
  }
}

TEST(RunField, DrawingAndEndOfField) {
  // The empty field is drawn as "-"; at the end the dashes become blanks and the cell after
  // the field gets code 0, wiping a blinking cursor there.
  auto program = MakeProgram({}, "<snap>AB<idle*4><snap><enter>");
  const FieldResult& result = Finish(*program, "10100201AwR");
  const auto& snapshots = program->console.terminal.headless.snapshots;
  const Screen& screen = program->console.screen;
  ASSERT_EQ(2u, snapshots.size());
  EXPECT_EQ("-- ", Cells(snapshots[0], 10, 10, 3));
  EXPECT_EQ(MakeAttribute(7, 7), CellAt(snapshots[0], 10, 10).attribute);
  // The four idle polls before this snapshot reach the first pass that shows the cursor. The
  // two-cell field starting at column 10 is full, so the cursor stands just outside it in column
  // 12.
  EXPECT_EQ(8, CodeAt(snapshots[1], 10, 12));
  EXPECT_EQ("AB", Cells(screen, 10, 10, 2));
  EXPECT_EQ(0, CodeAt(screen, 10, 12));
  EXPECT_EQ("AB", result.text);
  // An input field leaves its colours set on the console, whereas a message puts the previous ones
  // back. The erase after a message depends on this.
  EXPECT_EQ(7, program->console.foreground) << "the field's colours stay in force";
  EXPECT_EQ(7, program->console.background);

  // The screen, snapshots and result references above belong to the previous program, so from here
  // on the checks go through program again.
  program = MakeProgram({}, "A<enter>");
  Finish(*program, "10100501A");
  EXPECT_EQ("A    ", Cells(program->console.screen, 10, 10, 5));
  EXPECT_EQ(0, CodeAt(program->console.screen, 10, 15));

  // A field ending in column 80 has no cell after it on its row: the next row is left alone.
  program = MakeProgram({}, "AB<enter>");
  Locate(program->console, 11, 1);
  // Row 11, column 1 is where a write past column 80 would land if it wrapped. The field covers
  // columns 79 and 80, so clearing the cell after it must not reach this Z.
  PrintText(program->console, "Z");
  Finish(*program, "10790201A");
  EXPECT_EQ("AB", Cells(program->console.screen, 10, 79, 2));
  EXPECT_EQ("Z", Cells(program->console.screen, 11, 1, 1));
}

TEST(RunField, Masks) {
  struct Case {
    const char* name;
    const char* control;
    const char* keys;
    const char* text;
    int bells;
    int lastKey;
    // A null pointer marks a case without a snapshot. The 15 cells cover the 14 characters of mask
    // 1 and the one cell after them.
    const char* firstSnapshot;  // cells 10 to 24 of row 10 at the first <snap>, if any
  };
  // Literals push the cursor forward whenever it lands on one. After "555" it stands on cell 7;
  // Left reaches the blank in cell 6 and is pushed back to 7, so the 1 goes there and the text
  // becomes "(555) 1". Home lands on the bracket in cell 1 and moves on to cell 2, so 9 replaces
  // the first 5. The first literal is in place before any key, which is why ESC at once gives "("
  // and not an empty text.
  const Case cases[] = {
      {"literals go in by themselves", "10100501F", "555<snap>1234567<enter>", "(555) 123-4567", 0, kEnterCode,
       "(555) -------- "},
      {"the length is the mask's whatever the pair says", "10107701F", "<snap><esc>", "(", 0, kEscapeCode,
       "(------------- "},
      {"a letter at # is refused", "10100501F", "a5<esc>", "(5", 1, kEscapeCode, nullptr},
      {"unless another letter takes it", "10100501FA", "a5<esc>", "(a5", 0, kEscapeCode, nullptr},
      {"Home re-enters ( and leaves the cursor on the second cell", "10100501F", "555<home>9<esc>",
       "(955) ", 0, kEscapeCode, nullptr},
      {"Left never rests on a literal", "10100501F", "555<left><left>1<esc>", "(555) 1", 0, kEscapeCode, nullptr},
      {"ENTER needs the whole mask and starts over", "10100501F", "555<enter><snap><esc>", "(", 0, kEscapeCode,
       "(------------- "},
      {"an empty text is refused even without M", "10100502F", "<enter><esc>", "", 0, kEscapeCode, nullptr},
      {"% takes set 1, # takes set 2", "10100503F", "123x5!999<enter>", "SA123-x5!-999", 0, kEnterCode, nullptr},
      {"% refuses what set 1 lacks", "10100503F", "123~<esc>", "SA123-", 1, kEscapeCode, nullptr},
      {"an empty mask makes the length 0", "10100520FA", "x<enter>", "", 1, kEnterCode, nullptr},
  };
  for (const Case& c : cases) {
    auto program = MakeProgram({}, c.keys);
    const FieldResult& result = Finish(*program, c.control);
    EXPECT_EQ(c.text, result.text) << c.name;
    EXPECT_EQ(c.lastKey, result.lastKey) << c.name;
    EXPECT_EQ(c.bells, program->console.terminal.headless.bells) << c.name;
    EXPECT_TRUE(program->console.terminal.headless.script.empty()) << c.name;
    if (c.firstSnapshot != nullptr) {
      // Stops before the index below would read an empty snapshot list.
      ASSERT_FALSE(program->console.terminal.headless.snapshots.empty()) << c.name;
      EXPECT_EQ(c.firstSnapshot, Cells(program->console.terminal.headless.snapshots[0], 10, 10, 15)) << c.name;
    }
  }
}

TEST(RunField, ChoiceLists) {
  struct Case {
    const char* control;
    const char* typed;
    bool taken;
    int choice;
  };
  // The text matches as if it had a dot on both sides and were looked up in the dotted list.
  // "1000" is therefore entry 1 and is not confused with the "10000" of entry 5, while "000" and
  // "ES" start inside an entry and fail. "YES.NO" matches across two entries and counts as the
  // first, but "YES." would need two dots in a row and is refused.
  const Case cases[] = {
      {"10100603K", "10000", true, 5},
      {"10100603K", "1000", true, 1},
      {"10100603K", "7000", true, 4},
      {"10100603K", "000", false, 0},
      {"10100603K", "100", false, 0},
      {"10100604K", "NO", true, 2},
      {"10100604K", "MAYBE", true, 3},
      {"10100604K", "YES.NO", true, 1},  // spans two entries: the first of them
      {"10100604K", ".", false, 0},       // "..." is not in the list
      {"10100604K", "ES", false, 0},
      {"10100604K", "YES.", false, 0},
      {"10100505KN", "1", true, 1},       // never read as a number, so range 5 does not apply
      {"10100508KA", "A", false, 0},      // an empty list refuses every text
      {"10100505K", "", true, 99},        // empty without M: ends, choice kept
      {"10100505KM", "", false, 0},
  };
  for (const Case& c : cases) {
    // A refused ENTER keeps the field open, so those cases get an ESC to end it. The last key then
    // tells whether the entry was taken.
    auto program = MakeProgram({}, std::string(c.typed) + "<enter>" + (c.taken ? "" : "<esc>"));
    // The value 99 is not an entry number of these lists, so finding it afterwards shows that the
    // field left the choice alone.
    program->field.result.choice = 99;
    const FieldResult& result = Finish(*program, c.control);
    std::string label = std::string(c.control) + " \"" + c.typed + "\"";
    EXPECT_EQ(c.taken ? kEnterCode : kEscapeCode, result.lastKey) << label;
    // A refused ENTER throws the typed text away and starts over, so the ESC that follows ends an
    // empty field.
    EXPECT_EQ(c.taken ? std::string(c.typed) : "", result.text) << label;
    EXPECT_EQ(c.taken ? c.choice : 99, result.choice) << label;
    EXPECT_EQ(0, result.doubleValue) << label;
    EXPECT_EQ(0, program->console.terminal.headless.bells) << label << ": a refused ENTER is silent";
  }
}

TEST(RunField, NumbersAndRanges) {
  struct Case {
    const char* control;
    const char* typed;
    bool taken;
    double doubleValue;
    float value;
    int intValue;
  };
  // The integer span is tested before rounding and both limits are outside it. 32766.6 is below
  // 32767, so it passes and rounds to 32767, while 32767 itself gives 0; likewise -32764.5 gives
  // -32765 but -32765 gives 0. Halves round away from zero, so 2.5 becomes 3 and -.5 becomes -1.
  // The float stays 0 from 1000000 upwards and from -1000000 downwards. The double has no such
  // limit, and being outside a span does not refuse the entry.
  const Case cases[] = {
      {"24700204NwM", "07", true, 7, 7, 7},
      {"24700204NwM", "1", true, 1, 1, 1},      // the limits are inside
      {"24700204NwM", "20", true, 20, 20, 20},
      {"24700204NwM", "21", false, 0, 0, 0},
      {"24700204NwM", "0", false, 0, 0, 0},
      {"24700204NwM", "", false, 0, 0, 0},
      {"24650505NwM", "64400", true, 64400, 64400, 0},  // not below 32767
      {"24650505NwM", "64401", false, 0, 0, 0},
      {"24650505NwM", "1", false, 0, 0, 0},
      {"10100701N", "-5", true, -5, -5, -5},      // range 1: any number
      {"10101212N", "99999", true, 99999, 99999, 0},  // ranges 8 to 30 are empty: any number
      {"10100801N", "32766.6", true, 32766.6, 32766.6f, 32767},
      {"10100801N", "32767", true, 32767, 32767, 0},
      {"10100801N", "-32765", true, -32765, -32765, 0},
      {"10100801N", "-32764.5", true, -32764.5, -32764.5f, -32765},
      {"10100801N", "2.5", true, 2.5, 2.5, 3},
      {"10100801N", "-.5", true, -0.5, -0.5, -1},
      {"10100801N", "1000000", true, 1000000, 0, 0},
      {"10100801N", "999999", true, 999999, 999999, 0},
      {"10100801N", "-1000000", true, -1000000, 0, 0},
      {"10101012NA", "1 2", true, 12, 12, 12},
      {"10100801N", "1.2.3", true, 1.2, 1.2f, 1},
      {"10100801N", "5-3", true, 5, 5, 5},
      {"10100801N", "--5", true, 0, 0, 0},
      {"10100801N", ".", true, 0, 0, 0},
      // With a letter that lets more in, exponents and radix prefixes are read too.
      {"10101012NA", "1E3", true, 1000, 1000, 1000},
      {"10101012NA", "1d2", true, 100, 100, 100},
      {"10101012NA", "&H1F", true, 31, 31, 31},
      {"10101012NA", "&O17", true, 15, 15, 15},
      {"10101012NA", "&17", true, 15, 15, 15},
      {"10101012NA", "&", true, 0, 0, 0},
      {"10101012NA", "1E3x", true, 1000, 1000, 1000},
  };
  for (const Case& c : cases) {
    auto program = MakeProgram({}, std::string(c.typed) + "<enter>" + (c.taken ? "" : "<esc>"));
    program->field.result.choice = 99;
    const FieldResult& result = Finish(*program, c.control);
    std::string label = std::string(c.control) + " \"" + c.typed + "\"";
    EXPECT_EQ(c.taken ? kEnterCode : kEscapeCode, result.lastKey) << label;
    EXPECT_EQ(c.taken ? std::string(c.typed) : "", result.text) << label << ": a refused ENTER loses the text";
    EXPECT_DOUBLE_EQ(c.doubleValue, result.doubleValue) << label;
    // The float comparison allows a few units in the last place, since values such as 32766.6 and
    // 1.2 have no exact binary form.
    EXPECT_FLOAT_EQ(c.value, result.value) << label;
    EXPECT_EQ(c.intValue, result.intValue) << label;
    EXPECT_EQ(99, result.choice) << label;
    EXPECT_EQ(0, program->console.terminal.headless.bells) << label;
  }
}

TEST(RunField, PackedResults) {
  // One script serves four fields in turn, each taking its keys up to its own ENTER.
  auto program = MakeProgram({}, "07<enter>64400<enter>1000000<enter>-1<enter>");
  FieldResult result = Finish(*program, "24700204NwMD");
  // The length is passed because the literal contains a zero byte. The low byte comes first, so 7
  // is 07 00.
  EXPECT_EQ(std::string("\x07\x00", 2), result.packedInt);
  // The last byte is the exponent plus 128, and the bytes before it hold the fraction, lowest byte
  // first. 7 is 0.875 times 2 to the 3rd, so the exponent byte is 83 hex. The fraction's leading
  // bit is implied and its place holds the sign, which turns E0 into 60.
  EXPECT_EQ(std::string("\x00\x00\x60\x83", 4), result.packedSingle);
  EXPECT_EQ(Zeros(6) + "\x60\x83", result.packedDouble);

  result = Finish(*program, "24650505NwM");
  EXPECT_EQ(Zeros(2), result.packedInt) << "64400 is outside the integer span";
  EXPECT_EQ(std::string("\x00\x90\x7B\x90", 4), result.packedSingle);

  result = Finish(*program, "10100801N");
  EXPECT_EQ(Zeros(2), result.packedInt);
  EXPECT_EQ(Zeros(4), result.packedSingle) << "1000000 is outside the single span";
  // 1000000 is F4240 hex, a 20-bit number, so the exponent byte is 128 + 20 = 94 hex. The top bits
  // F4 become 74 once the leading bit gives way to a positive sign.
  EXPECT_EQ(Zeros(5) + "\x24\x74\x94", result.packedDouble);

  result = Finish(*program, "10100801N");
  EXPECT_EQ("\xFF\xFF", result.packedInt);
  // -1 is a half times 2 to the 1st, hence 81 hex. The fraction has no bits besides the implied
  // one, so the 80 before it is just the minus sign.
  EXPECT_EQ(std::string("\x00\x00\x80\x81", 4), result.packedSingle);
}

TEST(RunField, RefusedEnterStartsOverWithTheDefaultText) {
  // Range 4 runs from 1 to 20, so 21 is refused. The snapshot sits between the two ENTER keys to
  // catch the redrawn field, and the second ENTER then accepts the restored "05" as 5.
  auto program = MakeProgram({}, "<home>21<enter><snap><enter>");
  const FieldResult& result = Finish(*program, "10100204NwM", "05");
  ASSERT_EQ(1u, program->console.terminal.headless.snapshots.size());
  EXPECT_EQ("05", Cells(program->console.terminal.headless.snapshots[0], 10, 10, 2));
  EXPECT_EQ("05", result.text);
  EXPECT_EQ(5, result.intValue);
  EXPECT_EQ(0, program->console.terminal.headless.bells);

  // The skeleton-number prompt: ESC is ignored, so only a good number gets out.
  program = MakeProgram({}, "0<esc>7<enter>");
  // The ignored ESC leaves the typed 0 in place, so the 7 joins it and the field reads "07".
  EXPECT_EQ(7, Finish(*program, "24700204NwMD").intValue);
  EXPECT_EQ(kEnterCode, program->field.result.lastKey);
}

TEST(RunField, EscAndEmptyEnterSkipTheChecks) {
  // The first two fields leave a number and a choice behind, so the later checks can tell a value
  // that was reset from one that was kept.
  auto program = MakeProgram({}, "07<enter>2<enter>AB<esc><enter>");
  Finish(*program, "24700204NwMD");
  Finish(*program, "24110105KwMD");
  ASSERT_EQ(2, program->field.result.choice);

  FieldResult result = Finish(*program, "10100501A");
  EXPECT_EQ("AB", result.text);
  EXPECT_FALSE(result.isEmpty);
  EXPECT_EQ(kEscapeCode, result.lastKey);
  EXPECT_EQ(0, result.doubleValue) << "a new field starts its numbers at 0";
  EXPECT_EQ(0, result.value);
  EXPECT_EQ(0, result.intValue);
  EXPECT_EQ(2, result.choice) << "ESC keeps the earlier choice";
  // The packed strings are written again even after ESC and hold a packed zero, not the blanks
  // they have before the first field.
  EXPECT_EQ(Zeros(2), result.packedInt);
  EXPECT_EQ(Zeros(4), result.packedSingle);
  EXPECT_EQ(Zeros(8), result.packedDouble);

  // An empty field without "M": ENTER ends it with nothing read.
  result = Finish(*program, "10100504N");
  EXPECT_TRUE(result.isEmpty);
  EXPECT_EQ(kEnterCode, result.lastKey);
  EXPECT_EQ(0, result.doubleValue);
  EXPECT_EQ(0, result.intValue);
  EXPECT_EQ(2, result.choice);
}

TEST(RunField, ResultBeforeTheFirstCallHoldsBlanks) {
  // Built directly and without running a field, so the checks see the initial values. Packed
  // blanks differ from the zero bytes that a field without a number leaves.
  Program program;
  EXPECT_TRUE(program.field.result.isEmpty);
  EXPECT_EQ(0, program.field.result.lastKey);
  EXPECT_EQ("  ", program.field.result.packedInt);
  EXPECT_EQ("    ", program.field.result.packedSingle);
  EXPECT_EQ("        ", program.field.result.packedDouble);
}

TEST(RunField, AnswerSlots) {
  // The script follows the calls below in order. A lone ENTER accepts whatever the field starts
  // with, so the result shows which text was offered: the slot, the default or nothing.
  auto program = MakeProgram({}, "AB<enter><enter>X<esc><enter><enter>Q<enter><enter>");
  FieldState& field = program->field;
  Finish(*program, "10100501A", "", 5);
  EXPECT_EQ("AB", field.answers[5]);
  EXPECT_EQ("AB", Finish(*program, "10100501A", "", 5).text) << "an empty default comes from the slot";
  Finish(*program, "10100501A", "", 6);
  EXPECT_EQ("X", field.answers[6]) << "stored after ESC too";
  EXPECT_EQ("ZZ", Finish(*program, "10100501A", "ZZ", 5).text) << "a default text beats the slot";
  EXPECT_EQ("ZZ", field.answers[5]);
  EXPECT_EQ("", Finish(*program, "10100501A", "", 0).text) << "slot 0 stores and gives nothing";
  // A copy of the whole array, so a write to a wrong slot would show as well. The array has 80
  // elements, which makes 79 the last valid index.
  auto before = field.answers;
  EXPECT_EQ("Q", Finish(*program, "10100501A", "", 80).text);
  EXPECT_EQ(before, field.answers) << "slot 80 is outside the store";
  field.answers[7] = "TOO LONG";
  EXPECT_EQ("", Finish(*program, "10100201A", "", 7).text) << "a stored text longer than the field";

  // A message call looks at neither the default text nor the store.
  Finish(*program, "24010103Ow", "ZZ", 5);
  EXPECT_EQ("ZZ", field.answers[5]);
  // The text is still the empty one from the slot 7 field; taking the message call's default would
  // have made it "ZZ".
  EXPECT_EQ("", field.result.text);
}

TEST(Messages, PlacementColoursAndPause) {
  struct Case {
    const char* control;
    const char* keys;
    int row, column, message;
    int foreground;  // the message's own colour
    // The pause is 50 milliseconds for each unit of the length, so 40 gives 2000 and 01 gives 50.
    // With F the length is that of mask 3, 13 characters, which gives 650.
    long pauseMilliseconds;
  };
  // From column 60 there are 21 cells left on the row, too few for 62 characters, so that message
  // is expected on row 24 from column 1.
  const Case cases[] = {
      {"23600108Ow", "", 24, 1, 8, 7, 50},  // 62 characters do not fit after column 60
      {"23010115Ow", "", 23, 1, 15, 7, 50},
      {"24054020Ow", "", 24, 5, 20, 7, 2000},
      {"24050101OwBP", "x", 24, 5, 1, 23, 50},
      {"24010101OwH", "", 24, 1, 1, 15, 50},
      {"24010103OwF", "", 24, 1, 3, 7, 650},  // "F": the pause follows mask 3's length
  };
  for (const Case& c : cases) {
    auto program = MakeProgram({}, c.keys);
    const std::string& message = program->field.tables.messages[c.message];
    Finish(*program, c.control);
    const Screen& screen = program->console.screen;
    EXPECT_EQ(message, Cells(screen, c.row, c.column, static_cast<int>(message.size()))) << c.control;
    EXPECT_EQ(MakeAttribute(c.foreground, 0), CellAt(screen, c.row, c.column).attribute) << c.control;
    EXPECT_EQ(c.pauseMilliseconds, program->console.terminal.headless.pausedMilliseconds) << c.control;
    // A new program starts with colours 0 on 0, so finding 0 here means that the message's own
    // colours were undone.
    EXPECT_EQ(0, program->console.foreground) << c.control << ": the previous colours are back";
    EXPECT_EQ(0, program->console.background) << c.control;
    EXPECT_EQ(0, program->field.fieldForeground) << c.control;
  }

  auto program = MakeProgram({}, "");
  Finish(*program, "23600108Ow");
  EXPECT_EQ(std::string(80, ' '), RowText(program->console.screen, 23)) << "nothing stays on row 23";
  EXPECT_EQ(60, program->console.cursorColumn) << "the cursor goes back where the message was asked for";
}

TEST(Messages, WaitForAnyKey) {
  struct Case {
    const char* keys;
    int idlePolls;
  };
  const Case cases[] = {{"<enter>", 0}, {"x", 0}, {"<up>", 0}, {"<idle*3><up>", 3}, {"<f1>", 0}};
  for (const Case& c : cases) {
    auto program = MakeProgram({}, c.keys);
    SetFunctionKey(program->console, 1, "AB");
    Finish(*program, "24050101OwBP");
    EXPECT_TRUE(program->console.terminal.headless.script.empty()) << c.keys;
    EXPECT_EQ(c.idlePolls, program->console.terminal.headless.idlePolls) << c.keys;
    // F1 stands for two characters here. Dropping just the first would leave "B" waiting, and the
    // next field would read it as typed input.
    EXPECT_EQ("", program->console.pendingKeyText) << c.keys << ": the whole key is used up";
  }

  // The message is on the screen while the wait goes on.
  auto program = MakeProgram({}, "<idle><snap><up>");
  Finish(*program, "24050101OwBP");
  ASSERT_EQ(1u, program->console.terminal.headless.snapshots.size());
  EXPECT_EQ("Please press the ENTER key", Cells(program->console.terminal.headless.snapshots[0], 24, 5, 26));

  // Without "P" no key is read: a waiting key stays for whoever reads next.
  program = MakeProgram({}, "x");
  Finish(*program, "23010115Ow");
  // The key is still in the script, so it was neither read nor thrown away during the pause.
  EXPECT_EQ(1u, program->console.terminal.headless.script.size());
}

TEST(Messages, EraseInThePreviousFieldsColours) {
  struct Case {
    const char* previousField;  // run before the message, or null for a fresh start
    int foreground, background;
  };
  const Case cases[] = {{nullptr, 0, 0}, {"10100501AwR", 7, 7}};
  for (const Case& c : cases) {
    auto program = MakeProgram({}, "<enter>");
    if (c.previousField != nullptr) Finish(*program, c.previousField);
    Finish(*program, "24054020OwE");
    const Screen& screen = program->console.screen;
    // The blanks take the colours in force before the message, not the message's own 7 on 0: 0 on
    // 0 in a new program, 7 on 7 after the field with w and R.
    uint8_t blank = MakeAttribute(c.foreground, c.background);
    for (int column = 5; column <= 51; ++column) {
      ASSERT_EQ(' ', CodeAt(screen, 24, column)) << column;
      ASSERT_EQ(blank, CellAt(screen, 24, column).attribute) << column;
    }
    // A default Cell means that the position was never written, so these two checks fix both ends
    // of the erase at columns 5 and 51.
    EXPECT_EQ(Cell{}, CellAt(screen, 24, 52)) << "the erase covers the message only";
    EXPECT_EQ(Cell{}, CellAt(screen, 24, 4));
    EXPECT_EQ(c.foreground, program->console.foreground);
    EXPECT_EQ(c.background, program->console.background);
    EXPECT_EQ(2000, program->console.terminal.headless.pausedMilliseconds);
  }

  // The erase follows the message to the next row when it did not fit.
  auto program = MakeProgram({}, "");
  Finish(*program, "23600108OwE");
  EXPECT_EQ(std::string(80, ' '), RowText(program->console.screen, 24));
  EXPECT_EQ(MakeAttribute(0, 0), CellAt(program->console.screen, 24, 1).attribute);
}

TEST(Messages, EmptyMessageStillPausesAndWaits) {
  auto program = MakeProgram({}, "x");
  Locate(program->console, 24, 1);
  // An empty message must neither print nor erase, so this text has to survive although the
  // control string carries E.
  PrintText(program->console, "untouched");
  Finish(*program, "24010125OwPE");
  EXPECT_EQ("untouched ", Cells(program->console.screen, 24, 1, 10));
  EXPECT_EQ(50, program->console.terminal.headless.pausedMilliseconds);
  EXPECT_TRUE(program->console.terminal.headless.script.empty());
}

TEST(Messages, OutputOnlyCallsLeaveTheResultAlone) {
  auto program = MakeProgram({}, "2<enter>07<enter>x");
  Finish(*program, "24110105KwMD");
  // Copied on purpose, because a reference would change along with the state and each comparison
  // below would compare the result with itself.
  const FieldResult before = Finish(*program, "24700204NwMD");
  // These make sure that the starting values are not zero, so a message call that reset them would
  // be noticed.
  ASSERT_EQ(2, before.choice);
  ASSERT_EQ(7, before.intValue);
  for (const char* control : {"24054020OwE", "23600108Ow", "24050101OwBP", "24010121Ow"}) {
    // The default text and the slot are passed to show that a message ignores them. "99" would
    // appear in the text or in slot 3 if the call were treated as an input field.
    const FieldResult& after = Finish(*program, control, "99", 3);
    EXPECT_EQ(before.text, after.text) << control;
    EXPECT_EQ(before.isEmpty, after.isEmpty) << control;
    EXPECT_EQ(before.lastKey, after.lastKey) << control;
    EXPECT_EQ(before.value, after.value) << control;
    EXPECT_EQ(before.intValue, after.intValue) << control;
    EXPECT_EQ(before.doubleValue, after.doubleValue) << control;
    EXPECT_EQ(before.choice, after.choice) << control;
    EXPECT_EQ(before.packedInt, after.packedInt) << control;
    EXPECT_EQ(before.packedSingle, after.packedSingle) << control;
    EXPECT_EQ(before.packedDouble, after.packedDouble) << control;
  }
  EXPECT_EQ("", program->field.answers[3]);
}

}  // namespace
}  // namespace keyform
