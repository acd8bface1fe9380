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

void AppendLine(std::string& file, long lineNumber, std::string_view text) {
  file += std::to_string(lineNumber);
  file += text;
  file += kLineEnd;
}

std::string PrintStatement(std::string_view row) {
  return "PRINT \"" + std::string(row) + "\";";
}

}  // namespace

std::string FormatBasicProgram(const std::array<std::string, kSkeletonRows>& rows,
                               std::string_view colourRecord, long start) {
  std::string file;
  AppendLine(file, start, "COLOR " + ColourOperand(colourRecord, 0) + "," +
                              ColourOperand(colourRecord, 2) + "," +
                              ColourOperand(colourRecord, 4));
  for (int r = 1; r <= kSkeletonRows; ++r) {
    std::string_view row = rows[r - 1];
    if (r == kSkeletonRows) row = row.substr(0, std::min(row.size(), kLastRowLength));
    AppendLine(file, start + r, PrintStatement(row));
  }
  AppendLine(file, start + kSkeletonRows + 1, "RETURN");
  file += kEndOfFile;
  return file;
}

}  // namespace keyform
