#pragma once
// The 16 PC text colours: their order against the terminal's ANSI order, their VGA shades, and
// the one SGR sequence that sets a skeleton's colours.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace keyform {

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

/// The ANSI colour number (0 to 7) of PC colour `colour` (0 to 15, brightness ignored).
int AnsiColourOfPc(int colour);
/// The PC colour (0 to 7) of ANSI colour number `ansi` (0 to 7).
int PcColourOfAnsi(int ansi);

/// The VGA shade of PC colour `colour` (0 to 15).
Rgb PcColourShade(int colour);
/// The same shade as 0xRRGGBB.
int PcColourRgb(int colour);

/// The PC colour nearest to `shade` among the first `count` (16 for a foreground, 8 for a
/// background), by distance in RGB.
int NearestPcColour(Rgb shade, int count);

/// The SGR sequence for foreground `foreground` (0 to 15, 16 to 31 blinking) on `background`
/// (0 to 7): bold for 8 to 15, 5 for blinking, then 30-37 and 40-47.
std::string ColourSgr(int foreground, int background);

/// The SGR sequence that resets every attribute.
inline constexpr std::string_view kResetSgr = "\x1b[0m";

}  // namespace keyform
