/*
 * Writes a skeleton as one ANSI stream in a single pass over its cells, followed by a SAUCE
 * record. Cells whose byte would act as a control go out as blanks and are tallied in a table
 * indexed by byte value, from which the notes are made in ascending order of byte.
 */
#include "convert/ansi_export.h"

#include <array>

#include "console/pc_colours.h"
#include "convert/sauce.h"

namespace keyform {
namespace {

// ReadAnsiArt stops at the first such byte, so one inside a cell would cut the picture short.
constexpr char kEndOfFile = 26;

// ANSI-art viewers and terminals act on these rather than draw them: a tab moves to the next
// stop, shifting the rest of the row.
bool IsControlInAnsi(unsigned char byte) {
  return byte == '\t' || byte == '\n' || byte == '\r' || byte == kEndOfFile || byte == 0x1B;
}

// The cells of one byte value written as blanks: how many, and the first.
struct Blanked {
  int count = 0;
  // Row and column count from 1 and mean something only once count is above 0.
  int row = 0;
  int column = 0;
};

std::string BlankedNote(int byte, const Blanked& blanked) {
  std::string place = "row " + std::to_string(blanked.row) + ", column " +
                      std::to_string(blanked.column);
  std::string what = blanked.count == 1 ? "1 cell" : std::to_string(blanked.count) + " cells";
  return "byte " + std::to_string(byte) + ": " + what + " written as " +
         (blanked.count == 1 ? "a blank" : "blanks") + " (an ANSI file cannot show it), " +
         (blanked.count == 1 ? "at " : "the first at ") + place;
}

}  // namespace

AnsiArt FormatAnsiArt(const SkeletonImage& image, std::string_view date) {
  AnsiArt art;
  std::string& out = art.bytes;
  std::array<Blanked, 256> blanked{};
  out += kResetSgr;
  out += ColourSgr(image.foreground, image.background);
  for (int r = 1; r <= kSkeletonRows; ++r) {
    // An absolute position works whether the reader wraps right after column 80 or waits for the
    // next glyph; a line break could skip a row in the first case.
    out += "\x1b[" + std::to_string(r) + ";1H";
    std::string row = image.rows[r - 1];
    // Works on a copy: a short row is padded with blanks and a long one cut, so the loop below can
    // index all 80 columns.
    row.resize(kRecordLength, ' ');
    for (int column = 1; column <= kRecordLength; ++column) {
      // Without the unsigned type, bytes from 128 up could become negative indexes into the table.
      unsigned char byte = static_cast<unsigned char>(row[column - 1]);
      if (IsControlInAnsi(byte)) {
        // The first hit raises the count to 1 and then stores the place with that same count;
        // later hits only raise the count, so the first place stays.
        if (blanked[byte].count++ == 0) blanked[byte] = {1, r, column};
        byte = ' ';
      }
      out += static_cast<char>(byte);
    }
  }
  out += kResetSgr;
  for (int byte = 0; byte < 256; ++byte) {
    if (blanked[byte].count > 0) art.notes.push_back(BlankedNote(byte, blanked[byte]));
  }
  SauceRecord sauce;
  sauce.title = image.name;
  sauce.date = std::string(date);
  // Taken before the end-of-file byte and the record are appended, so it covers the picture alone.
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
