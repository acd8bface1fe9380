#include "convert/foreign_files.h"

namespace keyform {
namespace {

struct ForeignKind {
  std::string_view magic;  // the first bytes
  std::string_view what;
  bool compressed;  // the art may be inside: decompressing it is the way on
};

// Magic numbers long enough that no art's first bytes match them by chance.
constexpr ForeignKind kForeignKinds[] = {
    {"\x89PNG\r\n\x1a\n", "a PNG picture", false},
    {"GIF87a", "a GIF picture", false},
    {"GIF89a", "a GIF picture", false},
    {"\xff\xd8\xff", "a JPEG picture", false},
    {"%PDF-", "a PDF document", false},
    {"\x7f" "ELF", "an ELF program", false},
    {"PK\x03\x04", "a zip archive", false},
    {"PK\x05\x06", "a zip archive", false},
    {std::string_view("\x1f\x8b\x08", 3), "gzip", true},
    {std::string_view("\xfd" "7zXZ\0", 6), "xz", true},
    {"\x28\xb5\x2f\xfd", "zstd", true},
};

}  // namespace

std::optional<std::string> ForeignFileCause(std::string_view file) {
  for (const ForeignKind& kind : kForeignKinds) {
    if (file.substr(0, kind.magic.size()) != kind.magic) continue;
    if (kind.compressed) return "it is " + std::string(kind.what) + "-compressed: decompress it first";
    return "it is " + std::string(kind.what) + ", which keyform does not read";
  }
  return std::nullopt;
}

}  // namespace keyform
