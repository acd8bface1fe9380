#pragma once
// What the real terminal is sent: the cells that changed since the last frame, with the
// terminal's own strings (terminfo), the shortest cursor moves and colour changes only where
// the terminal's colours differ. Pure: capabilities and frames in, bytes out.
#include <array>
#include <string>

#include "console/screen.h"

namespace keyform {

/// The terminfo strings and flags output needs, padding removed; an empty string is a
/// capability the terminal lacks.
struct TtyCapabilities {
  std::string cursorAddress;                // cup, needed
  std::string cursorLeft, cursorRight;      // cub1, cuf1
  std::string cursorUp, cursorDown;         // cuu1, cud1
  std::string carriageReturn;               // cr
  std::string columnAddress, rowAddress;    // hpa, vpa
  std::string clearScreen;                  // clear
  std::string setForeground, setBackground; // setaf, setab
  std::string resetAttributes;              // sgr0
  std::string bold, blink, reverse;         // bold, blink, rev
  int colours = 0;                          // colors
  bool autoMargins = false;                 // am
  bool lastColumnGlitch = false;            // xenl: the cursor waits in the last column
  bool backColourErase = false;             // bce
  bool directColour = false;                // exact 24-bit colours are used (after the palette choice)
};

/// What the terminal shows as far as output knows: the frame drawn last, where its cursor is
/// and which colours and attributes its next glyph gets.
struct TtyFrame {
  bool valid = false;  ///< false: the next render draws everything
  bool notice = false; ///< the "make the terminal bigger" notice is up
  int lines = 0, columns = 0;
  Screen screen;
  int cursorLine = -1, cursorColumn = -1;  ///< from 0; -1: not known
  bool penKnown = false;
  int foreground = -1, background = -1;  ///< as sent: colour numbers, or RGB | kDirectColourFlag
  bool bold = false, blink = false, reverse = false;
};

/// `text` (a terminfo string, or null for none) without its "$<5>" padding, the delays real
/// terminals at low speeds ask for and terminal emulators do not need.
std::string WithoutPadding(const char* text);

/// Marks colour values that are 24-bit RGB rather than a colour number.
constexpr int kDirectColourFlag = 1 << 24;

/// The bytes that turn what `frame` shows into `screen` on a terminal of `lines` by `columns`,
/// centred inside the border colour, or into the size notice when it is smaller than 80 by 25;
/// `frame` then describes the result. Nothing when nothing changed.
std::string RenderScreen(TtyFrame& frame, const TtyCapabilities& capabilities, const Screen& screen,
                         int lines, int columns);

/// The notice shown instead of the screen on a terminal of `columns` by `lines`: the longest
/// of its forms that fits the width.
std::string SizeNotice(int lines, int columns);

}  // namespace keyform
