#include "picture/image_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::picture {
namespace {

// An image whose every pixel word names its place: (y << 12) | x in the
// low bits and a per-frame TT, so a wrong source index or a lost TT shows.
CanvasImage Numbered(int32_t w, int32_t h, int32_t frames = 1) {
  CanvasImage image;
  image.width = w;
  image.height = h;
  for (int32_t f = 0; f < frames; ++f) {
    ImageFrame frame;
    frame.delay = 40 + f;
    frame.transparentColour = 0x000000;
    frame.pixels = PixelBuffer(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        frame.pixels[static_cast<size_t>(y) * w + x] =
            (uint32_t(f * 7 + 1) << 24) | (uint32_t(y) << 12) | uint32_t(x);
    image.frames.push_back(std::move(frame));
  }
  return image;
}

CanvasImage FromRows(int32_t w, int32_t h, std::vector<uint32_t> words,
                     uint32_t transparent = NoColour) {
  CanvasImage image;
  image.width = w;
  image.height = h;
  ImageFrame frame;
  frame.transparentColour = transparent;
  frame.pixels = PixelBuffer(words.size());
  for (size_t i = 0; i < words.size(); ++i) frame.pixels[i] = words[i];
  image.frames.push_back(std::move(frame));
  return image;
}

std::vector<uint32_t> Words(const CanvasImage& image, size_t frame = 0) {
  return std::vector<uint32_t>(image.frames[frame].pixels.begin(),
                               image.frames[frame].pixels.end());
}

// The steps and indices worked out in exact integer arithmetic, apart from
// the code: the column step is the integer part of 256 x w / nw; the row
// step the integer part of 256 x f, f being h / nh rounded to the nearest
// single-precision number (24 significant bits, ties to even).
int64_t ColumnStep(int64_t w, int64_t nw) { return 256 * w / nw; }

int64_t RowStep(int64_t h, int64_t nh) {
  // e with 2^e <= h / nh < 2^(e + 1).
  int32_t e = 0;
  while (h >= (nh << (e + 1))) ++e;
  while (e <= 0 && (h << -e) < nh) --e;
  // f = m x 2^(e - 23) with 2^23 <= m < 2^24: m = h x 2^(23 - e) / nh, rounded.
  const int32_t shift = 23 - e;
  const __int128 scaled = static_cast<__int128>(h) << shift;
  int64_t m = static_cast<int64_t>(scaled / nh);
  const __int128 twiceRest = 2 * (scaled % nh);
  if (twiceRest > nh || (twiceRest == nh && (m & 1) != 0)) ++m;
  // 256 x f = m x 2^(e - 15); a rounded-up m of 2^24 gives the same value.
  return shift >= 8 ? m >> (shift - 8) : m << (8 - shift);
}

// Source index of output index i for a step (the step is 256 x the source
// pixels per output pixel).
int64_t PlainIndex(int64_t i, int64_t step) { return (i * 256 * step) >> 16; }

struct ResampleCase {
  std::string name;
  int32_t w, h, nw, nh;
};

// Pairs of widths and heights over many ratios, and tall sources whose row
// ratio lies so close to a step boundary that rounding it to single
// precision moves one output row (a double division there would take the
// row above).
std::vector<ResampleCase> ResampleCases() {
  std::vector<ResampleCase> cases;
  const int32_t sources[] = {1, 2, 3, 7, 100, 333, 500, 667};
  const int32_t targets[] = {1, 2, 5, 99, 250, 334, 1001};
  for (int32_t w : sources) {
    for (int32_t nw : targets) {
      // Pair each width with a height so that rows and columns differ.
      const int32_t h = sources[(w + 3) % 8], nh = targets[(nw + 5) % 7];
      cases.push_back({std::to_string(w) + "x" + std::to_string(h) + "->" + std::to_string(nw) +
                           "x" + std::to_string(nh),
                       w, h, nw, nh});
    }
  }
  cases.push_back({"tall 163848 rows to 10", 1, 163848, 1, 10});
  cases.push_back({"tall 147460 rows to 18", 2, 147460, 3, 18});
  return cases;
}

TEST(ResampledNearest, MatchesTheIndexFormulaInExactIntegers) {
  // The worked example of the row step: 667 rows to 334 give 511.
  ASSERT_EQ(RowStep(667, 334), 511);
  for (const ResampleCase& c : ResampleCases()) {
    CanvasImage source = Numbered(c.w, c.h, 2);
    source.frames[1].transparentColour = 0x00123456;
    const CanvasImage image = ResampledNearest(source, c.nw, c.nh);
    ASSERT_EQ(image.width, c.nw) << c.name;
    ASSERT_EQ(image.height, c.nh) << c.name;
    ASSERT_EQ(image.frameCount(), 2) << c.name;
    const int64_t stepX = ColumnStep(c.w, c.nw), stepY = RowStep(c.h, c.nh);
    for (size_t f = 0; f < 2; ++f) {
      // Whole source words are copied, so each frame's transparent colour
      // names the same pixels as before and is kept.
      EXPECT_EQ(image.frames[f].transparentColour, source.frames[f].transparentColour) << c.name;
      EXPECT_EQ(image.frames[f].delay, source.frames[f].delay) << c.name;
      for (int32_t y = 0; y < c.nh; ++y) {
        const int64_t sy = PlainIndex(y, stepY);
        ASSERT_LT(sy, c.h) << c.name;
        for (int32_t x = 0; x < c.nw; ++x) {
          const int64_t sx = PlainIndex(x, stepX);
          const uint32_t expected = source.frames[f].pixels[size_t(sy) * c.w + size_t(sx)];
          ASSERT_EQ(image.frames[f].pixels[size_t(y) * c.nw + x], expected)
              << c.name << " frame " << f << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(ResampledNearest, RowAndColumnStepsOfTheWorkedExamples) {
  const CanvasImage image = ResampledNearest(Numbered(500, 667), 250, 334);
  ASSERT_EQ(image.width, 250);
  ASSERT_EQ(image.height, 334);
  const auto at = [&](int32_t x, int32_t y) { return image.frames[0].pixels[size_t(y) * 250 + x]; };
  // 667 rows to 334: step 511, row 333 from source row 664.
  EXPECT_EQ((at(0, 333) >> 12) & 0xFFF, 664u);
  EXPECT_EQ((at(0, 1) >> 12) & 0xFFF, 1u);  // 511 / 256
  EXPECT_EQ((at(0, 2) >> 12) & 0xFFF, 3u);  // 1022 / 256
  // 500 columns to 250: step 512, column x from 2x.
  for (int32_t x : {0, 1, 124, 249}) EXPECT_EQ(at(x, 0) & 0xFFF, uint32_t(2 * x)) << x;
}

TEST(ResampledNearest, WideSourcesKeepTheirColumns) {
  // 40000 columns overflow 32-bit positions (x * 256 * step passes 2^31);
  // the columns must still follow x * step / 256.
  struct Case {
    int32_t nw;
  };
  for (const Case c : {Case{30000}, Case{39999}, Case{50000}, Case{4000}}) {
    CanvasImage image;
    image.width = 40000;
    image.height = 1;
    ImageFrame frame;
    frame.pixels = PixelBuffer(40000);
    for (uint32_t x = 0; x < 40000; ++x) frame.pixels[x] = x;
    image.frames.push_back(std::move(frame));
    image = ResampledNearest(image, c.nw, 1);
    ASSERT_EQ(image.width, c.nw);
    const int64_t step = static_cast<int64_t>(256.0 * 40000 / c.nw);
    for (int32_t x = 0; x < c.nw; ++x) {
      const uint32_t got = image.frames[0].pixels[size_t(x)];
      ASSERT_EQ(got, uint32_t((int64_t{x} * 256 * step) >> 16)) << "nw " << c.nw << " x " << x;
      // The truncated step lags the exact ratio by less than one column per
      // 256 output columns, and never runs ahead of it.
      const double exact = double(x) * 40000.0 / c.nw;
      ASSERT_LE(double(got), exact) << "nw " << c.nw << " x " << x;
      ASSERT_GT(double(got), exact - x / 256.0 - 1.0) << "nw " << c.nw << " x " << x;
    }
  }
}

TEST(ResampledNearest, LeavesTheSourceAsItWas) {
  const CanvasImage source = Numbered(333, 100, 2);
  const CanvasImage copy = ResampledNearest(source, 99, 1001);
  ASSERT_EQ(copy.width, 99);
  ASSERT_EQ(copy.height, 1001);
  ASSERT_EQ(copy.frameCount(), 2);
  const CanvasImage untouched = Numbered(333, 100, 2);
  for (size_t f = 0; f < 2; ++f) {
    EXPECT_TRUE(source.frames[f].pixels == untouched.frames[f].pixels) << "frame " << f;
    EXPECT_EQ(source.frames[f].transparentColour, 0x000000u) << "frame " << f;
  }
  EXPECT_EQ(source.width, 333);
  EXPECT_FALSE(ResampledNearest(CanvasImage{}, 5, 5).usable());
}

TEST(ResampledNearest, SizesBelowOneCountAsOne) {
  const CanvasImage image = ResampledNearest(Numbered(5, 4), 0, -7);
  ASSERT_EQ(image.width, 1);
  ASSERT_EQ(image.height, 1);
  EXPECT_EQ(image.frames[0].pixels[0], Numbered(5, 4).frames[0].pixels[0]);
}

TEST(ResampledNearest, OversizedResultGivesTheEmptyImage) {
  const CanvasImage image =
      ResampledNearest(Numbered(2, 2), 20000, 20000);  // 4 * 10^8 pixels, over the frame limit
  EXPECT_EQ(image.width, 0);
  EXPECT_EQ(image.height, 0);
  EXPECT_TRUE(image.frames.empty());
}

TEST(ResampledNearest, EmptyImageGivesTheEmptyImage) {
  const CanvasImage image = ResampledNearest(CanvasImage{}, 10, 10);
  EXPECT_FALSE(image.usable());
  EXPECT_EQ(image.width, 0);
}

TEST(FlipImage, MirrorsByTurnType) {
  // 3 x 2: 1 2 3 / 4 5 6
  struct Case {
    int32_t turnType;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {0, {1, 2, 3, 4, 5, 6}}, {1, {3, 2, 1, 6, 5, 4}}, {2, {4, 5, 6, 1, 2, 3}},
      {3, {6, 5, 4, 3, 2, 1}}, {4, {1, 2, 3, 4, 5, 6}}, {-1, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    CanvasImage image = FromRows(3, 2, {1, 2, 3, 4, 5, 6});
    FlipImage(image, c.turnType);
    EXPECT_EQ(Words(image), c.expected) << "turn type " << c.turnType;
  }
  CanvasImage odd = FromRows(1, 3, {1, 2, 3});
  FlipImage(odd, 2);
  EXPECT_EQ(Words(odd), (std::vector<uint32_t>{3, 2, 1}));
}

TEST(TrendImage, MovesChannelsTowardTheColour) {
  // Pixel words 0xTTRRGGBB; the trend colour is a colour value 0x00BBGGRR.
  struct Case {
    const char* name;
    uint32_t trend;
    int32_t depth;
    uint32_t pixel, expected;
  };
  const Case cases[] = {
      {"half way to white", 0xFFFFFF, 50, 0x7F000064, 0x7F8080B2},
      {"over 100 counts as 100", 0x123456, 150, 0x05ABCDEF, 0x05563412},
      {"zero does nothing", 0xFFFFFF, 0, 0x00102030, 0x00102030},
      {"negative does nothing", 0xFFFFFF, -20, 0x00102030, 0x00102030},
      {"toward black rounds halves away", 0x000000, 50, 0x00010203, 0x00000101},
  };
  for (const Case& c : cases) {
    CanvasImage image = FromRows(1, 1, {c.pixel});
    TrendImage(image, c.trend, c.depth);
    EXPECT_EQ(Words(image)[0], c.expected) << c.name;
  }
}

TEST(LightImage, ScalesChannelsWithinTheByteRange) {
  struct Case {
    int32_t light;
    uint32_t pixel, expected;
  };
  const Case cases[] = {
      {50, 0x11C86401, 0x11FF9602},   // 200 -> 255, 100 -> 150, 1 -> 2 (half up)
      {-50, 0x00C86401, 0x00643200},  // 1 + (-0.5 rounded away from zero) = 0
      {-200, 0x00FFFFFF, 0x00000000},
      {0, 0x00123456, 0x00123456},
  };
  for (const Case& c : cases) {
    CanvasImage image = FromRows(1, 1, {c.pixel});
    LightImage(image, c.light);
    EXPECT_EQ(Words(image)[0], c.expected) << "light " << c.light;
  }
}

TEST(ColourOperations, SkipPixelsEqualToTheTransparentColourWord) {
  // Transparent colour value 0x0000FF (red) is pixel word 0x00FF0000. Only a
  // whole-word match is skipped: the same colour with TT 5 is changed.
  const std::vector<uint32_t> pixels = {0x00FF0000, 0x05FF0000, 0x00000000};
  struct Case {
    const char* name;
    uint32_t transparent;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {"red transparent", 0x0000FF, {0x00FF0000, 0x05FF8080, 0x00808080}},
      {"no transparent colour", NoColour, {0x00FF8080, 0x05FF8080, 0x00808080}},
  };
  for (const Case& c : cases) {
    CanvasImage trend = FromRows(3, 1, pixels, c.transparent);
    TrendImage(trend, 0xFFFFFF, 50);
    EXPECT_EQ(Words(trend), c.expected) << "trend, " << c.name;
  }
  CanvasImage light = FromRows(3, 1, {0x00400000, 0x00404040, 0x05400000}, 0x000040);
  LightImage(light, 100);
  EXPECT_EQ(Words(light), (std::vector<uint32_t>{0x00400000, 0x00808080, 0x05800000}));
}

TEST(RotateImage, QuarterTurnsAreExact) {
  // 3 x 2: 1 2 3 / 4 5 6; positive angles turn counter-clockwise.
  struct Case {
    int32_t angle;
    int32_t w, h;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {90, 2, 3, {3, 6, 2, 5, 1, 4}},   {-270, 2, 3, {3, 6, 2, 5, 1, 4}},
      {180, 3, 2, {6, 5, 4, 3, 2, 1}},  {-180, 3, 2, {6, 5, 4, 3, 2, 1}},
      {270, 2, 3, {4, 1, 5, 2, 6, 3}},  {-90, 2, 3, {4, 1, 5, 2, 6, 3}},
      {0, 3, 2, {1, 2, 3, 4, 5, 6}},    {360, 3, 2, {1, 2, 3, 4, 5, 6}},
      {-720, 3, 2, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    CanvasImage image = FromRows(3, 2, {1, 2, 3, 4, 5, 6}, 0x000000);
    image.frames[0].delay = 70;
    RotateImage(image, c.angle);
    ASSERT_EQ(image.width, c.w) << "angle " << c.angle;
    ASSERT_EQ(image.height, c.h) << "angle " << c.angle;
    EXPECT_EQ(Words(image), c.expected) << "angle " << c.angle;
    EXPECT_EQ(image.frames[0].delay, 70) << "angle " << c.angle;
    EXPECT_EQ(image.frames[0].transparentColour, 0x000000u) << "angle " << c.angle;
  }
}

TEST(RotateImage, OtherAnglesFillTheRotatedBoundingBox) {
  struct Case {
    int32_t angle, w, h, nw, nh;
  };
  const Case cases[] = {
      {45, 10, 10, 15, 15}, {30, 20, 10, 23, 19}, {-30, 20, 10, 23, 19}, {135, 10, 10, 15, 15}};
  for (const Case& c : cases) {
    CanvasImage image = FromRows(c.w, c.h, std::vector<uint32_t>(size_t(c.w) * c.h, 0x00123456));
    RotateImage(image, c.angle);
    ASSERT_EQ(image.width, c.nw) << "angle " << c.angle;
    ASSERT_EQ(image.height, c.nh) << "angle " << c.angle;
    const auto at = [&](int32_t x, int32_t y) {
      return image.frames[0].pixels[size_t(y) * image.width + x];
    };
    // Corners lie outside the turned picture and are invisible; the centre
    // is covered.
    EXPECT_EQ(at(0, 0), 0xFFFFFFFFu) << "angle " << c.angle;
    EXPECT_EQ(at(c.nw - 1, c.nh - 1), 0xFFFFFFFFu) << "angle " << c.angle;
    EXPECT_EQ(at(c.nw / 2, c.nh / 2), 0x00123456u) << "angle " << c.angle;
  }
}

TEST(RotateImage, FortyFiveDegreesMovesTheCornersOntoTheAxes) {
  // An 11 x 11 picture whose right-most column is marked: turned 45 degrees
  // counter-clockwise, the marked column runs toward the top-right.
  std::vector<uint32_t> words(121, 0x00000000);
  for (int y = 0; y < 11; ++y) words[size_t(y) * 11 + 10] = 0x00FFFFFF;
  CanvasImage image = FromRows(11, 11, words);
  RotateImage(image, 45);
  ASSERT_EQ(image.width, 16);
  const auto at = [&](int32_t x, int32_t y) { return image.frames[0].pixels[size_t(y) * 16 + x]; };
  // The middle of the right edge moves up and right along the diagonal.
  EXPECT_EQ(at(11, 4), 0x00FFFFFFu);
  EXPECT_EQ(at(4, 11), 0x00000000u);
}

}  // namespace
}  // namespace vantrel::picture
