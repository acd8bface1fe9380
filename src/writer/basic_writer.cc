#include "writer/basic_writer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "console/program_end.h"
#include "field/field.h"
#include "field/number.h"
#include "program.h"
#include "store/file_replace.h"

namespace keyform {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kEndOfFile = '\x1A';
constexpr size_t kLastRowLength = kRecordLength - 1;

// The starting number, or nothing when the user pressed ESC. A number with a fraction would
// give line numbers that BASIC refuses, so it is asked again like one out of range.
std::optional<long> AskStartingNumber(Program& program) {
  for (;;) {
    const FieldResult& result = RunField(program, "24650505NwM", "10000", 0);
    if (result.lastKey == 27) return std::nullopt;
    if (result.doubleValue == std::floor(result.doubleValue)) {
      return static_cast<long>(result.value);
    }
  }
}

// BASIC's COLOR needs every operand it is given: a field without digits (a never-coloured
// record) becomes " 0", the colour it stands for; any other field is copied as it is.
std::string ColourOperand(const std::string& colourRecord, size_t first) {
  std::string field = colourRecord.substr(std::min(first, colourRecord.size()), 2);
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

void RunBasicWriter(Program& program) {
  RunField(program, "23010110Ow", "", 0);
  RunField(program, "24010111Ow", "", 0);
  std::optional<long> start = AskStartingNumber(program);
  if (!start) return;

  Store& store = program.store;
  std::string& lastRow = store.rows[kSkeletonRows - 1];
  if (lastRow.size() > kLastRowLength) lastRow.resize(kLastRowLength);

  std::string file;
  const std::string& colours = store.colourRecord;
  AppendLine(file, *start, "COLOR " + ColourOperand(colours, 0) + "," +
                               ColourOperand(colours, 2) + "," + ColourOperand(colours, 4));
  for (int r = 1; r <= kSkeletonRows; ++r) {
    Locate(program.console, 23, 58);
    PrintText(program.console, "Writing: ");
    PrintText(program.console, NumberText(r));
    AppendLine(file, *start + r, PrintStatement(store.rows[r - 1]));
  }
  AppendLine(file, *start + kSkeletonRows + 1, "RETURN");
  file += kEndOfFile;

  if (std::optional<FileError> error = ReplaceFile(program.directory / "SKELETON.BAS", file)) {
    throw ProgramEnd{1, FileErrorReport(*error), false};
  }
}

}  // namespace keyform
