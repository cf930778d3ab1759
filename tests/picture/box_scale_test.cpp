/*
 * Checks that BoxScale gives each output pixel the average of the source area it covers, weighting
 * partly covered pixels by their share, and clears the fourth byte. The Scale helper allocates and
 * pre-fills the output, and most tests compare its result with exact expected words. The cases run
 * from enlarging through equal size to 70000 pixels shrunk into one, and end with sizes for which
 * nothing may be written.
 */
#include "picture/box_scale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::picture {
namespace {

// Grey pixel word with the level in all three channels.
uint32_t Grey(uint32_t v, uint32_t tt = 0) { return (tt << 24) | (v << 16) | (v << 8) | v; }

std::vector<uint32_t> Scale(const std::vector<uint32_t>& src, int32_t sw, int32_t sh, int32_t dw,
                            int32_t dh) {
  // The filler has a non-zero top byte, which no expected output has, so a pixel left unwritten
  // shows up as a mismatch.
  std::vector<uint32_t> dst(size_t(dw) * dh, 0xDEADBEEF);
  BoxScale(src.data(), sw, sh, dst.data(), dw, dh);
  return dst;
}

TEST(BoxScale, UniformColourStaysAtEverySize) {
  struct Case {
    int32_t sw, sh, dw, dh;
  };
  // Ratios such as 10 to 3 split source pixels between outputs. If the weights of one output did
  // not add up to a whole, the flat colour would come out changed.
  const Case cases[] = {{1, 1, 7, 5}, {10, 10, 3, 3}, {7, 3, 13, 2}, {640, 480, 37, 511}};
  for (const Case& c : cases) {
    const std::vector<uint32_t> src(size_t(c.sw) * c.sh, 0x40123456);
    const std::vector<uint32_t> dst = Scale(src, c.sw, c.sh, c.dw, c.dh);
    for (size_t i = 0; i < dst.size(); ++i)
      ASSERT_EQ(dst[i], 0x00123456u)
          << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " at " << i;
  }
}

TEST(BoxScale, AveragesTheAreaEachOutputPixelCovers) {
  struct Case {
    const char* name;
    int32_t sw, sh, dw, dh;
    std::vector<uint32_t> src, expected;
  };
  // Halves round up: 200 and 255 average 227.5 and give 228. In the 3:2 case an output spans 1.5
  // source pixels, so the first is (0 + 127.5) / 1.5 = 85 and the second (127.5 + 30) / 1.5 = 105.
  const Case cases[] = {
      {"2:1 pairs", 4, 1, 2, 1, {Grey(0), Grey(100), Grey(200), Grey(255)}, {Grey(50), Grey(228)}},
      {"2:1 vertical", 1, 2, 1, 1, {Grey(10), Grey(21)}, {Grey(16)}},
      {"2x2 block", 2, 2, 1, 1, {Grey(0), Grey(255), Grey(255), Grey(255)}, {Grey(191)}},
      // 3 -> 2: each output covers one whole source pixel and half the middle one.
      {"3:2 thirds", 3, 1, 2, 1, {Grey(0), Grey(255), Grey(30)}, {Grey(85), Grey(105)}},
      {"1:2 repeats",
       2,
       1,
       4,
       1,
       {Grey(10), Grey(200)},
       {Grey(10), Grey(10), Grey(200), Grey(200)}},
      // 2 -> 3: the middle output covers halves of both sources.
      {"2:3 middle mixes", 2, 1, 3, 1, {Grey(0), Grey(255)}, {Grey(0), Grey(128), Grey(255)}},
      {"channels apart", 2, 1, 1, 1, {0x00FF0000, 0x000000FF}, {0x00800080}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Scale(c.src, c.sw, c.sh, c.dw, c.dh), c.expected) << c.name;
  }
}

TEST(BoxScale, LargeRatiosStillAverageEverySourcePixel) {
  // 1000 (and 70000) source pixels into one: each weighs about 1/n; a
  // stripe pattern of 0 and 200 averages to 100 in either direction.
  for (int32_t n : {1000, 70000}) {
    std::vector<uint32_t> row(static_cast<size_t>(n));
    // n is even, so there are as many pixels of 200 as of 0 and the average is exactly 100.
    for (int32_t i = 0; i < n; ++i) row[size_t(i)] = Grey(i % 2 ? 200 : 0);
    EXPECT_EQ(Scale(row, n, 1, 1, 1), std::vector<uint32_t>{Grey(100)}) << n << " wide";
    EXPECT_EQ(Scale(row, 1, n, 1, 1), std::vector<uint32_t>{Grey(100)}) << n << " high";
  }
}

TEST(BoxScale, IdentitySizeCopiesWithOpaqueOutput) {
  const std::vector<uint32_t> src = {0xFF010203, 0x00040506, 0x7F070809,
                                     0x000A0B0C, 0x0D0E0F10, 0x11121314};
  // Equal sizes still clear the top byte, so a plain memory copy would not do: 0xFF010203 has to
  // become 0x00010203.
  EXPECT_EQ(Scale(src, 3, 2, 3, 2), (std::vector<uint32_t>{0x00010203, 0x00040506, 0x00070809,
                                                           0x000A0B0C, 0x000E0F10, 0x00121314}));
}

TEST(BoxScale, NothingIsWrittenForEmptySizes) {
  const std::vector<uint32_t> src(4, Grey(9));
  std::vector<uint32_t> dst(4, 0xDEADBEEF);
  // BoxScale is called directly because Scale sizes its buffer from dw and dh, and a height of -1
  // would turn into a huge size_t. The three calls share dst, so a write by any of them is seen at
  // the end.
  BoxScale(src.data(), 0, 2, dst.data(), 2, 2);
  BoxScale(src.data(), 2, 2, dst.data(), 2, -1);
  BoxScale(nullptr, 2, 2, dst.data(), 2, 2);
  EXPECT_EQ(dst, std::vector<uint32_t>(4, 0xDEADBEEF));
}

}  // namespace
}  // namespace vantrel::picture
