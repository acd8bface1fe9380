#include "convert/foreign_files.h"

#include <gtest/gtest.h>

namespace keyform {
namespace {

TEST(ForeignFilesTest, PicturesArchivesAndProgramsAreNamedByTheirFirstBytes) {
  struct Case {
    std::string file;
    std::string cause;  // empty: art, not refused
  } cases[] = {
      {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", "it is a PNG picture, which keyform does not read"},
      {std::string("\x1f\x8b\x08\0\0\0\0\0", 8), "it is gzip-compressed: decompress it first"},
      {std::string("\xfd" "7zXZ\0\0", 7), "it is xz-compressed: decompress it first"},
      {"PK\x03\x04\x14\0", "it is a zip archive, which keyform does not read"},
      {"%PDF-1.7\n", "it is a PDF document, which keyform does not read"},
      {"\x7f" "ELF\x02\x01\x01", "it is an ELF program, which keyform does not read"},
      {"GIF89a\x10\0", "it is a GIF picture, which keyform does not read"},
      // Art that only starts alike stays art: a BIN cell of byte 31 on attribute 8B, text.
      {"\x1f\x8b\x41\x07", ""},
      {"PK is a name\r\n", ""},
      {"%PD", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.cause, ForeignFileCause(c.file).value_or("")) << testing::PrintToString(c.file);
  }
}

}  // namespace
}  // namespace keyform
