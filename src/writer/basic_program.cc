#include "writer/basic_program.h"

#include <algorithm>
#include <cassert>

#include "console/console.h"
#include "console/screen.h"

namespace keyform {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kEndOfFile = '\x1A';
constexpr size_t kLastRowLength = kRecordLength - 1;

// BASIC's COLOR needs every operand it is given: a field without digits (a never-coloured
// record) becomes " 0", the colour it stands for; any other field is copied as it is.
std::string ColourOperand(std::string_view colourRecord, size_t first) {
  std::string field(colourRecord.substr(std::min(first, colourRecord.size()), 2));
  field.resize(2, ' ');
  if (field.find_first_of("0123456789") == std::string::npos) return " 0";
  return field;
}

std::string NumberedLine(long lineNumber, std::string_view text) {
  return std::to_string(lineNumber) + std::string(text);
}

// Codes that PRINT acts on instead of showing their glyph: bell, tab, line feed, home, form
// feed, return and the four cursor moves. The editor shows 11, 30 and 31 as glyphs (its redraw
// acts on the others as PRINT does, so its screen holds none of them); a cell holding one is
// printed as a blank and gets its code straight in the PC's text screen.
bool PrintActsOn(unsigned char code) {
  return code == 7 || (code >= 9 && code <= 13) || (code >= 28 && code <= 31);
}

// Bytes a quoted string in a BASIC text file cannot carry: 0 cuts the line, 26 ends the file
// and 34 ends the string.
bool NeedsCharacterCode(unsigned char byte) { return byte == 0 || byte == 26 || byte == 34; }

// The PC's text screen starts at paragraph &HB800 and a row takes 160 bytes, ten paragraphs:
// with the row's own segment every offset has at most three digits, so more POKEs fit in a
// line. Written in decimal, one character shorter than in hexadecimal.
constexpr int kTextScreenParagraph = 0xB800;
constexpr int kRowParagraphs = 2 * kScreenColumns / 16;

// The PRINT expression of `printed`, one string joined with + (PRINT moves an item that does not
// fit in the rest of the screen row to the next row, so the row must stay one item): the bytes
// a quoted string cannot carry leave the quotes as CHR$ or STRING$; with `packRuns`, so does a
// run of any byte that is shorter so (SPACE$ for blanks).
std::string PrintExpression(std::string_view printed, bool packRuns) {
  std::string expression, quoted;
  auto addPiece = [&expression](std::string_view piece) {
    if (!expression.empty()) expression += '+';
    expression += piece;
  };
  auto closeQuotes = [&] {
    if (!quoted.empty()) addPiece("\"" + quoted + "\"");
    quoted.clear();
  };
  for (size_t i = 0; i < printed.size();) {
    auto byte = static_cast<unsigned char>(printed[i]);
    size_t run = 1;
    while (i + run < printed.size() && printed[i + run] == printed[i]) ++run;
    std::string code = std::to_string(byte);
    std::string piece = byte == ' ' ? "SPACE$(" + std::to_string(run) + ")"
                                    : "STRING$(" + std::to_string(run) + "," + code + ")";
    // A piece amid quoted text costs a quote and a + on each side.
    constexpr size_t kJoins = 4;
    if (NeedsCharacterCode(byte) || (packRuns && run > piece.size() + kJoins)) {
      closeQuotes();
      addPiece(run > 1 ? piece : "CHR$(" + code + ")");
      i += run;
    } else {
      quoted += printed[i++];
    }
  }
  closeQuotes();
  return expression;
}

// PRINT of screen row r as the editor shows it. A glyph PRINT would act on is printed as a
// blank and POKEd into the row in the text screen after it; POKEs of constants touch none of
// the caller's variables. A row without POKEs keeps its runs quoted, as files always had them,
// unless only packing them makes the line short enough for BASIC.
struct RowStatement {
  std::string text;
  bool poked = false;
};
RowStatement PrintStatement(std::string_view row, int r, size_t numberLength) {
  std::string printed(row), pokes;
  for (size_t i = 0; i < row.size(); ++i) {
    auto byte = static_cast<unsigned char>(row[i]);
    if (!PrintActsOn(byte)) continue;
    printed[i] = ' ';
    pokes += ":POKE " + std::to_string(2 * i) + "," + std::to_string(byte);
  }
  RowStatement statement{"PRINT " + PrintExpression(printed, !pokes.empty()) + ";", !pokes.empty()};
  if (statement.poked) {
    statement.text += ":DEF SEG=" +
                      std::to_string(kTextScreenParagraph + kRowParagraphs * (r - 1)) + pokes +
                      ":DEF SEG";
  } else if (numberLength + statement.text.size() > kMaxBasicLineLength) {
    statement.text = "PRINT " + PrintExpression(printed, true) + ";";
  }
  return statement;
}

// The 24 rows as the design editor's redraw leaves them on the screen (row 24 of 79): control
// codes in a row move or clear what the redraw prints after them, and the file must paint
// that same screen.
std::array<std::string, kSkeletonRows> ShownRows(
    const std::array<std::string, kSkeletonRows>& rows) {
  Screen shown = DrawnSkeleton(rows);
  std::array<std::string, kSkeletonRows> texts;
  for (int r = 1; r <= kSkeletonRows; ++r) texts[r - 1] = RowText(shown, r);
  texts.back().resize(kLastRowLength);
  return texts;
}

// The PRINT lines of rows 1 to 24, numbered from start + 1; `poked` says whether any holds POKEs.
std::array<std::string, kSkeletonRows> PrintLines(
    const std::array<std::string, kSkeletonRows>& rows, long start, bool* poked = nullptr) {
  std::array<std::string, kSkeletonRows> shown = ShownRows(rows);
  std::array<std::string, kSkeletonRows> lines;
  for (int r = 1; r <= kSkeletonRows; ++r) {
    std::string number = std::to_string(start + r);
    RowStatement statement = PrintStatement(shown[r - 1], r, number.size());
    lines[r - 1] = number + statement.text;
    if (poked && statement.poked) *poked = true;
  }
  return lines;
}

}  // namespace

std::string FormatBasicProgram(const std::array<std::string, kSkeletonRows>& rows,
                               std::string_view colourRecord, long start) {
  bool poked = false;
  std::array<std::string, kSkeletonRows> lines = PrintLines(rows, start, &poked);
  std::string colour = "COLOR " + ColourOperand(colourRecord, 0) + "," +
                       ColourOperand(colourRecord, 2) + "," + ColourOperand(colourRecord, 4);
  // PRINT scrolls the text into place from wherever the caller left the cursor, but a POKE
  // lands where it is aimed: a file that holds POKEs paints from the first cell.
  if (poked) colour += ":LOCATE 1,1";
  std::string file = NumberedLine(start, colour);
  file += kLineEnd;
  for (const std::string& line : lines) {
    file += line;
    file += kLineEnd;
  }
  file += NumberedLine(start + kSkeletonRows + 1, "RETURN");
  file += kLineEnd;
  file += kEndOfFile;
  return file;
}

std::vector<OverlongRow> FindOverlongRows(const std::array<std::string, kSkeletonRows>& rows,
                                          long start) {
  std::vector<OverlongRow> overlong;
  std::array<std::string, kSkeletonRows> lines = PrintLines(rows, start);
  for (int r = 1; r <= kSkeletonRows; ++r) {
    if (lines[r - 1].size() > kMaxBasicLineLength) overlong.push_back({r, lines[r - 1].size()});
  }
  return overlong;
}

std::string OverlongRowsCause(const std::vector<OverlongRow>& overlong) {
  assert(!overlong.empty());
  // Rows in a run are named by their first and last: "rows 2-5, 9 and 12".
  std::vector<std::string> runs;
  for (size_t k = 0; k < overlong.size();) {
    size_t end = k + 1;
    while (end < overlong.size() && overlong[end].row == overlong[end - 1].row + 1) ++end;
    std::string run = std::to_string(overlong[k].row);
    if (end - k > 1) run += "-" + std::to_string(overlong[end - 1].row);
    runs.push_back(run);
    k = end;
  }
  std::string named = runs.front();
  for (size_t k = 1; k < runs.size(); ++k) {
    named += (k + 1 == runs.size() ? " and " : ", ") + runs[k];
  }
  bool one = overlong.size() == 1;
  return (one ? "row " : "rows ") + named + (one ? " needs a line" : " need lines") +
         " longer than BASIC's limit of " + std::to_string(kMaxBasicLineLength) +
         " characters: each \x1E \x1F \x0B costs a POKE, each \" and byte 0 or 26 a CHR$";
}

}  // namespace keyform
