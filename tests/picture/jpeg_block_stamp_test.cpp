/*
 * Checks that a mark can be put on a JPEG by rewriting just the MCUs beneath it, and that a
 * rectangle can be decoded on its own with the pixels of a full decode. Generated backgrounds of
 * several samplings and codings are crossed with rectangles and mark positions. StampJpegBlocks
 * asks the mark for its place and then has it blend itself into decoded pixels. The output is
 * compared with the input as coefficients, pixels and markers, and with a full composition by
 * PSNR. Files that cannot be stamped must give a reason and no output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "picture/blend.h"
#include "picture/decode.h"
#include "picture/jpeg_block_stamp.h"
#include "tests/support/case_names.h"
#include "tests/support/picture_writers.h"

namespace vantrel::picture {
namespace {

using testing::JpegCoefficients;
using testing::JpegFixture;

// 203 x 147: neither side a whole number of MCUs, so the last MCU column
// and row are partial.
constexpr int32_t kWidth = 203;
// With 16-pixel MCUs, 203 = 12 x 16 + 11 and 147 = 9 x 16 + 3; with 8-pixel MCUs both sides leave
// 3.
constexpr int32_t kHeight = 147;

// Photograph-like samples: smooth gradients with a little grain.
std::vector<uint8_t> Photo(int32_t w, int32_t h, int components) {
  std::vector<uint8_t> s;
  // The fixed seed gives the same picture on every run. The generator relies on unsigned
  // wrap-around, and n below lies between -3 and 3.
  uint32_t noise = 12345;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int n = static_cast<int>((noise >> 16) % 7) - 3;
      auto clamp = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
      const uint8_t r = clamp(40 + x * 180 / w + n);
      const uint8_t g = clamp(200 - y * 150 / h + n);
      const uint8_t b = clamp(90 + static_cast<int>(60 * std::sin((x + y) / 9.0)) + n);
      // Grey takes the mean of the three channels. The fourth component stays between 17 and 23,
      // so it varies a little without dominating the picture.
      if (components == 1)
        s.push_back(clamp((r + g + b) / 3));
      else if (components == 4)
        s.insert(s.end(), {r, g, b, clamp(n + 20)});
      else
        s.insert(s.end(), {r, g, b});
    }
  }
  return s;
}

struct Background {
  const char* name;
  int components;
  int lumaH, lumaV;
  bool progressive;
  unsigned restartInterval;
  bool arithmetic;
};

// RefusalCases picks entries 0, 3 and 4 by index, as a baseline, a grey and a progressive file, so
// new entries belong at the end. The names become parts of test names and must be unique.
const Background kBackgrounds[] = {
    {"yuv420", 3, 2, 2, false, 0, false},        {"yuv422", 3, 2, 1, false, 0, false},
    {"yuv444", 3, 1, 1, false, 0, false},        {"grey", 1, 1, 1, false, 0, false},
    {"progressive420", 3, 2, 2, true, 0, false}, {"restart420", 3, 2, 2, false, 3, false},
    {"arithmetic444", 3, 1, 1, false, 0, true},
};

// The markers every background carries, to be kept byte for byte.
std::vector<std::pair<int, std::vector<uint8_t>>> Markers() {
  // The Exif signature, then a big-endian TIFF header whose directory at offset 8 has no entries.
  std::vector<uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
  // 300 bytes need a non-zero high byte in the segment length, so both length bytes have to be
  // carried over correctly.
  std::vector<uint8_t> icc(300);
  for (size_t i = 0; i < icc.size(); ++i) icc[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> comment = {'m', 'a', 'd', 'e', ' ', 'h', 'e', 'r', 'e'};
  return {{JPEG_APP0 + 1, exif},
          {JPEG_APP0 + 2, icc},
          {JPEG_COM, comment},
          {JPEG_APP0 + 13, {1, 2, 3}}};
}

std::vector<uint8_t> MakeBackground(const Background& b, int quality = 90) {
  JpegFixture f;
  f.width = kWidth;
  f.height = kHeight;
  f.components = b.components;
  f.quality = quality;
  f.progressive = b.progressive;
  f.lumaH = b.lumaH;
  f.lumaV = b.lumaV;
  f.restartInterval = b.restartInterval;
  f.arithmetic = b.arithmetic;
  f.markers = Markers();
  f.samples = Photo(kWidth, kHeight, b.components);
  return testing::WriteJpeg(f);
}

// A failed decode becomes a default StillPicture, so the width assertions in the tests report it
// and no empty optional is dereferenced.
StillPicture Decode(const std::vector<uint8_t>& file) {
  std::optional<StillPicture> p = DecodeStill(file.data(), file.size());
  return p ? std::move(*p) : StillPicture{};
}

// A 61 x 45 logo-like mark: a frame of black (the transparent colour), an
// invisible hole, an opaque disc and a half-transparent band, in colour.
struct MarkFrame {
  static constexpr int32_t kW = 61, kH = 45;
  std::vector<uint32_t> pixels;
  bool grey = false;
  MarkFrame() : pixels(static_cast<size_t>(kW) * kH) {
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        uint32_t p;
        // The order of the tests below shapes the mark: the hole (radius 6) is cut from the disc
        // (radius about 17) because it is tested first, and the disc covers the band. Pixel (30,
        // 35) has dy = 13 and 169 < 300, so it is red although y > 30.
        const int32_t dx = x - 30, dy = y - 22;
        if (x < 3 || y < 3)
          p = 0x000000;  // black: shows nothing
        else if (dx * dx + dy * dy < 36)
          p = 0xFF00FF00;  // invisible
        else if (dx * dx + dy * dy < 300)
          p = 0x00C02030;  // opaque red
        else if (y > 30)
          p = 0x80F0F0F0;  // half-transparent white
        else
          p = 0x302060C0;  // mostly opaque blue
        pixels[static_cast<size_t>(y) * kW + x] = p;
      }
  }
  // Copies green into red and blue and keeps the top byte, so the transparency pattern survives:
  // 0x00C02030 becomes 0x00202020, and black stays the transparent colour. Grey backgrounds need
  // this, since a coloured mark on them is refused.
  void MakeGrey() {
    for (uint32_t& p : pixels) {
      const uint32_t v = (p >> 8) & 0xFF;
      p = (p & 0xFF000000u) | (v << 16) | (v << 8) | v;
    }
    grey = true;
  }
};

// TestMark and FullComposition must blend with the same value, or comparing their results would
// mean nothing.
constexpr int32_t kAlpha = 30;

// Composes the frame at (x, y) as the canvas blends an object.
class TestMark : public BlockMark {
 public:
  TestMark(const MarkFrame& frame, int64_t x, int64_t y) : frame_(frame), x_(x), y_(y) {}
  // The rectangle is returned unclipped and may start at negative coordinates or lie wholly
  // outside the picture; clipping it is left to the stamping code.
  std::optional<PixelRect> Place(int32_t, int32_t, std::string*) override {
    return PixelRect{x_, y_, x_ + MarkFrame::kW, y_ + MarkFrame::kH};
  }
  void Compose(uint32_t* pixels, int32_t left, int32_t top, int32_t width,
               int32_t height) override {
    // Counted so that the test can require exactly one call when the mark touches the picture and
    // none when it does not.
    ++composed;
    // The buffer starts at (left, top) of the picture, so the mark's position is made relative to
    // it: a mark at (77, 53) in a buffer starting at (64, 48) goes to (13, 5). The offset is
    // negative where the mark sticks out to the left or above.
    BlendImage(pixels, width, height, frame_.pixels.data(), MarkFrame::kW, MarkFrame::kH,
               static_cast<int32_t>(x_ - left), static_cast<int32_t>(y_ - top), 0, 0, MarkFrame::kW,
               MarkFrame::kH, kAlpha, 0x000000);
  }
  int composed = 0;

 private:
  // Held by reference, so the frame must outlive the mark, and any MakeGrey call must come before
  // the stamping.
  const MarkFrame& frame_;
  int64_t x_, y_;
};

// The full composition: the whole decoded background with the mark on it.
PixelBuffer FullComposition(const StillPicture& background, const MarkFrame& frame, int64_t x,
                            int64_t y) {
  PixelBuffer out = background.pixels;
  BlendImage(out.data(), background.width, background.height, frame.pixels.data(), MarkFrame::kW,
             MarkFrame::kH, static_cast<int32_t>(x), static_cast<int32_t>(y), 0, 0, MarkFrame::kW,
             MarkFrame::kH, kAlpha, 0x000000);
  // Clears the top byte so that the result holds plain 0x00RRGGBB words.
  for (uint32_t& p : out) p &= 0x00FFFFFFu;
  return out;
}

// Works over the red, green and blue bytes inside r and ignores the top byte. Pixels are indexed
// without a bounds check, so r must already be clipped to the picture. An error of 1 in every
// channel gives 10 x log10(65025), about 48.1 dB.
double Psnr(const PixelBuffer& a, const PixelBuffer& b, int32_t width, const PixelRect& r) {
  double sum = 0;
  int64_t n = 0;
  for (int64_t y = r.top; y < r.bottom; ++y)
    for (int64_t x = r.left; x < r.right; ++x) {
      const uint32_t p = a[static_cast<size_t>(y * width + x)],
                     q = b[static_cast<size_t>(y * width + x)];
      for (int s = 0; s < 24; s += 8) {
        const double d =
            static_cast<double>((p >> s) & 0xFF) - static_cast<double>((q >> s) & 0xFF);
        sum += d * d;
        ++n;
      }
    }
  // Identical areas would divide by zero, so they get a fixed high value; an empty rectangle ends
  // here too.
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(n) / sum);
}

// Left and top belong to the rectangle, right and bottom do not, which matches how widths are
// computed as right - left.
bool Inside(const PixelRect& r, int64_t x, int64_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// ---- the decode of a rectangle -------------------------------------------

struct RectCase {
  const char* name;
  PixelRect rect;
};
// Right and bottom are exclusive, so bottom_right_corner is 13 x 7 pixels and whole ends at 203,
// 147.
const RectCase kRects[] = {
    {"top_left_pixel", {0, 0, 1, 1}},
    {"top_right", {150, 0, 203, 20}},
    {"bottom_left", {0, 130, 40, 147}},
    {"bottom_right_corner", {190, 140, 203, 147}},
    {"middle_across_mcu_edges", {31, 47, 97, 81}},
    // Edges on MCU boundaries: the outer pixels' chroma comes partly from
    // the neighbouring MCUs.
    {"whole_mcus", {16, 32, 48, 64}},
    {"whole", {0, 0, 203, 147}},
};

struct DecodeRectCase {
  Background background;
  RectCase rect;
  std::string name;
};
// Crosses every background with every rectangle. The joined names become the test names, which
// gtest requires to be unique.
std::vector<DecodeRectCase> DecodeRectCases() {
  std::vector<DecodeRectCase> cases;
  for (const Background& b : kBackgrounds)
    for (const RectCase& r : kRects) cases.push_back({b, r, std::string(b.name) + "_" + r.name});
  return cases;
}
void PrintTo(const DecodeRectCase& c, std::ostream* os) { *os << c.name; }

class DecodeJpegRectTest : public ::testing::TestWithParam<DecodeRectCase> {};

TEST_P(DecodeJpegRectTest, GivesTheFullDecodesPixelsThere) {
  const DecodeRectCase& c = GetParam();
  const std::vector<uint8_t> file = MakeBackground(c.background);
  ASSERT_FALSE(file.empty());
  const StillPicture full = Decode(file);
  ASSERT_EQ(full.width, kWidth);
  const std::optional<PixelBuffer> cut = DecodeJpegRect(file.data(), file.size(), c.rect.rect);
  ASSERT_TRUE(cut) << c.name;
  const PixelRect& r = c.rect.rect;
  const int64_t w = r.right - r.left;
  ASSERT_EQ(cut->size(), static_cast<size_t>(w * (r.bottom - r.top)));
  int mismatches = 0;
  for (int64_t y = r.top; y < r.bottom; ++y)
    for (int64_t x = r.left; x < r.right; ++x) {
      const uint32_t want = full.pixels[static_cast<size_t>(y * kWidth + x)];
      // The cut has its own origin and row width. For the rectangle from (31, 47) to (97, 81) a
      // row is 66 words, so pixel (31, 48) is word 66.
      const uint32_t got = (*cut)[static_cast<size_t>((y - r.top) * w + (x - r.left))];
      if (want != got && mismatches++ < 3)
        ADD_FAILURE() << c.name << ": pixel (" << x << ", " << y << ") " << std::hex << got
                      << " != " << want;
    }
  EXPECT_EQ(mismatches, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, DecodeJpegRectTest, ::testing::ValuesIn(DecodeRectCases()),
                         [](const auto& info) { return testing::CaseName(info.param.name); });

// ---- stamping ----------------------------------------------------------------

struct PlaceCase {
  const char* name;
  int64_t x, y;
};
// The corner places touch the partial MCUs at the right and bottom. At (-20, -9) 41 x 36 pixels of
// the mark remain visible, and at (180, 120) 23 x 27.
const PlaceCase kPlaces[] = {
    {"top_left", 0, 0},
    {"top_right", kWidth - MarkFrame::kW, 0},
    {"bottom_left", 0, kHeight - MarkFrame::kH},
    {"bottom_right", kWidth - MarkFrame::kW, kHeight - MarkFrame::kH},
    {"top_edge", 70, 0},
    {"middle", 77, 53},
    {"partly_outside_left_top", -20, -9},
    {"partly_outside_right_bottom", 180, 120},
    {"wholly_outside", 300, 20},
};

struct StampCase {
  Background background;
  PlaceCase place;
  std::string name;
};
std::vector<StampCase> StampCases() {
  std::vector<StampCase> cases;
  for (const Background& b : kBackgrounds)
    for (const PlaceCase& p : kPlaces) cases.push_back({b, p, std::string(b.name) + "_" + p.name});
  return cases;
}
void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }

class StampJpegBlocksTest : public ::testing::TestWithParam<StampCase> {};

// The whole-MCU rectangle covering the mark inside the picture.
PixelRect ExpectedBlocks(const JpegCoefficients& coefficients, int64_t x, int64_t y) {
  // An MCU spans 8 pixels times the largest sampling factor. In 4:2:0 the mark at (77, 53) ends at
  // (138, 98); rounding outwards to 16 gives (64, 48) to (144, 112). At the far edges the rounded
  // end is cut back, as from 208 to the width of 203.
  const int64_t mw = 8 * coefficients.maxH, mh = 8 * coefficients.maxV;
  const int64_t l = std::max<int64_t>(0, x), t = std::max<int64_t>(0, y);
  const int64_t r = std::min<int64_t>(kWidth, x + MarkFrame::kW);
  const int64_t b = std::min<int64_t>(kHeight, y + MarkFrame::kH);
  // A mark that misses the picture gives the all-zero rectangle, and the result must report the
  // same.
  if (r <= l || b <= t) return {};
  return {l / mw * mw, t / mh * mh, std::min<int64_t>(kWidth, (r + mw - 1) / mw * mw),
          std::min<int64_t>(kHeight, (b + mh - 1) / mh * mh)};
}

TEST_P(StampJpegBlocksTest, ChangesOnlyTheBlocksUnderTheMark) {
  const StampCase& c = GetParam();
  const std::vector<uint8_t> file = MakeBackground(c.background);
  ASSERT_FALSE(file.empty());
  MarkFrame frame;
  if (c.background.components == 1) frame.MakeGrey();
  TestMark mark(frame, c.place.x, c.place.y);
  const BlockStampResult result = StampJpegBlocks(file.data(), file.size(), mark);
  ASSERT_TRUE(result.stamped) << c.name << ": " << result.reason;

  const JpegCoefficients before = testing::ReadJpegCoefficients(file);
  const JpegCoefficients after = testing::ReadJpegCoefficients(result.file);
  ASSERT_FALSE(before.components.empty());
  ASSERT_EQ(after.components.size(), before.components.size()) << c.name;
  const PixelRect blocks = ExpectedBlocks(before, c.place.x, c.place.y);
  EXPECT_EQ(result.blocks, blocks) << c.name;
  EXPECT_EQ(mark.composed, blocks.empty() ? 0 : 1) << c.name;

  // Every coefficient of a block outside the MCU rectangle is the input's.
  size_t changedBlocks = 0;
  for (size_t ci = 0; ci < before.components.size(); ++ci) {
    const auto& b = before.components[ci];
    const auto& a = after.components[ci];
    ASSERT_EQ(a.blocksAcross, b.blocksAcross);
    ASSERT_EQ(a.blocksDown, b.blocksDown);
    // Picture pixels covered by one block of this component. In 4:2:0 a luma block covers 8 x 8
    // and a chroma block 16 x 16, so bx * bw and by * bh give the block's corner in picture
    // pixels.
    const int64_t bw = 8 * before.maxH / b.h, bh = 8 * before.maxV / b.v;
    for (uint32_t by = 0; by < b.blocksDown; ++by)
      for (uint32_t bx = 0; bx < b.blocksAcross; ++bx) {
        const bool same = std::equal(b.block(bx, by), b.block(bx, by) + 64, a.block(bx, by));
        if (!same) ++changedBlocks;
        if (!Inside(blocks, bx * bw, by * bh)) {
          ASSERT_TRUE(same) << c.name << ": component " << ci << " block (" << bx << ", " << by
                            << ")";
        }
      }
  }
  // Without this, a stamp that returned its input unchanged would pass the comparison of the
  // blocks outside.
  if (!blocks.empty()) {
    EXPECT_GT(changedBlocks, 0u) << c.name;
  }

  // Decoded, the output is the background outside the rectangle widened by
  // the one pixel the chroma upsampling reaches.
  const StillPicture bg = Decode(file);
  const StillPicture out = Decode(result.file);
  ASSERT_EQ(out.width, kWidth);
  ASSERT_EQ(out.height, kHeight);
  const bool subsampled =
      c.background.components == 3 && (c.background.lumaH > 1 || c.background.lumaV > 1);
  const int64_t reach = subsampled ? 1 : 0;
  // An empty rectangle is not widened: with a reach of 1 it would become (-1, -1) to (1, 1) and
  // excuse a change at pixel (0, 0).
  const PixelRect widened = blocks.empty() ? blocks
                                           : PixelRect{blocks.left - reach, blocks.top - reach,
                                                       blocks.right + reach, blocks.bottom + reach};
  int differences = 0;
  for (int64_t y = 0; y < kHeight; ++y)
    for (int64_t x = 0; x < kWidth; ++x)
      if (!Inside(widened, x, y) &&
          bg.pixels[static_cast<size_t>(y * kWidth + x)] !=
              out.pixels[static_cast<size_t>(y * kWidth + x)] &&
          differences++ < 3)
        ADD_FAILURE() << c.name << ": pixel (" << x << ", " << y << ") differs outside";
  EXPECT_EQ(differences, 0) << c.name;

  // Inside, one requantization away from the full composition: the
  // re-encode of the composed blocks with the file's own tables.
  if (!blocks.empty()) {
    const PixelBuffer full = FullComposition(bg, frame, c.place.x, c.place.y);
    // Clipped to the picture because Psnr reads every pixel of the rectangle it is given.
    const PixelRect markRect{std::max<int64_t>(0, c.place.x), std::max<int64_t>(0, c.place.y),
                             std::min<int64_t>(kWidth, c.place.x + MarkFrame::kW),
                             std::min<int64_t>(kHeight, c.place.y + MarkFrame::kH)};
    // The same composition written whole by libjpeg with the file's quality
    // and sampling: the error any re-encode of it has.
    JpegFixture whole;
    // Progressive, restart and arithmetic settings are not copied, since they change how
    // coefficients are stored and not their values. Quality stays at the fixture's default, which
    // has to match that of MakeBackground for a fair comparison.
    whole.width = kWidth;
    whole.height = kHeight;
    whole.components = c.background.components;
    whole.lumaH = c.background.lumaH;
    whole.lumaV = c.background.lumaV;
    for (uint32_t p : full) {
      // In a grey composition the three colour bytes are equal, so the lowest one serves as the
      // sample.
      if (whole.components == 1)
        whole.samples.push_back(static_cast<uint8_t>(p));
      else
        whole.samples.insert(
            whole.samples.end(),
            {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
    }
    const StillPicture reencoded = Decode(testing::WriteJpeg(whole));
    // Both errors are measured against the same unencoded composition and just where the mark is
    // visible, so untouched background cannot hide a bad stamp.
    const double ours = Psnr(out.pixels, full, kWidth, markRect);
    const double theirs = Psnr(reencoded.pixels, full, kWidth, markRect);
    // The blocks under the mark are those the whole re-encode makes there,
    // so the error is that of the re-encode and no more.
    EXPECT_GE(ours, theirs - 0.05) << c.name;
  }

  // Compared as whole lists, so a marker that is lost, added or altered fails the test.
  EXPECT_EQ(testing::JpegMarkers(result.file), testing::JpegMarkers(file)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(BackgroundsAndPlaces, StampJpegBlocksTest,
                         ::testing::ValuesIn(StampCases()),
                         [](const auto& info) { return testing::CaseName(info.param.name); });

// ---- files it leaves to the full composition --------------------------------

struct RefusalCase {
  const char* name;
  std::vector<uint8_t> file;
  bool colouredMark;
  // Looked up as a substring of the reason, so the message may be reworded as long as this part
  // stays in it.
  const char* reasonPart;
};

std::vector<RefusalCase> RefusalCases() {
  std::vector<RefusalCase> cases;
  JpegFixture cmyk;
  cmyk.width = 40;
  cmyk.height = 30;
  cmyk.components = 4;
  cmyk.samples = Photo(40, 30, 4);
  cases.push_back({"cmyk", testing::WriteJpeg(cmyk), false, "CMYK"});
  cases.push_back({"grey_under_a_coloured_mark", MakeBackground(kBackgrounds[3]), true, "colour"});
  // A progressive file cut after its first scans: the full decode smooths
  // the blocks whose low coefficients are still inexact.
  std::vector<uint8_t> cut = MakeBackground(kBackgrounds[4]);
  // A third of the file keeps the headers and early scans but loses later refinements.
  cut.resize(cut.size() / 3);
  cases.push_back({"progressive_cut_short", cut, false, "progressive"});
  cases.push_back({"not_a_jpeg", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, false, "header"});
  // A small file whose frame header claims 4000 x 4000 pixels: its
  // coefficient store would cost far more than its data can fill.
  std::vector<uint8_t> claims = MakeBackground(kBackgrounds[0]);
  // Finds the baseline frame header, 0xFF 0xC0. After the marker come two length bytes and one
  // precision byte, so height is at offsets 5 and 6 and width at 7 and 8, high byte first: 4000 is
  // 0x0F, 0xA0. A progressive background would use another marker and stay unpatched.
  for (size_t i = 0; i + 8 < claims.size(); ++i)
    if (claims[i] == 0xFF && claims[i + 1] == 0xC0) {
      claims[i + 5] = 4000 >> 8;
      claims[i + 6] = 4000 & 0xFF;
      claims[i + 7] = 4000 >> 8;
      claims[i + 8] = 4000 & 0xFF;
      break;
    }
  cases.push_back({"small_file_claiming_a_large_frame", claims, false, "less than a bit"});
  return cases;
}
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class StampJpegBlocksRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(StampJpegBlocksRefusalTest, SaysWhyAndMakesNothing) {
  const RefusalCase& c = GetParam();
  ASSERT_FALSE(c.file.empty());
  MarkFrame frame;
  // The mark is grey unless its colour is the thing under test, so the refusal comes from the
  // file.
  if (!c.colouredMark) frame.MakeGrey();
  TestMark mark(frame, 5, 5);
  const BlockStampResult result = StampJpegBlocks(c.file.data(), c.file.size(), mark);
  EXPECT_FALSE(result.stamped) << c.name;
  EXPECT_TRUE(result.file.empty()) << c.name;
  EXPECT_NE(result.reason.find(c.reasonPart), std::string::npos) << c.name << ": " << result.reason;
}

INSTANTIATE_TEST_SUITE_P(Files, StampJpegBlocksRefusalTest, ::testing::ValuesIn(RefusalCases()),
                         [](const auto& info) { return testing::CaseName(info.param.name); });

// A mark whose caller refuses the picture's size stops the stamp before
// any coefficient is read.
TEST(StampJpegBlocks, PlaceMayRefuseThePicture) {
  class Refusing : public BlockMark {
   public:
    std::optional<PixelRect> Place(int32_t w, int32_t h, std::string* reason) override {
      // Kept to check that the mark is told the real 203 x 147 and not a size rounded up to whole
      // MCUs.
      size = {w, h};
      *reason = "too wide";
      return std::nullopt;
    }
    // Once Place has refused, nothing may be composed, so any call fails the test.
    void Compose(uint32_t*, int32_t, int32_t, int32_t, int32_t) override { ADD_FAILURE(); }
    std::pair<int32_t, int32_t> size;
  } mark;
  const std::vector<uint8_t> file = MakeBackground(kBackgrounds[0]);
  const BlockStampResult result = StampJpegBlocks(file.data(), file.size(), mark);
  EXPECT_FALSE(result.stamped);
  // The text set by Place must come back unchanged as the reason for the result.
  EXPECT_EQ(result.reason, "too wide");
  EXPECT_EQ(mark.size, std::make_pair(kWidth, kHeight));
}

}  // namespace
}  // namespace vantrel::picture
