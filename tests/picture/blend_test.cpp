/*
 * Checks the mixing rule of BlendPixel and BlendImage with hand-computed numbers, a sweep over
 * weights and byte pairs, and seeded random blocks. Formula works the rule out a second time in
 * plain 64-bit steps, and the sweep and the random blocks are held against it. A pixel word
 * carries TT in its top byte, then red, green and blue; at alpha 0 a TT of 0 is solid and 255
 * invisible. The last tests pin the edges: alpha outside 0 to 100, source blocks that leave the
 * frame, and drawing that runs past the destination.
 */
#include "picture/blend.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "picture/image.h"

namespace vantrel::picture {
namespace {

// Nothing is masked here, so each argument must lie in 0 to 255; a larger one would spill into the
// channel above it.
uint32_t Px(uint32_t tt, uint32_t r, uint32_t g, uint32_t b) {
  return (tt << 24) | (r << 16) | (g << 8) | b;
}

// The rule written out with MulDivRound, channel by channel.
uint32_t Formula(uint32_t d, uint32_t s, int32_t alpha, uint32_t transparentColour) {
  // Alpha is a percentage of see-through: 0 draws in full, 100 not at all. Scaled to 255, alpha 50
  // is 127.5 and rounds to 128. No clamp follows, so alpha -200 gives -510.
  const int64_t a = MulDivRound(alpha, 255, 100);
  // Tested before any weight, so the transparent colour stays undrawn even where a negative alpha
  // would copy the pixel. TT is masked off first, and ColourToPixel swaps red and blue: colour
  // 0x030201 matches pixel 0x010203.
  if (transparentColour != NoColour && (s & 0xFFFFFF) == ColourToPixel(transparentColour)) return d;
  const int64_t o = a + (s >> 24);
  // A sum of 0 or less copies the whole source word, TT included. A mixed pixel differs here: it
  // keeps the top byte of the destination.
  if (o <= 0) return s;
  if (o >= 255) return d;
  uint32_t out = d & 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    const int64_t dc = (d >> shift) & 0xFF, sc = (s >> shift) & 0xFF;
    // o is 1 to 254 at this point, so the result stays between dc and sc and fits its byte. The
    // difference is signed: going from 255 to 0 with o 128 adds -255 * 127 / 255 = -127 and leaves
    // 128.
    out |= uint32_t(dc + MulDivRound(sc - dc, 255 - o, 255)) << shift;
  }
  return out;
}

TEST(BlendPixel, NumbersOfTheRule) {
  const int64_t a50 = MulDivRound(50, 255, 100);
  struct Case {
    const char* name;
    uint32_t d, s;
    // Already on the scale of 255, not a percentage: BlendPixel expects its caller to have done
    // that conversion.
    int64_t a;
    bool hasT;
    uint32_t tp, expected;
  };
  // With a50 = 128, a TT of 100 sums to 228 and leaves weight 27, so white on black gives 27. A TT
  // of 128 sums to 256, which is past 255, and the destination stays.
  const Case cases[] = {
      {"alpha 50 white on black", Px(0, 0, 0, 0), Px(0, 255, 255, 255), a50, false, 0,
       Px(0, 127, 127, 127)},
      {"TT 100 under alpha 50: k 27", Px(0, 0, 0, 0), Px(100, 255, 255, 255), a50, false, 0,
       Px(0, 27, 27, 27)},
      {"TT 128 under alpha 50 invisible", Px(0, 9, 8, 7), Px(128, 255, 255, 255), a50, false, 0,
       Px(0, 9, 8, 7)},
      {"alpha 0 copies all four bytes", Px(0x44, 1, 2, 3), Px(0, 200, 100, 50), 0, false, 0,
       Px(0, 200, 100, 50)},
      {"alpha 100 draws nothing", Px(0, 1, 2, 3), Px(0, 200, 100, 50), 255, false, 0,
       Px(0, 1, 2, 3)},
      {"fourth byte of dest kept", Px(0x5A, 0, 0, 0), Px(0, 255, 255, 255), a50, false, 0,
       Px(0x5A, 127, 127, 127)},
      {"negative difference", Px(0, 255, 255, 255), Px(0, 0, 0, 0), a50, false, 0,
       Px(0, 128, 128, 128)},
      {"black transparent: black shows beneath", Px(0, 9, 9, 9), Px(0, 0, 0, 0), 0, true, 0,
       Px(0, 9, 9, 9)},
      {"black transparent: 0,0,1 drawn", Px(0, 9, 9, 9), Px(0, 1, 0, 0), 0, true, 0,
       Px(0, 1, 0, 0)},
      {"transparent test ignores TT", Px(0, 9, 9, 9), Px(7, 0, 0, 0), -100, true, 0,
       Px(0, 9, 9, 9)},
      {"negative a copies a see-through pixel", Px(0, 9, 9, 9), Px(10, 1, 2, 3), -26, false, 0,
       Px(10, 1, 2, 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlendPixel(c.d, c.s, c.a, c.hasT, c.tp), c.expected) << c.name;
  }
}

// Every weight k = 255 - TT (alpha 0) and every pair of source and
// destination bytes: blue and green of the block together run through all
// 256 x 256 pairs.
TEST(BlendImage, FastPathMatchesTheRuleForEveryWeightAndDifference) {
  std::vector<uint32_t> src(256 * 256), base(256 * 256);
  for (uint32_t y = 0; y < 256; ++y)
    for (uint32_t x = 0; x < 256; ++x) base[y * 256 + x] = Px(0x33, (x + y) & 255, x, y);
  // Weights 0 and 255 are left out because they take the draw-nothing and copy-whole branches and
  // mix nothing.
  for (int32_t k = 1; k <= 254; ++k) {
    const uint32_t tt = 255 - k;
    for (uint32_t y = 0; y < 256; ++y)
      for (uint32_t x = 0; x < 256; ++x) src[y * 256 + x] = Px(tt, 255 - x, y, x);
    // BlendImage writes in place, so each weight starts from a fresh copy, and base keeps the old
    // pixels for the comparison.
    std::vector<uint32_t> dest = base;
    BlendImage(dest.data(), 256, 256, src.data(), 256, 256, 0, 0, 0, 0, 256, 256, 0, NoColour);
    for (size_t i = 0; i < dest.size(); ++i) {
      // The first check ties the image loop to the single-pixel function, the second ties both to
      // Formula. An error shared by the two library functions would pass the first and fail the
      // second.
      ASSERT_EQ(dest[i], BlendPixel(base[i], src[i], 0, false, 0)) << "k " << k << " pixel " << i;
      ASSERT_EQ(dest[i], Formula(base[i], src[i], 0, NoColour)) << "k " << k << " pixel " << i;
    }
  }
}

TEST(BlendImage, RandomBlocksMatchTheRule) {
  // The fixed seed makes a failing round repeatable with the same standard library.
  std::mt19937 rng(1234);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 400; ++round) {
    const int32_t fw = pick(1, 40), fh = pick(1, 30), dw = pick(1, 40), dh = pick(1, 30);
    const int32_t alpha = pick(-10, 110);
    // Few colours, so that the transparent colour is met often.
    const uint32_t palette[4] = {Px(0, 0, 0, 0), Px(0, 0, 0, 1), Px(0, 200, 10, 90),
                                 Px(0, 255, 255, 255)};
    // The three colours are the first three palette entries with red and blue swapped: 0x5A0AC8
    // stands for the pixel with red 200 (0xC8), green 10 (0x0A) and blue 90 (0x5A).
    const uint32_t transparentChoices[4] = {NoColour, 0x000000, 0x5A0AC8, 0x010000};
    const uint32_t transparent = transparentChoices[pick(0, 3)];
    std::vector<uint32_t> frame(size_t(fw) * fh), dest(size_t(dw) * dh);
    for (uint32_t& p : frame) {
      // Two thirds of the pixels get TT 0 or 255, so that the copy and skip branches are met as
      // often as mixing.
      const int kind = pick(0, 2);
      const uint32_t tt = kind == 0 ? 0 : kind == 1 ? 255 : uint32_t(pick(0, 255));
      p = (pick(0, 3) == 0 ? palette[pick(0, 3)] & 0xFFFFFF : uint32_t(pick(0, 0xFFFFFF))) |
          (tt << 24);
    }
    // The distribution yields int, which stops at 0x7FFFFFFF; doubling and adding 1 reaches the
    // top bit too, so the fourth byte of the destination covers its whole range.
    for (uint32_t& p : dest) p = uint32_t(pick(0, 0x7FFFFFFF)) * 2 + 1;
    // The block is kept inside the frame, since one that leaves it draws nothing at all and the
    // expected picture below would not hold.
    const int32_t sx = pick(0, fw - 1), sy = pick(0, fh - 1);
    const int32_t w = pick(1, fw - sx), h = pick(1, fh - sy);
    // The position may lie left of, above or just past the destination, so blocks that are cut and
    // blocks that miss altogether both occur.
    const int32_t dx = pick(-20, dw), dy = pick(-20, dh);
    std::vector<uint32_t> expected = dest;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const int32_t tx = dx + x, ty = dy + y;
        if (tx < 0 || ty < 0 || tx >= dw || ty >= dh) continue;
        uint32_t& d = expected[size_t(ty) * dw + tx];
        // Each destination pixel is met at most once, so d still holds its old value when Formula
        // reads it.
        d = Formula(d, frame[size_t(sy + y) * fw + sx + x], alpha, transparent);
      }
    BlendImage(dest.data(), dw, dh, frame.data(), fw, fh, dx, dy, sx, sy, w, h, alpha, transparent);
    ASSERT_EQ(dest, expected) << "round " << round << " alpha " << alpha << " transparent "
                              << std::hex << transparent;
  }
}

TEST(BlendImage, AlphaIsNotClamped) {
  // alpha -200 (a = -510) copies even a fully see-through pixel; alpha 300
  // draws nothing; alpha -99 (a = -252) leaves a see-through pixel weight 252.
  struct Case {
    int32_t alpha;
    uint32_t transparent;
    uint32_t expected;
  };
  const uint32_t s = Px(255, 1, 2, 3), d = Px(0, 9, 9, 9);
  // Alpha -99 adds -252 to TT 255, which leaves o = 3 and weight 252: red goes from 9 by -8 * 252
  // / 255, rounded to -8, and ends at 1. The third case shows the transparent colour holding back
  // a pixel that alpha -200 would copy.
  const Case cases[] = {{-200, NoColour, s},
                        {300, NoColour, d},
                        {-200, 0x030201, d},
                        {-99, NoColour, Px(0, 1, 2, 3)}};
  for (const Case& c : cases) {
    uint32_t dest = d;
    BlendImage(&dest, 1, 1, &s, 1, 1, 0, 0, 0, 0, 1, 1, c.alpha, c.transparent);
    EXPECT_EQ(dest, c.expected) << "alpha " << c.alpha;
  }
}

TEST(BlendImage, BlockOutsideTheFrameDrawsNothing) {
  const std::vector<uint32_t> frame(4 * 3, Px(0, 1, 1, 1));
  struct Case {
    const char* name;
    int32_t sx, sy, w, h;
  };
  // A block that leaves the frame is refused whole, not trimmed: "too wide" starts at column 1 and
  // asks for 4 of the 4 columns, so even its three valid columns stay undrawn.
  const Case cases[] = {
      {"too wide", 1, 0, 4, 1},    {"too high", 0, 1, 1, 3},   {"negative x", -1, 0, 2, 2},
      {"negative y", 0, -1, 2, 2}, {"zero width", 0, 0, 0, 2}, {"negative height", 0, 0, 2, -1},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> dest(16, 0);
    BlendImage(dest.data(), 4, 4, frame.data(), 4, 3, 0, 0, c.sx, c.sy, c.w, c.h, 0, NoColour);
    EXPECT_EQ(dest, std::vector<uint32_t>(16, 0)) << c.name;
  }
}

TEST(BlendImage, PartOutsideDestIsCut) {
  // 3 x 3 frame numbered 1..9 drawn at (-1, 2) onto a 3 x 3 dest: only
  // columns 1, 2 and row 0 land, at dest (0, 2) and (1, 2).
  std::vector<uint32_t> frame(9);
  for (uint32_t i = 0; i < 9; ++i) frame[i] = i + 1;
  // 0xEE is none of the frame's numbers, so a pixel written by mistake stands out.
  std::vector<uint32_t> dest(9, 0xEE);
  BlendImage(dest.data(), 3, 3, frame.data(), 3, 3, -1, 2, 0, 0, 3, 3, 0, NoColour);
  EXPECT_EQ(dest, (std::vector<uint32_t>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 2, 3, 0xEE}));
}

}  // namespace
}  // namespace vantrel::picture
