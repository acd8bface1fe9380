#include "convert/skeleton_image.h"

namespace keyform {

uint8_t CellAttribute(int foreground, int background) {
  int blink = foreground >= 16 ? 0x80 : 0;
  return static_cast<uint8_t>(blink | (background & 7) << 4 | (foreground & 15));
}

void ColoursOfAttribute(uint8_t attribute, int& foreground, int& background) {
  foreground = (attribute & 15) + ((attribute & 0x80) != 0 ? 16 : 0);
  background = (attribute >> 4) & 7;
}

}  // namespace keyform
