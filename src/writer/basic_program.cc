#include "writer/basic_program.h"

#include <algorithm>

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

// Bytes a quoted string in a BASIC text file cannot carry: 0 cuts the line, 10 and 13 split
// it, 26 ends the file and 34 ends the string.
bool NeedsCharacterCode(unsigned char byte) {
  return byte == 0 || byte == 10 || byte == 13 || byte == 26 || byte == 34;
}

// PRINT of exactly the row's bytes: the awkward ones leave the quotes as CHR$ or STRING$.
// They are joined with + into one string, not printed as separate items with ";": PRINT
// moves an item that does not fit in the rest of the screen row to the next row, so pieces
// after a CR or LF would land elsewhere than the row's own bytes do.
std::string PrintStatement(std::string_view row) {
  std::string text = "PRINT \"";
  for (size_t i = 0; i < row.size();) {
    auto byte = static_cast<unsigned char>(row[i]);
    if (!NeedsCharacterCode(byte)) {
      text += row[i++];
      continue;
    }
    size_t run = 1;
    while (i + run < row.size() && row[i + run] == row[i]) ++run;
    std::string code = std::to_string(byte);
    text += run == 1 ? "\"+CHR$(" + code + ")+\""
                     : "\"+STRING$(" + std::to_string(run) + "," + code + ")+\"";
    i += run;
  }
  return text + "\";";
}

std::string_view PrintedRow(const std::array<std::string, kSkeletonRows>& rows, int r) {
  std::string_view row = rows[r - 1];
  if (r == kSkeletonRows) row = row.substr(0, std::min(row.size(), kLastRowLength));
  return row;
}

}  // namespace

std::string FormatBasicProgram(const std::array<std::string, kSkeletonRows>& rows,
                               std::string_view colourRecord, long start) {
  std::string file = NumberedLine(start, "COLOR " + ColourOperand(colourRecord, 0) + "," +
                                             ColourOperand(colourRecord, 2) + "," +
                                             ColourOperand(colourRecord, 4));
  file += kLineEnd;
  for (int r = 1; r <= kSkeletonRows; ++r) {
    file += NumberedLine(start + r, PrintStatement(PrintedRow(rows, r)));
    file += kLineEnd;
  }
  file += NumberedLine(start + kSkeletonRows + 1, "RETURN");
  file += kLineEnd;
  file += kEndOfFile;
  return file;
}

std::optional<OverlongRow> FindOverlongRow(const std::array<std::string, kSkeletonRows>& rows,
                                           long start) {
  for (int r = 1; r <= kSkeletonRows; ++r) {
    size_t length = NumberedLine(start + r, PrintStatement(PrintedRow(rows, r))).size();
    if (length > kMaxBasicLineLength) return OverlongRow{r, length};
  }
  return std::nullopt;
}

std::string OverlongRowCause(const OverlongRow& overlong) {
  return "Row " + std::to_string(overlong.row) + " needs a line of " +
         std::to_string(overlong.length) + " characters (BASIC takes " +
         std::to_string(kMaxBasicLineLength) + ")";
}

}  // namespace keyform
