/*
 * Runs the screen-painting part of a BASIC program and keeps the text screen it leaves as a
 * skeleton. LoadLines sorts the text into numbered lines; RunLine splits one into statements, and
 * RunStatement hands each to its function, which reads its values through ReadExpression. What is
 * printed goes through ScreenWrite, ConsoleWrite and WriteGlyph to PutCell, while POKE writes the
 * cells directly. The screen, cursor, pen and segment are shared in one Machine. A statement that
 * cannot be followed goes through Fail, which sets the cause that ends the run.
 */
#include "convert/basic_import.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace keyform {
namespace {

constexpr int kRows = kSkeletonRows;
constexpr int kColumns = kRecordLength;
constexpr size_t kLongestLine = 255;  // what BASIC reads of one line
constexpr size_t kLongestString = 255;
constexpr long kLastLineNumber = 65529;
constexpr long kTextSegment = 0xB800;
// No value given to DEF SEG can equal it, since ReadUnsigned yields 0 to 65535.
constexpr long kDataSegment = -1;                       // DEF SEG without a value: BASIC's own data
constexpr long kSkeletonBytes = 2L * kRows * kColumns;  // POKE offsets of rows 1 to 24
constexpr long kTextPageBytes = 4096;  // the first text page, row 25 and its spare bytes too
constexpr int kZoneWidth = 14;
constexpr int kTabStop = 8;
constexpr int kFirstByteTokenised = 0xFF;
constexpr int kFirstByteProtected = 0xFE;

// ---------------------------------------------------------------------------------------------
// The program as BASIC loads it: numbered lines in order, a later line of a number replacing an
// earlier one and a number alone deleting it.

using Lines = std::map<long, std::string>;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Ordinal(size_t n) {
  std::string suffix = "th";
  if (n % 100 < 11 || n % 100 > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

// One line of the file (without its end) into `lines`; `index` counts the file's lines from 1.
std::optional<std::string> StoreLine(std::string_view line, size_t index, Lines& lines) {
  std::string where = "the " + Ordinal(index) + " line of the file";
  if (line.size() > kLongestLine) {
    return where + " is longer than the " + std::to_string(kLongestLine) +
           " characters BASIC reads";
  }
  // BASIC ignores what follows a byte 0 on a line.
  line = line.substr(0, std::min(line.find('\0'), line.size()));
  size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  // A blank line is skipped, but `index` has counted it, so that later causes still name the right
  // line of the file.
  if (at == line.size()) return std::nullopt;
  long number = 0;
  int digits = 0;
  // The limit of six digits keeps `number` at 999999 or less, however long the run of digits is,
  // and still lets it pass 65529 and be refused.
  while (at < line.size() && IsDigit(line[at]) && digits < 6) {
    number = number * 10 + (line[at++] - '0');
    ++digits;
  }
  if (digits == 0) return where + " has no line number (BASIC loads no direct statement)";
  if (number > kLastLineNumber) {
    return where + " has the line number " + std::string(line.substr(at - digits, digits)) +
           " (BASIC's are 0 to 65529)";
  }
  // One blank behind the number is its separator; further ones stay as part of the text.
  if (at < line.size() && line[at] == ' ' && number != 0) ++at;
  std::string_view text = line.substr(at);
  if (std::all_of(text.begin(), text.end(), IsBlank)) {
    if (lines.erase(number) == 0) {
      return "line " + std::to_string(number) + " (" + where +
             ") is a number alone, which deletes a line, and there is none";
    }
    return std::nullopt;
  }
  lines[number] = std::string(text);
  return std::nullopt;
}

std::optional<std::string> LoadLines(std::string_view file, Lines& lines) {
  // The first byte tells a binary program apart before the text is cut into lines. The cast is
  // needed because `char` may be signed and would then never equal 255.
  if (!file.empty() && static_cast<uint8_t>(file[0]) == kFirstByteTokenised) {
    return "it is a tokenised BASIC program (its first byte is 255); in BASIC, LOAD it and "
           "SAVE \"FILE\",A to write it as text";
  }
  if (!file.empty() && static_cast<uint8_t>(file[0]) == kFirstByteProtected) {
    return "it is a protected BASIC program (its first byte is 254), which BASIC never lists";
  }
  file = file.substr(0, std::min(file.find('\x1a'), file.size()));
  size_t index = 0;
  for (size_t at = 0; at < file.size();) {
    size_t end = std::min(file.find_first_of("\r\n", at), file.size());
    if (auto cause = StoreLine(file.substr(at, end - at), ++index, lines)) return cause;
    at = end + 1;
    // CR, LF and CR LF each end one line. In `10 CLS`, CR, LF, `20 END` the first end is at 6,
    // which sets `at` to 7, and the LF there moves it to 8. Without this step an empty line would
    // be counted, and the ordinals in the causes would be too high.
    if (end + 1 < file.size() && file[end] == '\r' && file[end + 1] == '\n') ++at;
  }
  if (lines.empty()) return "it holds no numbered BASIC line";
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The text screen as PC-BASIC keeps it: the cursor may stand past column 80 (overflow) until
// the next character moves it on, and each row remembers whether text wrapped out of it.

struct Machine {
  BasicScreen screen;
  // Indexed by the row itself, so entry 0 is not a row. A true entry makes a glyph in column 80 of
  // that row move the cursor on at once.
  std::array<bool, kRows + 2> wraps{};  // [row], rows from 1
  int row = 1;
  int column = 1;
  // Set when column 80 has been written: `column` stays 80, and the next glyph goes to the
  // following row.
  bool overflow = false;
  // The pen, as a PC attribute: bits 0 to 3 are the foreground, 4 to 6 the background and bit 7
  // blinking, so 0x07 is 7 on 0.
  uint8_t attribute = 0x07;
  int border = 0;
  long segment = kDataSegment;
  long line = 0;  // the line being run, for causes
  std::string cause;
};

size_t CellIndex(int row, int column) {
  return static_cast<size_t>(row - 1) * kColumns + static_cast<size_t>(column - 1);
}

void PutCell(Machine& m, int row, int column, Cell cell) {
  // `painted` records that the program touched the cell, whatever it wrote there; ReadBasicProgram
  // looks for other colours among such cells alone.
  m.screen.cells[CellIndex(row, column)] = cell;
  m.screen.painted[CellIndex(row, column)] = true;
}

void ScrollUp(Machine& m) {
  std::copy(m.screen.cells.begin() + kColumns, m.screen.cells.end(), m.screen.cells.begin());
  std::copy(m.screen.painted.begin() + kColumns, m.screen.painted.end(), m.screen.painted.begin());
  for (int row = 1; row < kRows; ++row) m.wraps[row] = m.wraps[row + 1];
  m.wraps[kRows] = false;
  for (int column = 1; column <= kColumns; ++column) {
    // The new bottom row takes the pen's whole attribute, unlike ClearRows, which resets the
    // foreground, and it counts as painted.
    PutCell(m, kRows, column, Cell{' ', m.attribute});
  }
  ++m.screen.scrolls;
  if (m.row > 1) --m.row;
}

// Brings a cursor that has left the screen back: past the right edge to the next row, before
// the left edge to the row above, below row 24 by a scroll when that may happen.
void KeepOnScreen(Machine& m, bool mayScroll) {
  // The column comes before the row, because bringing it back may push the row past 24. At row 24,
  // column 81, with scrolling allowed, the cursor becomes row 25, column 1; the second half then
  // scrolls and leaves it on row 24. Without scrolling it stops at column 80.
  if (m.column > kColumns) {
    if (m.row < kRows || mayScroll) {
      m.column -= kColumns;
      ++m.row;
    } else {
      m.column = kColumns;
    }
  } else if (m.column < 1) {
    if (m.row > 1) {
      m.column += kColumns;
      --m.row;
    } else {
      m.column = 1;
    }
  }
  if (m.row > kRows) {
    if (mayScroll) ScrollUp(m);
    m.row = kRows;
  } else if (m.row < 1) {
    m.row = 1;
  }
}

// A move keeps the overflow only to column 80, as PC-BASIC's cursor does.
void MoveTo(Machine& m, int row, int column, bool mayScroll) {
  // After a row was filled, LOCATE 7,80 keeps the overflow, so the next glyph lands in row 8,
  // column 1; LOCATE 7,79 clears it, and the glyph stays in row 7.
  if (column < kColumns) m.overflow = false;
  m.row = row;
  m.column = column;
  KeepOnScreen(m, mayScroll);
}

void WriteGlyph(Machine& m, uint8_t code) {
  // A glyph in column 80 leaves the cursor waiting there. Of 81 glyphs printed from row 1, column
  // 1, the 80th sets `overflow`; the 81st raises the column to 81, marks row 1 as wrapped and
  // lands in row 2, column 1.
  if (m.overflow) {
    ++m.column;
    m.overflow = false;
  }
  if (m.column > kColumns) {
    m.wraps[m.row] = true;
    ++m.row;
    m.column = 1;
  }
  // The pending wrap may have led to row 25, so the scroll has to come before the cell is written,
  // or CellIndex would point past the screen.
  KeepOnScreen(m, true);
  PutCell(m, m.row, m.column, Cell{code, m.attribute});
  if (m.column < kColumns) {
    ++m.column;
  } else if (m.wraps[m.row]) {
    ++m.row;
    m.column = 1;
  } else {
    m.overflow = true;
  }
  KeepOnScreen(m, true);
}

// CLS and CHR$(12): rows 1 to 24 blank in the background with foreground 7, the cursor home.
void ClearRows(Machine& m) {
  // The mask keeps the background and drops the blinking: a pen of 0x1E clears to 0x17. The pen
  // itself stays 0x1E for the text that follows.
  uint8_t cleared = static_cast<uint8_t>((m.attribute & 0x70) | 0x07);
  for (int row = 1; row <= kRows; ++row) {
    m.wraps[row] = false;
    for (int column = 1; column <= kColumns; ++column) PutCell(m, row, column, Cell{' ', cleared});
  }
  MoveTo(m, 1, 1, true);
}

void NewLine(Machine& m) {
  m.wraps[m.row] = false;
  MoveTo(m, m.row + 1, 1, true);
}

// The console's write: control codes act, every other byte is a glyph.
void ConsoleWrite(Machine& m, std::string_view text) {
  if (text.empty()) return;
  // A new write forgets that its row wrapped before. Otherwise a glyph in column 80 would move the
  // cursor on at once instead of waiting with `overflow`.
  m.wraps[m.row] = false;
  for (char c : text) {
    auto code = static_cast<uint8_t>(c);
    switch (code) {
      case 7: break;  // the bell
      case 9:
        // The count is fixed before the first blank: column 6 gives 8 - 5 = 3 blanks and ends in
        // column 9, and a column at a stop gives 8. The blanks are written, so they erase what
        // they pass.
        for (int n = kTabStop - (m.column - 1) % kTabStop; n > 0; --n) WriteGlyph(m, ' ');
        break;
      case 10:
      case 13: NewLine(m); break;
      case 11: MoveTo(m, 1, 1, false); break;
      case 12: ClearRows(m); break;
      case 28: MoveTo(m, m.row, m.column + 1, false); break;
      case 29: MoveTo(m, m.row, m.column - 1, false); break;
      case 30: MoveTo(m, m.row - 1, m.column, false); break;
      case 31: MoveTo(m, m.row + 1, m.column, false); break;
      default: WriteGlyph(m, code);
    }
  }
}

void ScreenNewLine(Machine& m) { ConsoleWrite(m, "\r"); }

// PRINT's write of one item: a text that does not fit in the rest of the row starts on the
// next, where it is measured in the characters that take a column up to its first CR or LF
// (none when it holds one); CHR$(8) counts back one.
void ScreenWrite(Machine& m, std::string_view text, bool mayBreak) {
  if (text.empty()) return;
  int width = 0;
  bool holdsNewLine = false;
  for (char c : text) {
    auto code = static_cast<uint8_t>(c);
    if (code == '\r' || code == '\n') {
      holdsNewLine = true;
      break;
    }
    if (code == 8)
      --width;
    else if (code >= ' ')
      ++width;
  }
  // From column 75, six characters end in column 80 and stay; seven start on the next row. In
  // column 1 there is no break, as a new row would give no more room and leave an empty one
  // behind.
  if (mayBreak && m.column != 1 && m.column - 1 + width > kColumns && !holdsNewLine) {
    ScreenNewLine(m);
  }
  // The text is passed on in parts that end with their CR or LF, so that ConsoleWrite starts anew,
  // with the wrap mark cleared, on the row where each part begins.
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      ConsoleWrite(m, text.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  ConsoleWrite(m, text.substr(start));
}

void PrintComma(Machine& m) {
  // Column 1 gives zone 1 and 1 + 14 - 1 = 14 blanks, up to column 15. There are 80 / 14 = 5 whole
  // zones, 0 to 4, and the last begins in column 57; from there on a comma goes to the next row.
  int nextZone = (m.column - 1) / kZoneWidth + 1;
  if (nextZone >= kColumns / kZoneWidth) {
    ScreenNewLine(m);
  } else {
    ScreenWrite(m, std::string(1 + kZoneWidth * nextZone - m.column, ' '), false);
  }
}

void PrintSpc(Machine& m, long count) {
  ScreenWrite(m, std::string(std::max(0L, count) % kColumns, ' '), false);
}

void PrintTab(Machine& m, long column) {
  // TAB(85) is column 5, and 0 or less is column 1. A column already passed is reached on the next
  // row: from column 20, TAB(10) starts a row and writes 9 blanks.
  int to = static_cast<int>(std::max(0L, column - 1) % kColumns) + 1;
  if (to < m.column) {
    ScreenNewLine(m);
    ScreenWrite(m, std::string(to - 1, ' '), true);
  } else {
    ScreenWrite(m, std::string(to - m.column, ' '), false);
  }
}

// ---------------------------------------------------------------------------------------------
// Statements and expressions, read as BASIC's tokeniser reads them: a keyword is the longest run
// of letters that is one, unless more letters or digits follow (SPC( and TAB( always count).

constexpr std::string_view kKeywords[] = {
    "ABS",    "AND",     "ASC",      "ATN",     "AUTO",    "BEEP",   "BLOAD",  "BSAVE",
    "CALL",   "CDBL",    "CHAIN",    "CHDIR",   "CHR$",    "CINT",   "CIRCLE", "CLEAR",
    "CLOSE",  "CLS",     "COLOR",    "COM",     "COMMON",  "CONT",   "COS",    "CSNG",
    "CSRLIN", "CVD",     "CVI",      "CVS",     "DATA",    "DATE$",  "DEF",    "DEFDBL",
    "DEFINT", "DEFSNG",  "DEFSTR",   "DELETE",  "DIM",     "DRAW",   "EDIT",   "ELSE",
    "END",    "ENVIRON", "ENVIRON$", "EOF",     "EQV",     "ERASE",  "ERDEV",  "ERL",
    "ERR",    "ERROR",   "EXP",      "FIELD",   "FILES",   "FIX",    "FN",     "FOR",
    "FRE",    "GET",     "GOSUB",    "GOTO",    "HEX$",    "IF",     "IMP",    "INKEY$",
    "INP",    "INPUT",   "INPUT$",   "INSTR",   "INT",     "IOCTL",  "KEY",    "KILL",
    "LEFT$",  "LEN",     "LET",      "LINE",    "LIST",    "LLIST",  "LOAD",   "LOC",
    "LOCATE", "LOF",     "LOG",      "LPOS",    "LPRINT",  "LSET",   "MERGE",  "MID$",
    "MKDIR",  "MKD$",    "MKI$",     "MKS$",    "MOD",     "MOTOR",  "NAME",   "NEW",
    "NEXT",   "NOT",     "OCT$",     "OFF",     "ON",      "OPEN",   "OPTION", "OR",
    "OUT",    "PAINT",   "PALETTE",  "PCOPY",   "PEEK",    "PEN",    "PLAY",   "PMAP",
    "POINT",  "POKE",    "POS",      "PRESET",  "PRINT",   "PSET",   "PUT",    "RANDOMIZE",
    "READ",   "REM",     "RENUM",    "RESET",   "RESTORE", "RESUME", "RETURN", "RIGHT$",
    "RMDIR",  "RND",     "RSET",     "RUN",     "SAVE",    "SCREEN", "SEG",    "SGN",
    "SHELL",  "SIN",     "SOUND",    "SPACE$",  "SPC(",    "SQR",    "STEP",   "STICK",
    "STOP",   "STR$",    "STRIG",    "STRING$", "SWAP",    "SYSTEM", "TAB(",   "TAN",
    "THEN",   "TIME$",   "TIMER",    "TO",      "TROFF",   "TRON",   "USING",  "USR",
    "VAL",    "VARPTR",  "VARPTR$",  "VIEW",    "WAIT",    "WEND",   "WHILE",  "WIDTH",
    "WINDOW", "WRITE",   "XOR"};

// `word` has to be in upper case, which ReadWord sees to. The entries SPC( and TAB( contain their
// bracket, so RunPrint expects just the closing one.
bool IsKeyword(std::string_view word) {
  return std::find(std::begin(kKeywords), std::end(kKeywords), word) != std::end(kKeywords);
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameCharacter(char c) { return IsLetter(c) || IsDigit(c) || c == '.'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct Scanner {
  std::string_view text;
  size_t at = 0;
};

// Outside strings BASIC takes control codes and bytes from 128 up for blanks.
bool IsBlankByte(char c) {
  auto code = static_cast<uint8_t>(c);
  return code <= ' ' || code >= 128;
}

// Moves the cursor past the blanks for good, which callers that then step over the character rely
// on. 0 can stand for the end, because a byte 0 counts as a blank and is not returned itself.
char Peek(Scanner& s) {
  while (s.at < s.text.size() && IsBlankByte(s.text[s.at])) ++s.at;
  return s.at < s.text.size() ? s.text[s.at] : '\0';
}

bool AtStatementEnd(Scanner& s) {
  char c = Peek(s);
  return c == '\0' || c == ':' || c == '\'';
}

struct Word {
  std::string text;  // upper case
  bool keyword = false;
};

// The keyword or name at the cursor (which is at a letter), read past.
Word ReadWord(Scanner& s) {
  Word word;
  while (s.at < s.text.size()) {
    char c = s.text[s.at];
    word.text += Upper(c);
    ++s.at;
    // The word is tried after each added character. `PRINT"A"` stops at PRINT because a quote
    // cannot continue a name, whereas in `PRINTER` the E does, so the whole becomes one name.
    if (IsKeyword(word.text)) {
      bool joins =
          word.text == "FN" || word.text == "SPC(" || word.text == "TAB(" || word.text == "USR";
      if (joins || s.at >= s.text.size() || !IsNameCharacter(s.text[s.at])) {
        word.keyword = true;
        return word;
      }
    } else if (!IsNameCharacter(c)) {
      // The character that ended the name is given back: `A$` yields A and leaves the `$` unread.
      word.text.pop_back();
      --s.at;
      return word;
    }
  }
  return word;
}

Word PeekWord(Scanner& s) {
  Scanner copy = s;
  if (!IsLetter(Peek(copy))) return {};
  return ReadWord(copy);
}

bool Fail(Machine& m, std::string cause) {
  // The first cause is kept, with the number of the line being run. The constant false lets
  // callers write `return Fail(...)` and hand the refusal up through the bool functions.
  if (m.cause.empty()) m.cause = "line " + std::to_string(m.line) + ": " + std::move(cause);
  return false;
}

bool Expect(Machine& m, Scanner& s, char wanted, std::string_view after) {
  if (Peek(s) != wanted) {
    return Fail(m, "'" + std::string(1, wanted) + "' is missing after " + std::string(after));
  }
  ++s.at;
  return true;
}

std::string Shown(Scanner& s) {
  Peek(s);
  std::string_view rest = s.text.substr(s.at);
  if (rest.empty()) return "the end of the line";
  return "'" + std::string(rest.substr(0, std::min<size_t>(rest.size(), 12))) + "'";
}

// Values are strings and whole numbers: the reader evaluates no fraction, and BASIC holds every
// whole number up to seven digits exactly and prints it in digits, so a number it prints or uses
// is exactly the one BASIC would.
constexpr long kLargestNumber = 9999999;
constexpr long kLowestInteger = -32768;  // what \ and MOD take, and an &H number
constexpr long kHighestInteger = 32767;
constexpr long kHighestUnsigned = 65535;

struct Value {
  bool isString = false;
  std::string text;
  long number = 0;
};

bool ReadExpression(Machine& m, Scanner& s, Value& value);

bool InRange(Machine& m, long number, std::string_view what) {
  if (number >= -kLargestNumber && number <= kLargestNumber) return true;
  return Fail(m, std::string(what) + " " + std::to_string(number) +
                     " has more than the seven digits that keyform evaluates");
}

bool ReadNumberLiteral(Machine& m, Scanner& s, Value& value) {
  value.isString = false;
  long number = 0;
  size_t first = s.at;
  if (s.text[s.at] == '&') {
    ++s.at;
    int base = 8;
    if (s.at < s.text.size() && (Upper(s.text[s.at]) == 'H' || Upper(s.text[s.at]) == 'O')) {
      base = Upper(s.text[s.at]) == 'H' ? 16 : 8;
      ++s.at;
    }
    size_t digitsAt = s.at;
    while (s.at < s.text.size()) {
      char c = Upper(s.text[s.at]);
      int digit = IsDigit(c) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
      if (digit >= base) break;
      number = number * base + digit;
      if (number > kHighestUnsigned)
        return Fail(m, "the number " + std::string(s.text.substr(first, s.at + 1 - first)) +
                           " is too large");
      ++s.at;
    }
    if (s.at == digitsAt) return Fail(m, "'&' stands without digits");
    // &H8000 to &HFFFF are BASIC's negative integers.
    value.number = number > kHighestInteger ? number - (kHighestUnsigned + 1) : number;
    return true;
  }
  // BASIC reads the blanks between digits as part of the number: 56 395 is 56395.
  while (s.at < s.text.size() && IsDigit(s.text[s.at])) {
    number = number * 10 + (s.text[s.at++] - '0');
    if (number > kLargestNumber) return InRange(m, number, "the number");
    // The cursor jumps the blanks if a digit follows them, and else stays right behind the number,
    // where the tests below look for a point, an exponent or a type sign.
    size_t next = s.at;
    while (next < s.text.size() && IsBlank(s.text[next])) ++next;
    if (next < s.text.size() && IsDigit(s.text[next])) s.at = next;
  }
  if (s.at < s.text.size()) {
    char c = Upper(s.text[s.at]);
    if (c == '.' || c == 'E' || c == 'D') {
      return Fail(m, "the number " + std::string(s.text.substr(first, s.at + 1 - first)) +
                         "... has a fraction or an exponent; keyform evaluates whole numbers");
    }
    if (c == '%' || c == '!' || c == '#') ++s.at;
  }
  value.number = number;
  return true;
}

bool ReadStringLiteral(Scanner& s, Value& value) {
  ++s.at;  // the opening quote
  size_t end = std::min(s.text.find('"', s.at), s.text.size());
  value.isString = true;
  value.text = std::string(s.text.substr(s.at, end - s.at));
  s.at = std::min(end + 1, s.text.size());
  return true;
}

bool ReadNumber(Machine& m, Scanner& s, long& number, std::string_view what) {
  Value value;
  if (!ReadExpression(m, s, value)) return false;
  if (value.isString) return Fail(m, std::string(what) + " is a string, not a number");
  number = value.number;
  return true;
}

bool ReadByteArgument(Machine& m, Scanner& s, long& number, std::string_view what) {
  if (!ReadNumber(m, s, number, what)) return false;
  if (number < 0 || number > 255) {
    return Fail(m, std::string(what) + " is " + std::to_string(number) + ", not 0 to 255");
  }
  return true;
}

bool ReadFunction(Machine& m, Scanner& s, const Word& word, Value& value) {
  value.isString = true;
  if (word.text == "CHR$" || word.text == "SPACE$") {
    long code = 0;
    if (!Expect(m, s, '(', word.text) || !ReadByteArgument(m, s, code, word.text + "'s number") ||
        !Expect(m, s, ')', word.text + "'s number")) {
      return false;
    }
    value.text = word.text == "CHR$" ? std::string(1, static_cast<char>(code))
                                     : std::string(static_cast<size_t>(code), ' ');
    return true;
  }
  long count = 0;
  Value fill;
  // STRING$ is what remains, as ReadPrimary calls this function for three names. The || chain runs
  // from left to right and stops at the first failure, which keeps the reads in the order of the
  // text.
  if (!Expect(m, s, '(', word.text) || !ReadByteArgument(m, s, count, "STRING$'s length") ||
      !Expect(m, s, ',', "STRING$'s length") || !ReadExpression(m, s, fill) ||
      !Expect(m, s, ')', "STRING$'s character")) {
    return false;
  }
  char c = 0;
  if (fill.isString) {
    if (fill.text.empty()) return Fail(m, "STRING$ of an empty string");
    c = fill.text[0];
  } else {
    if (fill.number < 0 || fill.number > 255) {
      return Fail(m,
                  "STRING$'s character code is " + std::to_string(fill.number) + ", not 0 to 255");
    }
    c = static_cast<char>(fill.number);
  }
  value.text = std::string(static_cast<size_t>(count), c);
  return true;
}

bool ReadPrimary(Machine& m, Scanner& s, Value& value) {
  char c = Peek(s);
  if (c == '"') return ReadStringLiteral(s, value);
  if (IsDigit(c) || c == '&') return ReadNumberLiteral(m, s, value);
  if (c == '.') return Fail(m, "a number with a fraction; keyform evaluates whole numbers");
  if (c == '(') {
    ++s.at;
    return ReadExpression(m, s, value) && Expect(m, s, ')', "the bracketed expression");
  }
  if (c == '-' || c == '+') {
    ++s.at;
    // The sign applies to the next operand alone, before any operator, so -7\2 is (-7)\2, and
    // several signs in a row nest.
    if (!ReadPrimary(m, s, value)) return false;
    if (value.isString) return Fail(m, "a sign before a string");
    if (c == '-') value.number = -value.number;
    return InRange(m, value.number, "the number");
  }
  if (IsLetter(c)) {
    Word word = ReadWord(s);
    if (word.text == "CHR$" || word.text == "STRING$" || word.text == "SPACE$") {
      return ReadFunction(m, s, word, value);
    }
    if (!word.keyword) {
      return Fail(m, "the variable " + word.text + ": keyform evaluates no variables");
    }
    return Fail(m, word.text +
                       " in an expression: keyform evaluates literals, CHR$, STRING$ "
                       "and SPACE$ only");
  }
  return Fail(m, "cannot evaluate " + Shown(s));
}

bool Combine(Machine& m, char op, Value& left, const Value& right) {
  if (left.isString || right.isString) {
    if (!left.isString || !right.isString || op != '+') {
      return Fail(m, "strings and numbers do not mix (BASIC says Type mismatch)");
    }
    left.text += right.text;
    if (left.text.size() > kLongestString) {
      return Fail(m, "a string of more than 255 characters (BASIC says String too long)");
    }
    return true;
  }
  long a = left.number;
  long b = right.number;
  switch (op) {
    case '+': left.number = a + b; break;
    case '-': left.number = a - b; break;
    case '*': left.number = a * b; break;
    default:
      if (op != '/' && (a < kLowestInteger || a > kHighestInteger || b < kLowestInteger ||
                        b > kHighestInteger)) {
        return Fail(m, std::string(op == 'M' ? "MOD" : "\\") +
                           " of a number beyond -32768 to 32767 (BASIC says Overflow)");
      }
      if (b == 0) return Fail(m, "a division by zero");
      if (op == '/' && a % b != 0) {
        return Fail(m, "a division with a fraction; keyform evaluates whole numbers");
      }
      left.number = op == 'M' ? a % b : a / b;
  }
  return InRange(m, left.number, "the result");
}

// The operators at one level of BASIC's order, from the tightest: * and /, then \, then MOD,
// then + and -.
bool ReadLevel(Machine& m, Scanner& s, Value& value, int level) {
  // Each level takes its operands from the next tighter one. In 2+3*4 level 3 gets 2, sees the +,
  // and its right side comes back from level 0 as 12, which makes 14. The loop groups from the
  // left: 10-3-2 is 5.
  auto next = [&](Value& v) {
    return level == 0 ? ReadPrimary(m, s, v) : ReadLevel(m, s, v, level - 1);
  };
  if (!next(value)) return false;
  while (true) {
    char c = Peek(s);
    char op = 0;
    if (level == 0 && (c == '*' || c == '/')) op = c;
    if (level == 1 && c == '\\') op = c;
    if (level == 2 && IsLetter(c) && PeekWord(s).text == "MOD") op = 'M';
    if (level == 3 && (c == '+' || c == '-')) op = c;
    // An operator of a looser level stays unread here, and the level above finds it.
    if (op == 0) return true;
    if (op == 'M')
      ReadWord(s);
    else
      ++s.at;
    Value right;
    if (!next(right) || !Combine(m, op, value, right)) return false;
  }
}

bool ReadExpression(Machine& m, Scanner& s, Value& value) { return ReadLevel(m, s, value, 3); }

// A whole number as PRINT shows it: a blank or a minus sign, the digits, a blank.
std::string NumberText(long number) {
  return (number < 0 ? "-" : " ") + std::to_string(number < 0 ? -number : number) + " ";
}

// ---------------------------------------------------------------------------------------------
// The statements.

bool RunPrint(Machine& m, Scanner& s) {
  // Tells whether the statement ends its row. It starts true for a bare PRINT; a separator, SPC or
  // TAB sets it to false and a printed item back to true, so `PRINT "A";` stays on the row and
  // `PRINT "A";"B"` leaves it.
  bool newLine = true;
  while (!AtStatementEnd(s)) {
    char c = Peek(s);
    if (c == ';' || c == ',') {
      ++s.at;
      if (c == ',') PrintComma(m);
      newLine = false;
      continue;
    }
    if (c == '#') return Fail(m, "PRINT # writes to a file, not to the screen");
    Word word = PeekWord(s);
    if (word.text == "USING") return Fail(m, "PRINT USING is not followed");
    if (word.text == "SPC(" || word.text == "TAB(") {
      ReadWord(s);
      long number = 0;
      if (!ReadNumber(m, s, number, word.text.substr(0, 3)) ||
          !Expect(m, s, ')', word.text.substr(0, 3) + "'s number")) {
        return false;
      }
      if (word.text == "SPC(")
        PrintSpc(m, number);
      else
        PrintTab(m, number);
      newLine = false;
      continue;
    }
    Value value;
    if (!ReadExpression(m, s, value)) return false;
    ScreenWrite(m, value.isString ? value.text : NumberText(value.number), true);
    newLine = true;
  }
  if (newLine) {
    // With `overflow` set, the cursor still stands on the full row, so one new line brings it
    // below and the second leaves an empty row: 80 characters printed from row 1, column 1 put the
    // next text on row 3.
    if (m.overflow) ScreenNewLine(m);
    ScreenNewLine(m);
  }
  return true;
}

// Up to `most` numbers separated by commas, any of them left out.
bool ReadArguments(Machine& m, Scanner& s, std::string_view statement, size_t most,
                   std::vector<std::optional<long>>& arguments) {
  if (AtStatementEnd(s)) return true;
  while (true) {
    std::optional<long> argument;
    // LOCATE ,5 gives an empty first value and then 5. A comma needs a value or a further comma
    // behind it, so `COLOR 7,` is refused.
    if (Peek(s) != ',') {
      long number = 0;
      if (!ReadNumber(m, s, number, std::string(statement) + "'s value")) return false;
      argument = number;
    }
    arguments.push_back(argument);
    if (arguments.size() > most) {
      return Fail(m, std::string(statement) + " takes at most " + std::to_string(most) + " values");
    }
    if (Peek(s) != ',') return true;
    ++s.at;
  }
}

bool CheckRange(Machine& m, const std::optional<long>& value, long low, long high,
                std::string_view what) {
  if (!value || (*value >= low && *value <= high)) return true;
  return Fail(m, std::string(what) + " is " + std::to_string(*value) + ", not " +
                     std::to_string(low) + " to " + std::to_string(high) +
                     " (BASIC says Illegal function call)");
}

bool RunColor(Machine& m, Scanner& s) {
  std::vector<std::optional<long>> a;
  if (!ReadArguments(m, s, "COLOR", 3, a)) return false;
  a.resize(3);
  if (!CheckRange(m, a[0], 0, 31, "COLOR's foreground") ||
      !CheckRange(m, a[1], 0, 15, "COLOR's background") ||
      !CheckRange(m, a[2], 0, 15, "COLOR's border")) {
    return false;
  }
  // A foreground left out is taken back from the pen, where blinking is bit 7 and not 16: 0x9E
  // gives 14 + 16 = 30. In the other direction COLOR 30,1 is packed from 0x80, 0x10 and 0x0E into
  // 0x9E. Backgrounds 8 to 15 lose their top bit, so 9 acts as 1.
  int foreground =
      a[0] ? static_cast<int>(*a[0]) : (m.attribute & 15) | (m.attribute & 0x80 ? 16 : 0);
  int background = a[1] ? static_cast<int>(*a[1]) & 7 : (m.attribute >> 4) & 7;
  m.attribute =
      static_cast<uint8_t>((foreground & 16 ? 0x80 : 0) | background << 4 | (foreground & 15));
  if (a[2]) m.border = static_cast<int>(*a[2]);
  // The first COLOR gives the skeleton its colours and border; later ones change the pen and leave
  // these alone. The border is set above this step, so that the first COLOR's own is recorded.
  if (!m.screen.coloured) {
    m.screen.coloured = true;
    m.screen.foreground = foreground;
    m.screen.background = background;
    m.screen.border = m.border;
  }
  return true;
}

bool RunCls(Machine& m, Scanner& s) {
  std::vector<std::optional<long>> a;
  if (!ReadArguments(m, s, "CLS", 1, a)) return false;
  // A plain CLS leaves `how` empty, which passes the range check, compares as unequal to 1 further
  // down and so clears the rows.
  std::optional<long> how = a.empty() ? std::nullopt : a[0];
  if (!CheckRange(m, how, 0, 2, "CLS's value")) return false;
  // In text mode CLS 1 clears a graphics viewport only, which there is not.
  if (how != 1) ClearRows(m);
  return true;
}

bool RunLocate(Machine& m, Scanner& s) {
  std::vector<std::optional<long>> a;
  if (!ReadArguments(m, s, "LOCATE", 5, a)) return false;
  a.resize(5);
  // Tested before the range, which admits row 25, so that this row gets a cause of its own.
  if (a[0] == kRows + 1) return Fail(m, "LOCATE 25: row 25 is not part of a skeleton");
  if (!CheckRange(m, a[0], 1, kRows + 1, "LOCATE's row") ||
      !CheckRange(m, a[1], 1, kColumns, "LOCATE's column") ||
      !CheckRange(m, a[2], 0, 1, "LOCATE's cursor value") ||
      !CheckRange(m, a[3], 0, 31, "LOCATE's cursor start") ||
      !CheckRange(m, a[4], 0, 31, "LOCATE's cursor stop")) {
    return false;
  }
  if (!a[3] && a[4]) return Fail(m, "LOCATE's cursor stop without its start");
  // A value left out keeps the cursor's row or column. The other three values are checked above
  // and have no further effect.
  MoveTo(m, a[0] ? static_cast<int>(*a[0]) : m.row, a[1] ? static_cast<int>(*a[1]) : m.column,
         false);
  return true;
}

// BASIC's unsigned reading of a number: -32768 to 65535, a negative one counted from 65536.
bool ReadUnsigned(Machine& m, Scanner& s, long& number, std::string_view what) {
  if (!ReadNumber(m, s, number, what)) return false;
  if (number < kLowestInteger || number > kHighestUnsigned) {
    return Fail(m, std::string(what) + " " + std::to_string(number) +
                       " is beyond -32768 to 65535 (BASIC says Overflow)");
  }
  // &HB800 is read as 47104 - 65536 = -18432, and adding 65536 gives 47104 back.
  if (number < 0) number += kHighestUnsigned + 1;
  return true;
}

bool RunDef(Machine& m, Scanner& s) {
  Word word = IsLetter(Peek(s)) ? ReadWord(s) : Word{};
  if (word.text != "SEG") return Fail(m, "DEF " + word.text + " is not followed (DEF SEG is)");
  if (AtStatementEnd(s)) {
    m.segment = kDataSegment;
    return true;
  }
  return Expect(m, s, '=', "DEF SEG") && ReadUnsigned(m, s, m.segment, "DEF SEG's segment");
}

bool RunPoke(Machine& m, Scanner& s) {
  long offset = 0;
  long value = 0;
  if (!ReadUnsigned(m, s, offset, "POKE's address") || !Expect(m, s, ',', "POKE's address") ||
      !ReadByteArgument(m, s, value, "POKE's value")) {
    return false;
  }
  // The text screen starts at &HB8000 whatever segment and offset name it.
  long address = (m.segment == kDataSegment ? -1 : m.segment * 16 + offset) - kTextSegment * 16;
  // With DEF SEG=&HB800, POKE 162,65 has address 162 and so cell 81, that is row 2, column 2;
  // &HB810 with offset 2 names address 258. BASIC's own segment makes the address negative, which
  // is refused here.
  if (address < 0 || address >= kTextPageBytes) {
    return Fail(m, "POKE outside the text screen (DEF SEG=&HB800 comes first)");
  }
  if (address >= kSkeletonBytes) {
    return Fail(m, "POKE " + std::to_string(offset) + " is outside rows 1 to 24 (0 to " +
                       std::to_string(kSkeletonBytes - 1) + " from &HB800)");
  }
  size_t index = static_cast<size_t>(address / 2);
  // An even address is the character and an odd one the attribute, and the cell's other half
  // stays. The cursor and the pen take no part.
  if (address % 2 == 0) {
    m.screen.cells[index].code = static_cast<uint8_t>(value);
  } else {
    m.screen.cells[index].attribute = static_cast<uint8_t>(value);
  }
  m.screen.painted[index] = true;
  return true;
}

// Statements that leave rows 1 to 24 as they are: KEY OFF and KEY ON (the key line is row 25),
// WIDTH 80 (the width the screen has), BEEP.
bool RunNoPaint(Machine& m, Scanner& s, const std::string& statement) {
  if (statement == "KEY") {
    Word word = IsLetter(Peek(s)) ? ReadWord(s) : Word{};
    if (word.text == "ON" || word.text == "OFF") return true;
    return Fail(m, "KEY other than KEY ON and KEY OFF is not followed");
  }
  if (statement == "WIDTH") {
    long width = 0;
    if (!ReadNumber(m, s, width, "WIDTH's value")) return false;
    if (width != kColumns) {
      return Fail(m, "WIDTH " + std::to_string(width) + ": a skeleton is 80 wide");
    }
  }
  return true;
}

// kRefused means that Fail has set m.cause, which RunBasicScreen returns.
enum class Outcome { kGoOn, kEnd, kRefused };

Outcome RunStatement(Machine& m, Scanner& s) {
  char c = Peek(s);
  if (c == '?') {
    ++s.at;
    return RunPrint(m, s) ? Outcome::kGoOn : Outcome::kRefused;
  }
  if (!IsLetter(c)) {
    Fail(m, "cannot read " + Shown(s));
    return Outcome::kRefused;
  }
  Word word = ReadWord(s);
  const std::string& w = word.text;
  bool done = true;
  // REM moves the cursor to the end of the text, so a colon in a remark starts no statement.
  if (w == "PRINT")
    done = RunPrint(m, s);
  else if (w == "COLOR")
    done = RunColor(m, s);
  else if (w == "CLS")
    done = RunCls(m, s);
  else if (w == "LOCATE")
    done = RunLocate(m, s);
  else if (w == "DEF")
    done = RunDef(m, s);
  else if (w == "POKE")
    done = RunPoke(m, s);
  else if (w == "REM")
    s.at = s.text.size();
  else if (w == "KEY" || w == "WIDTH" || w == "BEEP")
    done = RunNoPaint(m, s, w);
  else if (w == "RETURN" || w == "END" || w == "STOP") {
    // The three words that end the run take nothing behind them: RETURN 100 is refused.
    if (!AtStatementEnd(s)) {
      Fail(m, w + " followed by " + Shown(s));
      return Outcome::kRefused;
    }
    return Outcome::kEnd;
  } else if (word.keyword) {
    done = Fail(m, w + " is not followed (keyform reads PRINT, LOCATE, COLOR, CLS, DEF SEG, "
                       "POKE, KEY ON and OFF, WIDTH 80, BEEP, REM, RETURN, END and STOP)");
  } else {
    done = Fail(m, "the variable " + w + ": keyform follows no variables");
  }
  if (!done) return Outcome::kRefused;
  if (!AtStatementEnd(s)) {
    Fail(m, "unexpected " + Shown(s) + " after " + w);
    return Outcome::kRefused;
  }
  return Outcome::kGoOn;
}

// Runs the line's statements; kGoOn when the next line follows.
Outcome RunLine(Machine& m, std::string_view text) {
  Scanner s{text};
  while (true) {
    char c = Peek(s);
    if (c == '\0' || c == '\'') return Outcome::kGoOn;
    if (c == ':') {
      ++s.at;
      continue;
    }
    Outcome outcome = RunStatement(m, s);
    if (outcome != Outcome::kGoOn) return outcome;
  }
}

// Whether a cell shows otherwise than in foreground `foreground` on `background`: its background
// differs, or it has ink (a glyph other than 0, 32 and 255) in another foreground.
bool LooksOtherwise(const Cell& cell, int foreground, int background) {
  int cellForeground = (cell.attribute & 15) | (cell.attribute & 0x80 ? 16 : 0);
  // Against foreground 14 on background 1, a blank of 0x17 fits, since it has no ink; an `A` of
  // 0x17 does not, and neither does a blank of 0x07, because of its background.
  bool ink = cell.code != 0 && cell.code != ' ' && cell.code != 255;
  return ((cell.attribute >> 4) & 7) != background || (ink && cellForeground != foreground);
}

}  // namespace

std::optional<std::string> RunBasicScreen(std::string_view file, std::optional<long> start,
                                          BasicScreen& screen) {
  Lines lines;
  if (auto cause = LoadLines(file, lines)) return cause;
  auto line = lines.begin();
  if (start) {
    // The start has to be an existing line. What comes before it is not run, though LoadLines has
    // read and checked it.
    line = lines.find(*start);
    if (line == lines.end()) return "there is no line " + std::to_string(*start) + " to start at";
  }
  Machine m;
  // Filled directly and not through PutCell, so this step marks no cell as painted and the blanks
  // stay out of the colour count.
  m.screen.cells.fill(Cell{' ', 0x07});
  // Lines run in the order of their numbers, whatever their order in the file, up to a statement
  // that ends the run or to the last line.
  for (; line != lines.end(); ++line) {
    m.line = line->first;
    Outcome outcome = RunLine(m, line->second);
    if (outcome == Outcome::kRefused) return m.cause;
    if (outcome == Outcome::kEnd) break;
  }
  // Reached after a run without refusal, so the caller's `screen` stays untouched when a cause is
  // returned.
  screen = m.screen;
  return std::nullopt;
}

std::optional<std::string> ReadBasicProgram(std::string_view file, ImportedSkeleton& out,
                                            std::optional<long> start) {
  BasicScreen screen;
  if (auto cause = RunBasicScreen(file, start, screen)) return cause;
  for (size_t i = 0; i < screen.cells.size(); ++i) {
    out.rows[i / kColumns][i % kColumns] = static_cast<char>(screen.cells[i].code);
  }
  int foreground = screen.foreground;
  int background = screen.background;
  if (screen.coloured) {
    out.hasColours = true;
    out.foreground = foreground;
    out.background = background;
    out.border = screen.border;
  } else {
    out.notes.push_back("no COLOR: the colour record stays as it is");
  }
  int others = 0;
  for (size_t i = 0; i < screen.cells.size(); ++i) {
    // The bool adds 0 or 1. Cells the program did not touch are left out, though they may differ
    // from the first COLOR's background.
    others += screen.painted[i] && LooksOtherwise(screen.cells[i], foreground, background);
  }
  if (others > 0) {
    out.notes.push_back(std::to_string(others) + (others == 1 ? " cell" : " cells") +
                        " in other colours than foreground " + std::to_string(foreground) +
                        " on background " + std::to_string(background) +
                        ", which the skeleton takes for all its cells");
  }
  if (screen.scrolls > 0) {
    out.notes.push_back("the screen scrolls up " + std::to_string(screen.scrolls) +
                        (screen.scrolls == 1 ? " row" : " rows") +
                        " as BASIC runs it; what leaves row 1 is not kept");
  }
  return std::nullopt;
}

}  // namespace keyform
