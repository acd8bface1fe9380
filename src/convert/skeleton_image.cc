#include "convert/skeleton_image.h"

namespace keyform {

std::string CutRange(std::string_view singular, std::string_view plural, int first, int last) {
  if (first == last) return std::string(singular) + " " + std::to_string(first);
  return std::string(plural) + " " + std::to_string(first) + " to " + std::to_string(last);
}

uint8_t CellAttribute(int foreground, int background) {
  int blink = foreground >= 16 ? 0x80 : 0;
  return static_cast<uint8_t>(blink | (background & 7) << 4 | (foreground & 15));
}

void ColoursOfAttribute(uint8_t attribute, int& foreground, int& background) {
  foreground = (attribute & 15) + ((attribute & 0x80) != 0 ? 16 : 0);
  background = (attribute >> 4) & 7;
}

}  // namespace keyform
