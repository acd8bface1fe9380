/*
 * Checks how the palette choice and the terminal's colour support combine.
 */
#include "console/terminal.h"

#include <gtest/gtest.h>

namespace keyform {
namespace {

TEST(Terminal, ThePaletteChoice) {
  EXPECT_TRUE(UsesDirectColour(Palette::kAuto, true));
  EXPECT_FALSE(UsesDirectColour(Palette::kAuto, false));
  // Explicit palettes override the flag, so each is paired with the opposite value.
  EXPECT_TRUE(UsesDirectColour(Palette::kPc, false));
  EXPECT_FALSE(UsesDirectColour(Palette::kTerminal, true));
}

}  // namespace
}  // namespace keyform
