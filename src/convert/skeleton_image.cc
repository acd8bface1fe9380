/*
 * Helpers the converters share: the wording of cut ranges, the packing of colours into an
 * attribute byte and back, and the search for bytes that printing acts on.
 */
#include "convert/skeleton_image.h"

#include "console/console.h"

namespace keyform {

std::string CutRange(std::string_view singular, std::string_view plural, long long first,
                     long long last) {
  if (first == last) return std::string(singular) + " " + std::to_string(first);
  return std::string(plural) + " " + std::to_string(first) + " to " + std::to_string(last);
}

uint8_t CellAttribute(int foreground, int background) {
  // Blinking foregrounds are 16 to 31, and the blink goes to bit 7. 31 on 5 gives 0x80 | 0x50 |
  // 0x0F = 0xDF, which ColoursOfAttribute turns back into 15 + 16 = 31 and 5.
  int blink = foreground >= 16 ? 0x80 : 0;
  return static_cast<uint8_t>(blink | (background & 7) << 4 | (foreground & 15));
}

void ColoursOfAttribute(uint8_t attribute, int& foreground, int& background) {
  foreground = (attribute & 15) + ((attribute & 0x80) != 0 ? 16 : 0);
  background = (attribute >> 4) & 7;
}

std::optional<std::string> ActingBytesNote(const std::array<std::string, kSkeletonRows>& rows) {
  int count = 0;
  std::string first;
  for (int r = 0; r < kSkeletonRows; ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      if (!PrintActsOn(static_cast<uint8_t>(rows[r][c]))) continue;
      // Only the first hit is described, counted from 1; later ones just raise the count.
      if (count++ == 0) {
        first = "row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) + " (byte " +
                std::to_string(static_cast<unsigned char>(rows[r][c])) + ")";
      }
    }
  }
  if (count == 0) return std::nullopt;
  return std::to_string(count) + (count == 1 ? " cell holds a byte" : " cells hold bytes") +
         " that the editor's redraw and BASIC's PRINT act on (7, 9, 10, 12, 13, 28, 29), " +
         (count == 1 ? "at " : "the first at ") + first;
}

}  // namespace keyform
