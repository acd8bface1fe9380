/*
 * Builds and takes apart the 128-byte record at the end of a file. FormatSauce appends the fields
 * in order, so their offsets follow from the lengths before them, while SplitSauce reads them at
 * written-out offsets; the two must change together. SplitSauce then steps back from the record
 * over the comment block and the end-of-file byte to find where the content ends. That content is
 * a view into the caller's bytes, which must outlive it.
 */
#include "convert/sauce.h"

#include <cassert>

namespace keyform {
namespace {

constexpr std::string_view kSauceId = "SAUCE00";
constexpr std::string_view kCommentId = "COMNT";
constexpr size_t kCommentLineLength = 64;
constexpr char kEndOfFile = 26;

// Adds exactly `length` bytes, cutting or filling as needed, which keeps the later fields at their
// offsets.
void AppendField(std::string& out, std::string_view text, size_t length, char filler) {
  std::string field(text.substr(0, length));
  field.resize(length, filler);
  out += field;
}

void AppendLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t ReadLittleEndian(std::string_view bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    // The cast keeps a byte from 0x80 up from being sign-extended over the higher bytes. Bytes 04
    // 03 02 01 give 0x01020304.
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

}  // namespace

std::string FormatSauce(const SauceRecord& sauce) {
  std::string out(kSauceId);
  AppendField(out, sauce.title, 35, ' ');
  AppendField(out, "", 20, ' ');  // author
  AppendField(out, "", 20, ' ');  // group
  AppendField(out, sauce.date, 8, ' ');
  AppendLittleEndian(out, sauce.fileSize, 4);
  out += static_cast<char>(sauce.dataType);
  out += static_cast<char>(sauce.fileType);
  AppendLittleEndian(out, sauce.tInfo1, 2);
  AppendLittleEndian(out, sauce.tInfo2, 2);
  AppendLittleEndian(out, sauce.tInfo3, 2);
  AppendLittleEndian(out, sauce.tInfo4, 2);
  out += '\0';  // comment lines
  out += static_cast<char>(sauce.flags);
  AppendField(out, "IBM VGA", 22, '\0');
  assert(out.size() == kSauceLength);
  return out;
}

SauceSplit SplitSauce(std::string_view file) {
  SauceSplit split{file, std::nullopt};
  if (file.size() < kSauceLength) return split;
  size_t start = file.size() - kSauceLength;
  std::string_view record = file.substr(start);
  if (record.substr(0, kSauceId.size()) != kSauceId) return split;
  SauceRecord sauce;
  // The padding stays: a title read back is 35 bytes long, blanks included.
  sauce.title = std::string(record.substr(7, 35));
  sauce.date = std::string(record.substr(82, 8));
  sauce.fileSize = ReadLittleEndian(record, 90, 4);
  sauce.dataType = static_cast<uint8_t>(record[94]);
  sauce.fileType = static_cast<uint8_t>(record[95]);
  sauce.tInfo1 = static_cast<uint16_t>(ReadLittleEndian(record, 96, 2));
  sauce.tInfo2 = static_cast<uint16_t>(ReadLittleEndian(record, 98, 2));
  sauce.tInfo3 = static_cast<uint16_t>(ReadLittleEndian(record, 100, 2));
  sauce.tInfo4 = static_cast<uint16_t>(ReadLittleEndian(record, 102, 2));
  sauce.flags = static_cast<uint8_t>(record[105]);
  size_t comments = static_cast<unsigned char>(record[104]);
  size_t commentBlock = kCommentId.size() + comments * kCommentLineLength;
  // The size is compared first because the subtraction would wrap around in a shorter file. If the
  // id is not found, `start` stays and those bytes count as content.
  if (comments > 0 && start >= commentBlock &&
      file.substr(start - commentBlock, kCommentId.size()) == kCommentId) {
    start -= commentBlock;
  }
  // FileSize, when it agrees with the file, tells a content byte 26 from the end-of-file byte.
  if (sauce.fileSize > 0 && (sauce.fileSize == start || sauce.fileSize + 1 == start)) {
    // Take "abc" and two bytes 26 before the record, with FileSize 4: `start` is 5, 4 + 1 matches,
    // and the content keeps its own byte 26.
    start = sauce.fileSize;
  } else if (start > 0 && file[start - 1] == kEndOfFile) {
    --start;
  }
  split.content = file.substr(0, start);
  split.sauce = sauce;
  return split;
}

}  // namespace keyform
