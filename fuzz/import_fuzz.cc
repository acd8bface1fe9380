// Reads arbitrary bytes as each import format. Whatever comes in, a skeleton comes out whole:
// 24 rows of 80 bytes and colours a PC shows, or a cause and nothing else. What was read,
// exported in the same format and read again, gives the same skeleton (but for the bytes that
// format cannot carry; BASIC lines paint the rows as the editor shows them).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "console/console.h"
#include "convert/skeleton_formats.h"
#include "writer/basic_program.h"

using namespace keyform;

namespace {

constexpr ImportFormat kFormats[] = {ImportFormat::kAnsi, ImportFormat::kBinaryText,
                                     ImportFormat::kXBin, ImportFormat::kUtf8,
                                     ImportFormat::kBasic};

void CheckWhole(const ImportedSkeleton& read) {
  for (const std::string& row : read.rows) FUZZ_CHECK(row.size() == 80);
  if (read.hasColours) {
    FUZZ_CHECK(read.foreground >= 0 && read.foreground <= 31);
    FUZZ_CHECK(read.background >= 0 && read.background <= 7);
  }
  for (const std::string& note : read.notes) FUZZ_CHECK(!note.empty());
}

bool Lost(ImportFormat format, char byte) {
  if (format == ImportFormat::kUtf8) return byte == 0;
  if (format == ImportFormat::kAnsi) {
    return byte == 9 || byte == 10 || byte == 13 || byte == 26 || byte == 27;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The seeds begin with the digit of their format: 0 ans, 1 bin, 2 xb, 3 utf8, 4 bas.
  ImportFormat format = kFormats[static_cast<uint8_t>(data[0] - '0') % 5];
  std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  ImportedSkeleton read;
  if (ImportSkeleton(format, file, read)) {
    FUZZ_CHECK(read.notes.empty());
    return 0;
  }
  CheckWhole(read);

  SkeletonImage image;
  image.rows = read.rows;
  if (read.hasColours) {
    image.foreground = read.foreground;
    image.background = read.background;
    char record[16];
    std::snprintf(record, sizeof record, "%2d%2d%2d", read.foreground, read.background,
                  read.border.value_or(0));
    image.colourRecord.replace(0, 6, record);
  }
  std::array<std::string, 24> expected = read.rows;
  if (format == ImportFormat::kBasic) {
    // What keyform cannot write as lines BASIC loads is refused before it is written.
    if (!FindOverlongRows(read.rows, 10000).empty()) return 0;
    Console shown;
    DrawSkeletonRows(shown, read.rows);
    for (int r = 1; r <= 24; ++r) expected[r - 1] = RowText(shown.screen, r);
    expected[23][79] = ' ';
  }
  const char* name = format == ImportFormat::kAnsi         ? "ans"
                     : format == ImportFormat::kBinaryText ? "bin"
                     : format == ImportFormat::kXBin       ? "xb"
                     : format == ImportFormat::kUtf8       ? "utf8"
                                                           : "bas";
  ExportSettings settings;
  settings.date = "20260101";
  Exported exported = ExportSkeleton(FindExportFormat(name)->format, image, settings);
  ImportedSkeleton again;
  FUZZ_CHECK(!ImportSkeleton(format, exported.bytes, again));
  CheckWhole(again);
  for (int r = 0; r < 24; ++r) {
    for (int c = 0; c < 80; ++c) {
      char byte = Lost(format, expected[r][c]) ? ' ' : expected[r][c];
      FUZZ_CHECK(again.rows[r][c] == byte);
    }
  }
  // keyform's BASIC lines always set colours, those of a program without COLOR too.
  FUZZ_CHECK(again.hasColours == read.hasColours || format == ImportFormat::kBasic);
  if (read.hasColours) {
    FUZZ_CHECK(again.foreground == read.foreground && again.background == read.background);
  }
  return 0;
}
