/*
 * Packs and unpacks PC attribute bytes, addresses the cells of a screen by row and column from 1,
 * and renders rows as CP437 or UTF-8 text.
 */
#include "console/screen.h"

#include <cassert>

#include "console/cp437.h"

namespace keyform {

// Foreground 30 on background 1 gives 0x80 | 0x10 | 0x0E = 0x9E: the 16 in the foreground moves to
// bit 7.
uint8_t MakeAttribute(int foreground, int background) {
  assert(foreground >= 0 && foreground < 32 && background >= 0 && background < 8);
  int blink = foreground >= 16 ? 0x80 : 0;
  return static_cast<uint8_t>(blink | (background << 4) | (foreground & 0x0F));
}

int AttributeForeground(uint8_t attribute) { return attribute & 0x0F; }
int AttributeBackground(uint8_t attribute) { return (attribute >> 4) & 0x07; }
bool AttributeBlinks(uint8_t attribute) { return (attribute & 0x80) != 0; }

Cell& CellAt(Screen& screen, int row, int column) {
  assert(row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns);
  // Cells lie row by row, so row 2, column 1 is index 80.
  return screen.cells[(row - 1) * kScreenColumns + (column - 1)];
}

const Cell& CellAt(const Screen& screen, int row, int column) {
  assert(row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns);
  return screen.cells[(row - 1) * kScreenColumns + (column - 1)];
}

std::string RowText(const Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) {
    // Copies the raw byte, so the text may hold control codes and NUL; its length is still 80.
    text += static_cast<char>(CellAt(screen, row, column).code);
  }
  return text;
}

std::string RowUnicode(const Screen& screen, int row) { return Utf8FromCp437(RowText(screen, row)); }

std::string ScreenDump(const Screen& screen) {
  std::string dump;
  for (int row = 1; row <= kScreenRows; ++row) {
    // Pads one-digit row numbers to keep the left edges aligned.
    dump += (row < 10 ? " " : "") + std::to_string(row) + "|" + RowUnicode(screen, row) + "|\n";
  }
  return dump;
}

}  // namespace keyform
