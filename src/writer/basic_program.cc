#include "writer/basic_program.h"

#include <algorithm>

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

constexpr std::string_view kTextScreenSegment = "&HB800";

// PRINT of screen row r as the editor shows it, one string joined with + (PRINT moves an item
// that does not fit in the rest of the screen row to the next row, so the row must stay one
// item); the bytes a quoted string cannot carry leave the quotes as CHR$ or STRING$, and the
// glyphs PRINT would act on follow as POKEs into the text screen.
std::string PrintStatement(std::string_view row, int r) {
  std::string expression, quoted, pokes;
  auto addPiece = [&expression](std::string_view piece) {
    if (!expression.empty()) expression += '+';
    expression += piece;
  };
  auto closeQuotes = [&] {
    if (!quoted.empty()) addPiece("\"" + quoted + "\"");
    quoted.clear();
  };
  for (size_t i = 0; i < row.size();) {
    auto byte = static_cast<unsigned char>(row[i]);
    if (PrintActsOn(byte)) {
      quoted += ' ';
      size_t offset = 2 * (kScreenColumns * (r - 1) + i);
      pokes += ":POKE " + std::to_string(offset) + "," + std::to_string(byte);
      ++i;
      continue;
    }
    if (!NeedsCharacterCode(byte)) {
      quoted += row[i++];
      continue;
    }
    size_t run = 1;
    while (i + run < row.size() && row[i + run] == row[i]) ++run;
    closeQuotes();
    std::string code = std::to_string(byte);
    addPiece(run == 1 ? "CHR$(" + code + ")" : "STRING$(" + std::to_string(run) + "," + code + ")");
    i += run;
  }
  closeQuotes();
  std::string statement = "PRINT " + expression + ";";
  if (!pokes.empty()) {
    statement += ":DEF SEG=" + std::string(kTextScreenSegment) + pokes + ":DEF SEG";
  }
  return statement;
}

// The 24 rows as the design editor's redraw leaves them on the screen (row 24 of 79): control
// codes in a row move or clear what the redraw prints after them, and the file must paint
// that same screen.
std::array<std::string, kSkeletonRows> ShownRows(
    const std::array<std::string, kSkeletonRows>& rows) {
  Console shown;
  DrawSkeletonRows(shown, rows);
  std::array<std::string, kSkeletonRows> texts;
  for (int r = 1; r <= kSkeletonRows; ++r) texts[r - 1] = RowText(shown.screen, r);
  texts.back().resize(kLastRowLength);
  return texts;
}

std::array<std::string, kSkeletonRows> PrintLines(
    const std::array<std::string, kSkeletonRows>& rows, long start) {
  std::array<std::string, kSkeletonRows> shown = ShownRows(rows);
  std::array<std::string, kSkeletonRows> lines;
  for (int r = 1; r <= kSkeletonRows; ++r) {
    lines[r - 1] = NumberedLine(start + r, PrintStatement(shown[r - 1], r));
  }
  return lines;
}

}  // namespace

std::string FormatBasicProgram(const std::array<std::string, kSkeletonRows>& rows,
                               std::string_view colourRecord, long start) {
  std::string file = NumberedLine(start, "COLOR " + ColourOperand(colourRecord, 0) + "," +
                                             ColourOperand(colourRecord, 2) + "," +
                                             ColourOperand(colourRecord, 4));
  file += kLineEnd;
  for (const std::string& line : PrintLines(rows, start)) {
    file += line;
    file += kLineEnd;
  }
  file += NumberedLine(start + kSkeletonRows + 1, "RETURN");
  file += kLineEnd;
  file += kEndOfFile;
  return file;
}

std::optional<OverlongRow> FindOverlongRow(const std::array<std::string, kSkeletonRows>& rows,
                                           long start) {
  std::array<std::string, kSkeletonRows> lines = PrintLines(rows, start);
  for (int r = 1; r <= kSkeletonRows; ++r) {
    if (lines[r - 1].size() > kMaxBasicLineLength) return OverlongRow{r, lines[r - 1].size()};
  }
  return std::nullopt;
}

std::string OverlongRowCause(const OverlongRow& overlong) {
  return "Row " + std::to_string(overlong.row) + " needs a line of " +
         std::to_string(overlong.length) + " characters (BASIC takes " +
         std::to_string(kMaxBasicLineLength) + ")";
}

}  // namespace keyform
