// Reads arbitrary bytes as each import format. Whatever comes in, a skeleton comes out whole:
// 24 rows of 80 bytes and colours a PC shows, or a cause and nothing else. What was read,
// exported in the same format and read again, gives the same skeleton (but for the bytes that
// format cannot carry).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "convert/skeleton_formats.h"

using namespace keyform;

namespace {

constexpr ImportFormat kFormats[] = {ImportFormat::kAnsi, ImportFormat::kBinaryText,
                                     ImportFormat::kXBin, ImportFormat::kUtf8};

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
  ImportFormat format = kFormats[data[0] % 4];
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
  }
  const char* name = format == ImportFormat::kAnsi         ? "ans"
                     : format == ImportFormat::kBinaryText ? "bin"
                     : format == ImportFormat::kXBin       ? "xb"
                                                           : "utf8";
  ExportSettings settings;
  settings.date = "20260101";
  Exported exported = ExportSkeleton(FindExportFormat(name)->format, image, settings);
  ImportedSkeleton again;
  FUZZ_CHECK(!ImportSkeleton(format, exported.bytes, again));
  CheckWhole(again);
  for (int r = 0; r < 24; ++r) {
    for (int c = 0; c < 80; ++c) {
      char expected = Lost(format, read.rows[r][c]) ? ' ' : read.rows[r][c];
      FUZZ_CHECK(again.rows[r][c] == expected);
    }
  }
  FUZZ_CHECK(again.hasColours == read.hasColours);
  if (read.hasColours) {
    FUZZ_CHECK(again.foreground == read.foreground && again.background == read.background);
  }
  return 0;
}
