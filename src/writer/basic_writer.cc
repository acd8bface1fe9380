#include "writer/basic_writer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "console/key_codes.h"
#include "console/number.h"
#include "field/field.h"
#include "program.h"
#include "store/file_replace.h"
#include "writer/basic_program.h"

namespace keyform {
namespace {

constexpr size_t kLastRowLength = kRecordLength - 1;

// The starting number, or nothing when the user pressed ESC. A number with a fraction would
// give line numbers that BASIC refuses, so it is asked again like one out of range.
std::optional<long> AskStartingNumber(Program& program) {
  for (;;) {
    const FieldResult& result = RunField(program, "24650505NwM", "10000", 0);
    if (result.lastKey == kEscapeCode) return std::nullopt;
    if (result.doubleValue == std::floor(result.doubleValue)) {
      return static_cast<long>(result.value);
    }
  }
}

}  // namespace

std::optional<FileError> RunBasicWriter(Program& program) {
  RunField(program, "23010110Ow");
  RunField(program, "24010111Ow");
  std::optional<long> start = AskStartingNumber(program);
  if (!start) return std::nullopt;

  Store& store = program.store;
  // A line BASIC cannot load would leave a SKELETON.BAS that breaks the user's program.
  if (std::vector<OverlongRow> overlong = FindOverlongRows(store.rows, *start);
      !overlong.empty()) {
    return FileError{std::string(kBasicFileName), std::string(kNotWritten),
                     OverlongRowsCause(overlong)};
  }
  for (int r = 1; r <= kSkeletonRows; ++r) {
    Locate(program.console, 23, 58);
    PrintText(program.console, "Writing: ");
    PrintText(program.console, NumberText(r));
    ShowScreen(program.console);
  }
  // The file holds row 24 cut to 79 characters; the skeleton is cut only once the file is
  // there, so a failed generation leaves it as it was.
  std::string file = FormatBasicProgram(store.rows, store.colourRecord, *start);
  if (std::optional<FileError> error = ReplaceFile(program.directory, kBasicFileName, file)) {
    return error;
  }
  std::string& lastRow = store.rows[kSkeletonRows - 1];
  if (lastRow.size() > kLastRowLength) lastRow.resize(kLastRowLength);
  return std::nullopt;
}

}  // namespace keyform
