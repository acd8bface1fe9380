/*
 * Maps PC text colours to ANSI numbers, RGB shades and SGR sequences, using two constant tables
 * and no other state.
 */
#include "console/pc_colours.h"

#include <cassert>
#include <string_view>

namespace keyform {
namespace {

// PC order is blue-green-red in the bits, ANSI order red-green-blue; the table is its own
// inverse.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Indexed by PC colour. Entry n + 8 is entry n with 0x55 added to each channel, except that
// brown's green goes from 0x55 to 0xFF.
constexpr Rgb kShades[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

}  // namespace

// The mask drops the brightness and blink bits: 1 and 9 both give 4.
int AnsiColourOfPc(int colour) { return kAnsiOfPc[colour & 7]; }
int PcColourOfAnsi(int ansi) { return kAnsiOfPc[ansi & 7]; }

Rgb PcColourShade(int colour) {
  assert(colour >= 0 && colour < 16);
  return kShades[colour];
}

int PcColourRgb(int colour) {
  Rgb shade = PcColourShade(colour);
  return shade.red << 16 | shade.green << 8 | shade.blue;
}

// Keeps the lowest number on a tie. White with a count of 8 gives 7; count must not exceed 16.
int NearestPcColour(Rgb shade, int count) {
  int nearest = 0;
  long best = -1;
  for (int colour = 0; colour < count; ++colour) {
    long red = shade.red - kShades[colour].red;
    long green = shade.green - kShades[colour].green;
    long blue = shade.blue - kShades[colour].blue;
    long distance = red * red + green * green + blue * blue;
    if (best < 0 || distance < best) {
      best = distance;
      nearest = colour;
    }
  }
  return nearest;
}

// Foreground 30 on 1 gives 1;5;33;44. Nothing here switches bold or blinking off again.
std::string ColourSgr(int foreground, int background) {
  std::string sgr = "\x1b[";
  if ((foreground & 8) != 0) sgr += "1;";
  if (foreground >= 16) sgr += "5;";
  sgr += "3" + std::to_string(AnsiColourOfPc(foreground)) + ";4" +
         std::to_string(AnsiColourOfPc(background)) + "m";
  return sgr;
}

}  // namespace keyform
