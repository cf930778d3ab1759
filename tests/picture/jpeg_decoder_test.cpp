/*
 * Exercises the JPEG decoder with files that WriteJpeg builds in memory, some of them then patched
 * or cut, and with a few files read from disk. RGB and grey results must equal libjpeg's own
 * decode word for word, while CMYK results are held to expected colours within a small tolerance.
 * Damaged input falls into two groups: a stream cut inside its scans must still give a picture of
 * full size, and one without any scan data or with an unacceptable header must give nothing.
 * Decoded pixels are 0x00RRGGBB words stored row after row, so tests index them as y * width + x.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "picture/still_decoders.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/picture_writers.h"

namespace vantrel::picture {
namespace {

using testing::JpegFixture;
using testing::ReferenceJpegRgb;
using testing::WriteJpeg;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that can't be opened yields an empty vector, not an error, so callers notice it through
  // an ASSERT on the bytes or on the decode result.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::optional<StillPicture> Decode(const std::vector<uint8_t>& file) {
  return detail::DecodeJpeg(file.data(), file.size());
}

// A smooth picture with hard-edged blocks, as samples of `components`.
std::vector<uint8_t> Gradient(uint32_t w, uint32_t h, int components) {
  std::vector<uint8_t> s;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      // Dividing by w - 1 makes the ramp end at exactly 255: with w = 64, x = 8 gives 2040 / 63 =
      // 32 and x = 63 gives 255. Width and height must therefore be at least 2, or the division is
      // by zero.
      const uint8_t r = static_cast<uint8_t>(x * 255 / (w - 1));
      const uint8_t g = static_cast<uint8_t>(y * 255 / (h - 1));
      // A chessboard of 16-pixel squares: (0, 0) gives 40, (16, 0) gives 200 and (16, 16) gives 40
      // again.
      const uint8_t b = static_cast<uint8_t>(((x / 16 + y / 16) % 2) ? 200 : 40);
      // Grey averages the two ramps only, so the chessboard appears in the blue channel of colour
      // pictures alone.
      if (components == 1)
        s.push_back(static_cast<uint8_t>((r + g) / 2));
      else
        s.insert(s.end(), {r, g, b});
    }
  }
  return s;
}

// Every pixel word has TT 0 and equals libjpeg's own RGB decode of the file.
void ExpectEqualsReference(const std::vector<uint8_t>& file, const StillPicture& picture) {
  uint32_t w = 0, h = 0;
  const std::vector<uint8_t> rgb = ReferenceJpegRgb(file, &w, &h);
  // These ASSERTs leave only this helper, not the calling test. The size checks must come before
  // the loop, which indexes picture.pixels by the reference's width and height.
  ASSERT_FALSE(rgb.empty());
  ASSERT_EQ(picture.width, static_cast<int32_t>(w));
  ASSERT_EQ(picture.height, static_cast<int32_t>(h));
  size_t mismatches = 0;
  for (size_t i = 0; i < size_t{w} * h; ++i) {
    // Samples 200, 100, 50 become 0xC86432. The top byte of the expected word is 0, so the
    // comparison also covers TT.
    const uint32_t expected =
        (uint32_t{rgb[3 * i]} << 16) | (uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
    // The counter moves only when a pixel differs. The first five differences are printed and the
    // rest just counted, so a wholly wrong picture doesn't flood the log.
    if (picture.pixels[i] != expected && mismatches++ < 5) {
      ADD_FAILURE() << "pixel " << i << ": " << std::hex << picture.pixels[i] << " != " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(DecodeJpeg, RgbAndGreyMatchTheLibrarysOwnDecode) {
  struct Case {
    const char* name;
    uint32_t w, h;
    int components;
    bool progressive;
  };
  // 64 x 48 divides evenly into 8 x 8 blocks. The other sizes end in partial blocks, where the
  // decoder has to drop padding at the right or bottom edge.
  const Case cases[] = {
      {"rgb 64x48", 64, 48, 3, false},
      {"rgb odd 37x23", 37, 23, 3, false},
      {"grey 40x30", 40, 30, 1, false},
      {"rgb progressive 50x70", 50, 70, 3, true},
      {"grey progressive 33x17", 33, 17, 1, true},
      {"rgb 1x1", 1, 1, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JpegFixture fixture;
    fixture.width = c.w;
    fixture.height = c.h;
    fixture.components = c.components;
    fixture.progressive = c.progressive;
    // Gradient can't make a picture one pixel wide or high. Only the width is tested here, so a
    // case of height 1 needs width 1 as well.
    fixture.samples =
        c.w > 1 ? Gradient(c.w, c.h, c.components) : std::vector<uint8_t>{200, 100, 50};
    const std::vector<uint8_t> file = WriteJpeg(fixture);
    const std::optional<StillPicture> picture = Decode(file);
    ASSERT_TRUE(picture.has_value());
    ExpectEqualsReference(file, *picture);
    // Close to the source too (quality 90), away from the block edges: the
    // channels are in their places.
    const size_t mid = std::min<size_t>(c.h - 1, 8) * c.w + std::min<size_t>(c.w - 1, 8);
    const uint32_t p = picture->pixels[mid];
    const uint8_t* src = fixture.samples.data() + mid * c.components;
    const int r = src[0];
    // A grey picture has one sample per pixel, so src[2] would belong to another pixel or lie past
    // the end.
    const int b = c.components == 1 ? src[0] : src[2];
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), r, 12);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), b, 12);
    if (c.components == 1) {
      EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF) << "grey on all three channels";
    }
  }
}

TEST(DecodeJpeg, TruncatedStreamStillDecodesToItsSize) {
  JpegFixture fixture;
  fixture.width = 120;
  fixture.height = 90;
  fixture.samples = Gradient(120, 90, 3);
  const std::vector<uint8_t> file = WriteJpeg(fixture);
  // The cuts go from losing just the last two bytes to keeping 700. The shortest must still reach
  // past the first scan header, because a file with no scan data is refused, and the file itself
  // must be longer than 700 bytes, as the length is passed on unchecked.
  for (const size_t keep : {file.size() - 2, file.size() * 2 / 3, size_t{700}}) {
    SCOPED_TRACE(keep);
    const std::optional<StillPicture> picture = detail::DecodeJpeg(file.data(), keep);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, 120);
    EXPECT_EQ(picture->height, 90);
    EXPECT_EQ(picture->pixels[0] >> 24, 0u);
  }
  // The first rows are there as in the whole file.
  const std::optional<StillPicture> whole = Decode(file);
  const std::optional<StillPicture> cut = detail::DecodeJpeg(file.data(), file.size() * 2 / 3);
  ASSERT_TRUE(whole && cut);
  // Pixel (7, 5), index 607, lies in the topmost row of blocks, whose data comes early enough in
  // the stream to survive the cut.
  EXPECT_EQ(cut->pixels[5 * 120 + 7], whole->pixels[5 * 120 + 7]);
}

TEST(DecodeJpeg, CmykGivesInvertedCmykAsRgb) {
  struct Case {
    const char* name;
    bool adobe;
    uint8_t c, m, y, k;
    // In the Adobe rows each channel is the ink byte times the K byte over 255: 128 with K 255
    // gives 0x80, and K 0 gives black whatever the inks are. The plain rows follow the same sum
    // after each byte is replaced by 255 minus itself, so 255, 255, 0, 0 becomes 0, 0, 255.
    uint32_t expected;
  };
  // Adobe files store inverted values (255 = no ink); plain CMYK is not inverted.
  const Case cases[] = {
      {"adobe red", true, 255, 0, 0, 255, 0xFF0000},
      {"adobe white", true, 255, 255, 255, 255, 0xFFFFFF},
      {"adobe black by K", true, 255, 255, 255, 0, 0x000000},
      {"adobe half grey", true, 128, 128, 128, 255, 0x808080},
      {"plain blue", false, 255, 255, 0, 0, 0x0000FF},
      {"plain white", false, 0, 0, 0, 0, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JpegFixture fixture;
    fixture.width = 24;
    fixture.height = 16;
    fixture.components = 4;
    fixture.adobeMarker = c.adobe;
    fixture.quality = 100;
    // One flat colour everywhere keeps compression error small, which allows the tight tolerance
    // of 3 below.
    for (int i = 0; i < 24 * 16; ++i)
      fixture.samples.insert(fixture.samples.end(), {c.c, c.m, c.y, c.k});
    const std::optional<StillPicture> picture = Decode(WriteJpeg(fixture));
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, 24);
    EXPECT_EQ(picture->height, 16);
    const uint32_t p = picture->pixels[8 * 24 + 12];
    EXPECT_EQ(p >> 24, 0u);
    // Channels are compared one at a time; on the packed word, an error of 1 in red would count as
    // 65536.
    for (int shift : {16, 8, 0}) {
      EXPECT_NEAR(static_cast<int>((p >> shift) & 0xFF),
                  static_cast<int>((c.expected >> shift) & 0xFF), 3)
          << "shift " << shift;
    }
  }
}

// SOF0 with the given size, then nothing decodable.
std::vector<uint8_t> HeaderClaiming(uint16_t w, uint16_t h) {
  JpegFixture fixture;
  fixture.width = 16;
  fixture.height = 16;
  fixture.samples = Gradient(16, 16, 3);
  std::vector<uint8_t> file = WriteJpeg(fixture);
  // The bound keeps the write to i + 8 inside the file. In a frame header the marker is followed
  // by two length bytes and one precision byte, so the height starts at offset 5 and the width at
  // 7, high byte first: 65000 is stored as FD E8. Without a match the file would stay a valid 16 x
  // 16 picture.
  for (size_t i = 0; i + 9 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xC0) {
      file[i + 5] = uint8_t(h >> 8);
      file[i + 6] = uint8_t(h);
      file[i + 7] = uint8_t(w >> 8);
      file[i + 8] = uint8_t(w);
      break;
    }
  }
  return file;
}

// A small progressive stream claiming 8192 x 8192 with hundreds of empty
// scans, each of which would pass over the whole picture.
std::vector<uint8_t> ManyEmptyScans(int scans) {
  JpegFixture fixture;
  fixture.width = 16;
  fixture.height = 16;
  fixture.components = 1;
  fixture.progressive = true;
  fixture.samples.assign(256, 128);
  std::vector<uint8_t> file = WriteJpeg(fixture);
  for (size_t i = 0; i + 9 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xC2) {
      file[i + 5] = 0x20;  // height 8192
      file[i + 6] = 0x00;
      file[i + 7] = 0x20;  // width 8192
      file[i + 8] = 0x00;
      break;
    }
  }
  file.resize(file.size() - 2);  // drop the end-of-image marker
  // Each copy is 12 bytes: the marker, a header whose length field says 8, and two zero bytes as
  // scan data. 400 copies add only 4800 bytes, yet each asks for a pass over 67,108,864 samples.
  const uint8_t emptyScan[] = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01,
                               0x00, 0x01, 0x3F, 0x00, 0x00, 0x00};
  for (int i = 0; i < scans; ++i)
    file.insert(file.end(), std::begin(emptyScan), std::end(emptyScan));
  file.insert(file.end(), {0xFF, 0xD9});
  return file;
}

TEST(DecodeJpeg, RejectedInputGivesNothing) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // The empty case may hand the decoder a null pointer with size 0. 65000 x 65000 is 4,225,000,000
  // pixels, which still fits an unsigned 32-bit count but not a signed one.
  std::vector<Case> cases = {
      {"empty", {}},
      {"garbage after FF D8", {0xFF, 0xD8, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}},
      {"SOI then EOI", {0xFF, 0xD8, 0xFF, 0xD9, 0x00, 0x00}},
      {"65000 x 65000 header", HeaderClaiming(65000, 65000)},
      {"zero width header", HeaderClaiming(0, 16)},
      {"400 empty progressive scans over 8192 x 8192", ManyEmptyScans(400)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Decode(c.bytes).has_value()) << c.name;
  }
}

// The offset of the first byte after the first scan header of a file.
size_t AfterFirstScanHeader(const std::vector<uint8_t>& file) {
  // Starts after the two-byte start marker and hops from segment to segment. The length field
  // counts itself but not the marker, so a segment at 2 with length 16 puts the next one at 20.
  // This suits files whose segments follow each other without fill bytes.
  size_t pos = 2;
  while (pos + 4 <= file.size() && file[pos] == 0xFF) {
    const size_t length = (size_t{file[pos + 2]} << 8) | file[pos + 3];
    if (file[pos + 1] == 0xDA) return pos + 2 + length;
    pos += 2 + length;
  }
  ADD_FAILURE() << "no scan header";
  return file.size();
}

// A 16 x 16 stream whose frame header claims 16384 x 16384 (2^28 pixels,
// within the frame limit), cut after the first scan header.
std::vector<uint8_t> BigHeaderWithoutScanData(bool progressive, const std::vector<uint8_t>& tail) {
  JpegFixture fixture;
  fixture.width = 16;
  fixture.height = 16;
  fixture.progressive = progressive;
  fixture.samples = Gradient(16, 16, 3);
  std::vector<uint8_t> file = WriteJpeg(fixture);
  // The two modes use different frame header markers; searching for the wrong one would leave the
  // size at 16 x 16.
  const uint8_t sof = progressive ? 0xC2 : 0xC0;
  for (size_t i = 0; i + 9 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == sof) {
      file[i + 5] = 0x40;
      file[i + 6] = 0x00;
      file[i + 7] = 0x40;
      file[i + 8] = 0x00;
      break;
    }
  }
  // The size patch replaced bytes in place, so the segment offsets are unchanged and the scan
  // header can still be found by walking the lengths.
  file.resize(AfterFirstScanHeader(file));
  file.insert(file.end(), tail.begin(), tail.end());
  return file;
}

// A file whose bytes end before any scan data is damaged at once: no
// picture of the size the header claims is made.
TEST(DecodeJpeg, NoScanDataIsDamagedAndAllocatesNothingLarge) {
  struct Case {
    const char* name;
    bool progressive;
    std::vector<uint8_t> tail;  // after the first scan header
  };
  const Case cases[] = {
      {"baseline ends after the scan header", false, {}},
      {"progressive ends after the scan header", true, {}},
      {"end marker right after the scan header", false, {0xFF, 0xD9}},
      {"fill bytes and a restart marker, then the end", true, {0xFF, 0xFF, 0xFF, 0xD0, 0xFF, 0xD9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = BigHeaderWithoutScanData(c.progressive, c.tail);
    // Created after the file is built, so that the fixture's own allocations are not counted.
    testing::RecordLargestAllocation record;
    DecodeFailure failure = DecodeFailure::kNone;
    EXPECT_FALSE(detail::DecodeJpeg(file.data(), file.size(), &failure));
    EXPECT_EQ(failure, DecodeFailure::kDamaged);
    // The claimed picture would take 2^28 pixels of four bytes, 1 GiB, so a limit of 1 MiB shows
    // clearly whether it was allocated.
    EXPECT_LT(record.largest(), size_t{1} << 20);
  }
}

// Cut one byte into the scan data, the file still shows what it has at its
// full size, as with any other cut inside the scans.
TEST(DecodeJpeg, OneByteOfScanDataStillDecodes) {
  for (const bool progressive : {false, true}) {
    JpegFixture fixture;
    fixture.width = 32;
    fixture.height = 16;
    fixture.progressive = progressive;
    fixture.samples = Gradient(32, 16, 3);
    std::vector<uint8_t> file = WriteJpeg(fixture);
    // One byte more than the cut refused in the test above: together the two tests fix the border
    // between damaged and partly shown.
    file.resize(AfterFirstScanHeader(file) + 1);
    const std::optional<StillPicture> picture = Decode(file);
    ASSERT_TRUE(picture) << progressive;
    EXPECT_EQ(picture->width, 32);
    EXPECT_EQ(picture->height, 16);
  }
}

TEST(DecodeJpeg, SamplePhotoMatchesTheLibrary) {
  const std::vector<uint8_t> file = ReadFile(VANTREL_ASSETS "/sample-photo.jpg");
  ASSERT_FALSE(file.empty());
  const std::optional<StillPicture> picture = Decode(file);
  ASSERT_TRUE(picture.has_value());
  // The size is fixed here as well as compared with the reference, so replacing the sample photo
  // means changing these numbers.
  EXPECT_EQ(picture->width, 500);
  EXPECT_EQ(picture->height, 667);
  ExpectEqualsReference(file, *picture);
}

TEST(DecodeJpeg, FilesFromOtherPrograms) {
  // Progressive, from ImageMagick: exactly libjpeg's own decode.
  const std::vector<uint8_t> progressive =
      ReadFile(VANTREL_TEST_DATA "/imagemagick_progressive.jpg");
  const std::optional<StillPicture> picture = Decode(progressive);
  ASSERT_TRUE(picture.has_value());
  ExpectEqualsReference(progressive, *picture);

  // CMYK files: ImageMagick writes Adobe YCCK, Pillow Adobe CMYK, both inverted.
  struct Probe {
    uint32_t x, y, rgb;
  };
  struct Case {
    const char* file;
    int32_t w, h;
    std::vector<Probe> probes;
  };
  // Each probe stands two pixels in from the nearest picture edges, such as x = 29 in a width of
  // 32.
  const Case cases[] = {
      {"imagemagick_cmyk.jpg", 32, 16, {{2, 2, 0xFF0000}, {29, 2, 0x0000FF}}},
      {"pillow_cmyk.jpg", 16, 16, {{2, 2, 0xFF0000}, {13, 13, 0xFF0000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::optional<StillPicture> cmyk =
        Decode(ReadFile(std::string(VANTREL_TEST_DATA "/") + c.file));
    ASSERT_TRUE(cmyk.has_value());
    EXPECT_EQ(cmyk->width, c.w);
    EXPECT_EQ(cmyk->height, c.h);
    for (const Probe& p : c.probes) {
      const uint32_t got = cmyk->pixels[p.y * c.w + p.x];
      EXPECT_EQ(got >> 24, 0u);
      for (int shift : {16, 8, 0}) {
        EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF),
                    static_cast<int>((p.rgb >> shift) & 0xFF), 6)
            << "at " << p.x << "," << p.y << " shift " << shift;
      }
    }
  }
}

}  // namespace
}  // namespace vantrel::picture
