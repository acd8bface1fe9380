/*
 * Turns a skeleton picture into one byte string: a reset and one colour setting, each row behind
 * its own cursor position, another reset, the end-of-file byte and a SAUCE record. Bytes that
 * would act as controls become blanks and leave a note. The record comes last because it holds the
 * length of the picture before it.
 */
#include "convert/ansi_export.h"

#include "console/pc_colours.h"
#include "convert/sauce.h"

namespace keyform {
namespace {

constexpr char kEndOfFile = 26;

// ANSI-art viewers and terminals act on these rather than draw them: a tab moves to the next
// stop, shifting the rest of the row.
bool IsControlInAnsi(unsigned char byte) {
  return byte == '\t' || byte == '\n' || byte == '\r' || byte == kEndOfFile || byte == 0x1B;
}

}  // namespace

AnsiArt FormatAnsiArt(const SkeletonImage& image, std::string_view date) {
  AnsiArt art;
  std::string& out = art.bytes;
  out += kResetSgr;
  out += ColourSgr(image.foreground, image.background);
  for (int r = 1; r <= kSkeletonRows; ++r) {
    out += "\x1b[" + std::to_string(r) + ";1H";
    std::string row = image.rows[r - 1];
    // Pads a short row, so that the column index below stays in range.
    row.resize(kRecordLength, ' ');
    for (int column = 1; column <= kRecordLength; ++column) {
      unsigned char byte = static_cast<unsigned char>(row[column - 1]);
      if (IsControlInAnsi(byte)) {
        art.notes.push_back("row " + std::to_string(r) + ", column " + std::to_string(column) +
                            ": byte " + std::to_string(byte) +
                            " written as a blank (an ANSI file cannot show it)");
        byte = ' ';
      }
      out += static_cast<char>(byte);
    }
  }
  out += kResetSgr;
  SauceRecord sauce;
  sauce.title = image.name;
  sauce.date = std::string(date);
  // Taken before the end-of-file byte is added, so that it counts the picture alone.
  sauce.fileSize = static_cast<uint32_t>(out.size());
  sauce.dataType = 1;
  sauce.fileType = 1;
  sauce.tInfo1 = kRecordLength;
  sauce.tInfo2 = kSkeletonRows;
  out += kEndOfFile;
  out += FormatSauce(sauce);
  return art;
}

}  // namespace keyform
