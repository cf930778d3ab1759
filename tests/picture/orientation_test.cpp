// EXIF orientation applied when a JPEG or PNG is decoded: one upright
// picture stored in each of the eight ways, with the matching tag, decodes
// to the same upright picture; missing or broken tags leave it as stored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "picture/decode.h"
#include "picture/orientation.h"
#include "tests/support/case_names.h"
#include "tests/support/metadata_fixtures.h"
#include "tests/support/picture_writers.h"

namespace vantrel::picture {
namespace {

// The upright picture: 3 x 2 blocks of 8 x 8 pixels, every block its own
// colour, so a block in the wrong place or a mirrored picture shows.
constexpr int32_t kUprightW = 24, kUprightH = 16;

uint32_t UprightPixel(int32_t x, int32_t y) {
  static const uint32_t kBlocks[2][3] = {{0xC81E1E, 0x1EA028, 0x1E3CC8},
                                         {0xE6DC32, 0x8C28B4, 0x32C8C8}};
  return kBlocks[y / 8][x / 8];
}

// Where the stored pixel (sx, sy) lies in the upright picture, as the tag
// describes the stored picture: which side of the upright picture its
// first row is, and which its first column is.
struct StoredWay {
  const char* name;
  uint32_t tag;
  std::function<void(int32_t sx, int32_t sy, int32_t* ux, int32_t* uy)> toUpright;
};

const StoredWay kWays[] = {
    {"row0_top_col0_left", 1,
     [](int sx, int sy, int* ux, int* uy) {
       *ux = sx;
       *uy = sy;
     }},
    {"row0_top_col0_right", 2,
     [](int sx, int sy, int* ux, int* uy) {
       *ux = kUprightW - 1 - sx;
       *uy = sy;
     }},
    {"row0_bottom_col0_right", 3,
     [](int sx, int sy, int* ux, int* uy) {
       *ux = kUprightW - 1 - sx;
       *uy = kUprightH - 1 - sy;
     }},
    {"row0_bottom_col0_left", 4,
     [](int sx, int sy, int* ux, int* uy) {
       *ux = sx;
       *uy = kUprightH - 1 - sy;
     }},
    {"row0_left_col0_top", 5,
     [](int sx, int sy, int* ux, int* uy) {
       *ux = sy;
       *uy = sx;
     }},
    {"row0_right_col0_top", 6,
     [](int sx, int sy, int* ux, int* uy) {
       *ux = kUprightW - 1 - sy;
       *uy = sx;
     }},
    {"row0_right_col0_bottom", 7,
     [](int sx, int sy, int* ux, int* uy) {
       *ux = kUprightW - 1 - sy;
       *uy = kUprightH - 1 - sx;
     }},
    {"row0_left_col0_bottom", 8,
     [](int sx, int sy, int* ux, int* uy) {
       *ux = sy;
       *uy = kUprightH - 1 - sx;
     }},
};

enum class Kind { kJpeg, kPng };

// RGB samples of the upright picture stored the given way; *w and *h the
// stored size.
std::vector<uint8_t> StoredSamples(const StoredWay& way, int32_t* w, int32_t* h) {
  const bool swapped = way.tag >= 5;
  *w = swapped ? kUprightH : kUprightW;
  *h = swapped ? kUprightW : kUprightH;
  std::vector<uint8_t> samples;
  for (int32_t sy = 0; sy < *h; ++sy)
    for (int32_t sx = 0; sx < *w; ++sx) {
      int32_t ux = 0, uy = 0;
      way.toUpright(sx, sy, &ux, &uy);
      const uint32_t p = UprightPixel(ux, uy);
      samples.insert(samples.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    }
  return samples;
}

std::vector<uint8_t> StoredFile(Kind kind, const std::vector<uint8_t>& samples, int32_t w,
                                int32_t h, const std::vector<uint8_t>& exif) {
  if (kind == Kind::kJpeg) {
    testing::JpegFixture f;
    f.width = static_cast<uint32_t>(w);
    f.height = static_cast<uint32_t>(h);
    f.quality = 100;
    f.lumaH = f.lumaV = 1;
    f.samples = samples;
    f.metadata.exif = exif;
    return testing::WriteJpeg(f);
  }
  testing::PngFixture f;
  f.width = static_cast<uint32_t>(w);
  f.height = static_cast<uint32_t>(h);
  f.colourType = 2;
  f.rows = samples;
  f.metadata.exif = exif;
  return testing::WritePng(f);
}

// Every pixel of the decoded image against expected(x, y), within tolerance
// per channel (flat JPEG blocks decode within a step or two).
void ExpectPicture(const CanvasImage& image, int32_t w, int32_t h,
                   const std::function<uint32_t(int32_t, int32_t)>& expected, int tolerance,
                   const std::string& what) {
  ASSERT_TRUE(image.usable()) << what;
  ASSERT_EQ(image.width, w) << what;
  ASSERT_EQ(image.height, h) << what;
  int wrong = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t got = image.frames[0].pixels[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
      const uint32_t want = expected(x, y);
      for (int shift = 0; shift < 24; shift += 8) {
        const int d = std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF));
        if (d > tolerance && wrong++ < 3)
          ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << std::hex << got
                        << ", want " << want;
      }
    }
}

struct OrientationCase {
  const char* name;
  Kind kind;
  const StoredWay* way;
};
void PrintTo(const OrientationCase& c, std::ostream* os) { *os << c.name; }

class OrientationTest : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(OrientationTest, EveryStoredWayDecodesToTheSameUprightPicture) {
  const OrientationCase& c = GetParam();
  int32_t w = 0, h = 0;
  const std::vector<uint8_t> samples = StoredSamples(*c.way, &w, &h);
  testing::ExifFixture exif;
  exif.orientation = c.way->tag;
  exif.bigEndian = c.way->tag % 2 == 0;  // both byte orders
  const std::vector<uint8_t> file = StoredFile(c.kind, samples, w, h, testing::MakeExif(exif));
  ASSERT_FALSE(file.empty()) << c.name;
  EXPECT_EQ(StoredOrientation(file.data(), file.size()), int32_t(c.way->tag)) << c.name;
  ExpectPicture(DecodePicture(file, NoColour, false), kUprightW, kUprightH, UprightPixel,
                c.kind == Kind::kJpeg ? 3 : 0, c.name);
}

std::vector<OrientationCase> AllWays() {
  std::vector<OrientationCase> cases;
  static std::vector<std::string> names;
  names.reserve(16);
  for (Kind kind : {Kind::kJpeg, Kind::kPng})
    for (const StoredWay& way : kWays) {
      names.push_back(std::string(kind == Kind::kJpeg ? "jpeg_" : "png_") +
                      std::to_string(way.tag) + "_" + way.name);
      cases.push_back({names.back().c_str(), kind, &way});
    }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Ways, OrientationTest, ::testing::ValuesIn(AllWays()),
                         testing::ParamCaseName());

// Tags that do not say how to turn the picture: it stays as stored.
struct IgnoredTagCase {
  const char* name;
  std::function<std::vector<uint8_t>()> exif;
};
void PrintTo(const IgnoredTagCase& c, std::ostream* os) { *os << c.name; }

class IgnoredTagTest : public ::testing::TestWithParam<IgnoredTagCase> {};

TEST_P(IgnoredTagTest, PictureStaysAsStored) {
  const IgnoredTagCase& c = GetParam();
  // Stored the way orientation 6 would need, so any turn shows.
  const StoredWay& way = kWays[5];
  int32_t w = 0, h = 0;
  const std::vector<uint8_t> samples = StoredSamples(way, &w, &h);
  auto stored = [&](int32_t x, int32_t y) {
    const uint8_t* p = &samples[(static_cast<size_t>(y) * w + x) * 3];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  };
  for (Kind kind : {Kind::kJpeg, Kind::kPng}) {
    const std::vector<uint8_t> file = StoredFile(kind, samples, w, h, c.exif());
    ASSERT_FALSE(file.empty()) << c.name;
    const std::string what = std::string(c.name) + (kind == Kind::kJpeg ? " (JPEG)" : " (PNG)");
    EXPECT_EQ(StoredOrientation(file.data(), file.size()), 1) << what;
    ExpectPicture(DecodePicture(file, NoColour, false), w, h, stored, kind == Kind::kJpeg ? 3 : 0,
                  what);
  }
}

std::vector<uint8_t> ExifWith(std::optional<uint32_t> orientation, bool ascii = false) {
  testing::ExifFixture f;
  f.orientation = orientation;
  f.asciiOrientation = ascii;
  return testing::MakeExif(f);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, IgnoredTagTest,
    ::testing::Values(
        IgnoredTagCase{"no_exif", [] { return std::vector<uint8_t>(); }},
        IgnoredTagCase{"exif_without_orientation", [] { return ExifWith(std::nullopt); }},
        IgnoredTagCase{"orientation_0", [] { return ExifWith(0); }},
        IgnoredTagCase{"orientation_9", [] { return ExifWith(9); }},
        IgnoredTagCase{"orientation_65535", [] { return ExifWith(65535); }},
        IgnoredTagCase{"orientation_as_text", [] { return ExifWith(6, true); }},
        IgnoredTagCase{"block_cut_inside_its_directory",
                       [] {
                         std::vector<uint8_t> e = ExifWith(6);
                         e.resize(12);
                         return e;
                       }},
        IgnoredTagCase{"directory_offset_past_the_end",
                       [] {
                         std::vector<uint8_t> e = ExifWith(6);
                         e[4] = e[5] = e[6] = 0x7F;  // little-endian IFD0 offset
                         return e;
                       }},
        IgnoredTagCase{"not_a_tiff_header", [] { return std::vector<uint8_t>(40, 0x5A); }}),
    testing::ParamCaseName());

TEST(OrientationTransparency, AutomaticTransparentColourIsTheUprightTopLeftPixel) {
  // Turned half round, the upright top-left pixel is the stored bottom-right.
  const StoredWay& way = kWays[2];
  int32_t w = 0, h = 0;
  const std::vector<uint8_t> samples = StoredSamples(way, &w, &h);
  testing::ExifFixture exif;
  exif.orientation = 3;
  const std::vector<uint8_t> file = StoredFile(Kind::kPng, samples, w, h, testing::MakeExif(exif));
  const CanvasImage image = DecodePicture(file, NoColour, true);
  ASSERT_TRUE(image.usable());
  EXPECT_EQ(image.frames[0].transparentColour, PixelToColour(UprightPixel(0, 0)));
}

}  // namespace
}  // namespace vantrel::picture
