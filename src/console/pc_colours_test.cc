#include "console/pc_colours.h"

#include <gtest/gtest.h>

namespace keyform {
namespace {

// Brown, whose green is halved against the pattern of the others, and a bright shade.
TEST(PcColours, TheVgaShades) {
  EXPECT_EQ(0xAA5500, PcColourRgb(6));
  EXPECT_EQ(0x5555FF, PcColourRgb(9));
}

}  // namespace
}  // namespace keyform
