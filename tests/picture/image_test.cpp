/*
 * Pins the shared picture arithmetic: rounded multiply-divide, the swap between colour values and
 * pixel words, and the frame size limit.
 */
#include "picture/image.h"

#include <gtest/gtest.h>

namespace vantrel::picture {
namespace {

TEST(MulDivRound, RoundsHalvesAwayFromZero) {
  struct Case {
    int64_t a, b, c, expected;
  };
  // 25 x 255 / 100 = 63.75 gives 64, and the exact halves 127.5 and -1.5 give 128 and -2. The last
  // row needs a 64-bit product of 2^40 x 1000.
  const Case cases[] = {
      {0, 255, 100, 0},     {1, 255, 100, 3},     {10, 255, 100, 26},
      {25, 255, 100, 64},   {50, 255, 100, 128},  {75, 255, 100, 191},
      {100, 255, 100, 255}, {500, 1, 1000, 1},    {100, 1, 1000, 0},
      {-500, 1, 1000, -1},  {101, 500, 1000, 51}, {75, 500, 1000, 38},
      {-3, 1, 2, -2},       {3, 1, -2, -2},       {int64_t{1} << 40, 1000, 1000, int64_t{1} << 40},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDivRound(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
  }
}

TEST(ColourConversions, SwapRedAndBlueAndDropTopByte) {
  EXPECT_EQ(ColourToPixel(0x00112233u), 0x00332211u);
  EXPECT_EQ(ColourToPixel(0xFF0000FFu), 0x00FF0000u);
  EXPECT_EQ(PixelToColour(0xAB332211u), 0x00112233u);
  EXPECT_EQ(PixelToColour(ColourToPixel(0x00ABCDEFu)), 0x00ABCDEFu);
}

TEST(FrameSizeAllowed, HoldsTheOneLimit) {
  EXPECT_TRUE(FrameSizeAllowed(1, 1));
  // 16384 x 16384 is exactly 2^28 pixels and still allowed; one more row is refused.
  EXPECT_TRUE(FrameSizeAllowed(16384, 16384));
  EXPECT_FALSE(FrameSizeAllowed(16384, 16385));
  EXPECT_FALSE(FrameSizeAllowed(100000, 100000));
  EXPECT_FALSE(FrameSizeAllowed(0, 5));
  EXPECT_FALSE(FrameSizeAllowed(-1, 5));
}

}  // namespace
}  // namespace vantrel::picture
