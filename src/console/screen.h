#pragma once
// The 80 by 25 text screen as the program sees it, and the keys it reads.
#include <array>
#include <cstdint>
#include <string>

namespace keyform {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

/// One character cell: a CP437 byte and a PC text attribute
/// (bits 0-3 foreground, bits 4-6 background, bit 7 blink).
struct Cell {
  uint8_t code = ' ';
  uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

struct Screen {
  std::array<Cell, kScreenRows * kScreenColumns> cells{};
  int border = 0;  ///< border colour 0 to 15
  bool operator==(const Screen&) const = default;
};

/// A key as the program reads it: an ordinary key's character code (CP437), or an extended
/// key's scan code. An extended key with code 0 is a key the program does not know.
struct Key {
  bool extended = false;
  int code = 0;
  /// An ordinary key with a control code's number (1 to 31, 127) that came as a character
  /// (typed, pasted, a function key's string: "←" is 27, "♪" 13): that character, never the
  /// control key of its number.
  bool glyph = false;
  /// Came in a paste at or after its first line end: a field drops it, so that a paste never
  /// answers a prompt; the design editor takes it (a line end moves to the next row).
  bool pasteRest = false;
  /// Came in a bracketed paste at all, its first line too: no answer to a question that
  /// must be typed.
  bool pasted = false;
  bool operator==(const Key&) const = default;
};

/// The key of CP437 character `code` that came as text: a glyph where its number is a control
/// code's.
constexpr Key TextKey(uint8_t code) { return Key{false, code, code < 0x20 || code == 0x7F}; }

/// Whether `key` is the keyboard's own control key `code` (ENTER, ESC, Backspace ...), not a
/// character of that number.
constexpr bool IsControlKey(const Key& key, int code) {
  return !key.extended && !key.glyph && key.code == code;
}

/// Attribute byte for foreground 0-15 (16-31 blinking) and background 0-7.
uint8_t MakeAttribute(int foreground, int background);
int AttributeForeground(uint8_t attribute);  ///< 0 to 15
int AttributeBackground(uint8_t attribute);  ///< 0 to 7
bool AttributeBlinks(uint8_t attribute);

/// The cell at `row`, `column` (both from 1).
Cell& CellAt(Screen& screen, int row, int column);
const Cell& CellAt(const Screen& screen, int row, int column);

/// Row `row` as 80 CP437 bytes.
std::string RowText(const Screen& screen, int row);
/// Row `row` as UTF-8 glyphs.
std::string RowUnicode(const Screen& screen, int row);
/// All 25 rows as UTF-8 lines, for failure messages.
std::string ScreenDump(const Screen& screen);

}  // namespace keyform
