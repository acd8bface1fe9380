/*
 * Checks the record's layout byte by byte, then splits small files put together from text, an
 * optional comment block and a formatted record. Sample supplies the fields, and the cases change
 * just what they are about, mostly the FileSize that decides where the content ends.
 */
#include "convert/sauce.h"

#include <gtest/gtest.h>

namespace keyform {
namespace {

SauceRecord Sample() {
  SauceRecord sauce;
  sauce.title = "MAIN MENU";
  sauce.date = "20261222";
  // Four different bytes, so that a wrong byte order shows at offset 90.
  sauce.fileSize = 0x01020304;
  sauce.dataType = 5;
  sauce.fileType = 40;
  sauce.tInfo1 = 80;
  sauce.tInfo2 = 0x0118;
  return sauce;
}

TEST(SauceTest, TheRecordHasEveryFieldAtItsOffset) {
  std::string record = FormatSauce(Sample());
  ASSERT_EQ(128u, record.size());
  // Values with zero bytes are built with an explicit length, since a plain literal would end at
  // the first zero.
  struct Field {
    size_t offset;
    std::string bytes;
  } fields[] = {
      {0, "SAUCE00"},
      {7, "MAIN MENU" + std::string(26, ' ')},
      {42, std::string(40, ' ')},  // author and group
      {82, "20261222"},
      {90, std::string("\x04\x03\x02\x01", 4)},
      {94, std::string("\x05\x28", 2)},
      {96, std::string("\x50\x00\x18\x01\x00\x00\x00\x00", 8)},
      {104, std::string("\x00\x00", 2)},  // comments, flags
      {106, "IBM VGA" + std::string(15, '\0')},
  };
  for (const Field& field : fields) {
    EXPECT_EQ(field.bytes, record.substr(field.offset, field.bytes.size())) << "at " << field.offset;
  }
}

TEST(SauceTest, ALongTitleIsCutTo35) {
  SauceRecord sauce = Sample();
  sauce.title = std::string(40, 'x');
  // The 55 bytes are the title and the 20 after it, which must still be blank: the extra five
  // characters may not spill over.
  EXPECT_EQ(std::string(35, 'x') + std::string(20, ' '), FormatSauce(sauce).substr(7, 55));
}

TEST(SauceTest, SplittingFindsTheContentBeforeTheEndOfFileByte) {
  SauceRecord sauce = Sample();
  sauce.fileSize = 4;
  std::string record = FormatSauce(sauce);
  SauceRecord unsized = Sample();
  unsized.fileSize = 0;
  std::string comment = "COMNT" + std::string(64, 'c');
  std::string withComment = record;
  // FormatSauce writes a comment count of 0, so the count at offset 104 is patched. In that case
  // the record starts at 74; taking off 5 + 64 leaves 5, and FileSize 4 then drops the byte 26.
  withComment[104] = 1;
  struct Case {
    const char* what;
    std::string file;
    std::string content;
    bool hasSauce;
  } cases[] = {
      {"no record", "abcd\x1a", "abcd\x1a", false},
      {"record after byte 26", "abcd\x1a" + record, "abcd", true},
      // A content byte 26 is told from the end-of-file byte by FileSize.
      {"content ends in 26", std::string("abc\x1a\x1a") + FormatSauce([] {
         SauceRecord s = Sample();
         s.fileSize = 4;
         return s;
       }()),
       "abc\x1a", true},
      {"no FileSize", "abcd\x1a" + FormatSauce(unsized), "abcd", true},
      {"comment block", "abcd\x1a" + comment + withComment, "abcd", true},
      {"too short for a record", "SAUCE00", "SAUCE00", false},
  };
  for (const Case& c : cases) {
    SauceSplit split = SplitSauce(c.file);
    EXPECT_EQ(c.content, split.content) << c.what;
    EXPECT_EQ(c.hasSauce, split.sauce.has_value()) << c.what;
  }
  SauceSplit split = SplitSauce("abcd\x1a" + record);
  ASSERT_TRUE(split.sauce);
  // The title comes back with its padding, as it is stored.
  EXPECT_EQ("MAIN MENU" + std::string(26, ' '), split.sauce->title);
  EXPECT_EQ(5, split.sauce->dataType);
  EXPECT_EQ(40, split.sauce->fileType);
  EXPECT_EQ(80, split.sauce->tInfo1);
  EXPECT_EQ(0x0118, split.sauce->tInfo2);
}

}  // namespace
}  // namespace keyform
