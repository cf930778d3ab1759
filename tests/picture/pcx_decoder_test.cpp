/*
 * Checks the PCX decoder on files built in memory: 8-bit and 1-bit pictures must give the expected
 * RGB pixels, while damaged headers, palettes or run data must give no picture. Most tests fill a
 * PcxFixture, turn it into bytes with WritePcx and pass those through Decode. Some cut the bytes
 * up first: the header is the first 128 bytes, the palette with its marker the last 769, and the
 * coded lines lie between.
 */
#include <gtest/gtest.h>

#include <string>

#include "picture/still_decoders.h"
#include "tests/picture/decoder_test_support.h"
#include "tests/support/fixture_writers.h"

namespace vantrel::picture {
namespace {

using testing::Bytes;
using testing::PcxFixture;
using testing::WritePcx;

std::optional<StillPicture> Decode(const Bytes& b) { return detail::DecodePcx(b.data(), b.size()); }
std::vector<uint32_t> Pixels(const StillPicture& p) { return {p.pixels.begin(), p.pixels.end()}; }

std::vector<uint32_t> Palette() {
  std::vector<uint32_t> p;
  // Red is the index itself, so no two entries share a colour and a wrong index shows. Entry 42,
  // for example, has red 42, green 213 and blue 294 & 0xFF = 38.
  for (uint32_t i = 0; i < 256; ++i) p.push_back((i << 16) | ((255 - i) << 8) | (i * 7 & 0xFF));
  return p;
}

TEST(DecodePcx, EightBitRunsAndLiterals) {
  // Runs, bytes above 192 (which must be written as runs of 1) and a run of
  // the full 63; the window does not start at 0.
  struct Case {
    const char* name;
    uint16_t width, height;
    std::vector<uint32_t> indices;
  };
  std::vector<uint32_t> long_run(70 * 2, 9);
  // A run count has six bits, so the 69 nines before this pixel need at least two runs, such as 63
  // and 6. The 200 ends the first line, between two stretches of nines.
  long_run[69] = 200;
  const Case cases[] = {
      {"3 x 2 literals", 3, 2, {1, 2, 3, 4, 5, 6}},
      {"bytes above 192", 4, 1, {193, 255, 192, 191}},
      {"runs across 70 columns", 70, 2, long_run},
      {"odd width with padding", 5, 3, {7, 7, 7, 7, 7, 0, 0, 1, 1, 1, 250, 250, 250, 250, 250}},
  };
  const std::vector<uint32_t> palette = Palette();
  for (const Case& c : cases) {
    PcxFixture s;
    s.width = c.width;
    s.height = c.height;
    s.palette = palette;
    s.pixels = c.indices;
    std::optional<StillPicture> p = Decode(WritePcx(s));
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(p->width, c.width) << c.name;
    EXPECT_EQ(p->height, c.height) << c.name;
    std::vector<uint32_t> expected;
    for (uint32_t i : c.indices) expected.push_back(palette[i]);
    EXPECT_EQ(Pixels(*p), expected) << c.name;
  }
}

TEST(DecodePcx, RunsMayCrossLines) {
  // Two lines of 4 bytes coded as one run of 8.
  PcxFixture s;
  s.width = 4;
  s.height = 2;
  s.bytesPerLine = 4;
  s.palette = Palette();
  Bytes b = WritePcx(s);
  // Only the header and the palette are taken from the fixture, whose pixels were never set. The
  // run byte 200 (192 + 8) and the value 42 are the whole of the coded data.
  Bytes coded(b.begin(), b.begin() + 128);
  coded.push_back(192 + 8);
  coded.push_back(42);
  coded.insert(coded.end(), b.end() - 769, b.end());
  std::optional<StillPicture> p = Decode(coded);
  ASSERT_TRUE(p);
  EXPECT_EQ(Pixels(*p), std::vector<uint32_t>(8, s.palette[42]));
}

TEST(DecodePcx, OneBitIsBlackAndWhite) {
  for (unsigned version : {2u, 3u, 5u}) {
    PcxFixture s;
    s.bits = 1;
    s.version = version;
    s.width = 10;
    s.height = 2;
    // Ten pixels need ten bits, so each line reaches into a second byte, whose remaining bits are
    // padding and must not become pixels.
    s.pixels = {1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    std::optional<StillPicture> p = Decode(WritePcx(s));
    ASSERT_TRUE(p) << "version " << version;
    std::vector<uint32_t> expected;
    for (uint32_t v : s.pixels) expected.push_back(v ? 0xFFFFFFu : 0u);
    EXPECT_EQ(Pixels(*p), expected) << "version " << version;
  }
}

TEST(DecodePcx, BytesPerLineFromTheHeaderIsUsed) {
  // Each line carries 3 bytes beyond the 2 pixels; they must be skipped.
  PcxFixture s;
  s.width = 2;
  s.height = 3;
  s.bytesPerLine = 5;
  s.palette = Palette();
  // All six indices differ, so padding taken for pixels would show as shifted lines.
  s.pixels = {1, 2, 3, 4, 5, 6};
  std::optional<StillPicture> p = Decode(WritePcx(s));
  ASSERT_TRUE(p);
  EXPECT_EQ(Pixels(*p), (std::vector<uint32_t>{s.palette[1], s.palette[2], s.palette[3],
                                               s.palette[4], s.palette[5], s.palette[6]}));
}

TEST(DecodePcx, RefusesWhatItCannotRead) {
  PcxFixture good;
  good.width = 3;
  good.height = 2;
  good.palette = Palette();
  good.pixels = {1, 2, 3, 4, 5, 6};
  const Bytes base = WritePcx(good);
  // The unedited file must decode, or the refusals below would prove nothing about the edits.
  ASSERT_TRUE(Decode(base));

  testing::EditedCopies edited(base);
  edited("only the header", [](Bytes& b) { b.resize(128); });
  edited("not 0x0A", [](Bytes& b) { b[0] = 0x0B; });
  edited("version 6", [](Bytes& b) { b[1] = 6; });
  edited("not run-length coded", [](Bytes& b) { b[2] = 0; });
  edited("4 bits per pixel", [](Bytes& b) { b[3] = 4; });
  edited("three planes", [](Bytes& b) { b[65] = 3; });
  edited("no palette marker", [](Bytes& b) { b[b.size() - 769] = 0; });
  // With the last byte gone, the place 769 bytes from the end falls on the byte before the marker.
  edited("palette cut off", [](Bytes& b) { b.resize(b.size() - 1); });
  edited("x max before x min", [](Bytes& b) { testing::SetLe16(b, 8, 5); });
  edited("bytes per line too small", [](Bytes& b) { testing::SetLe16(b, 66, 2); });
  edited("header claims 65535 x 65535", [](Bytes& b) {
    testing::SetLe16(b, 4, 0);
    testing::SetLe16(b, 6, 0);
    testing::SetLe16(b, 8, 65534);
    testing::SetLe16(b, 10, 65534);
    testing::SetLe16(b, 66, 65534);
  });
  edited("more lines than the runs can hold", [](Bytes& b) {
    testing::SetLe16(b, 10, 20 + 10000);  // 10001 lines from 6 data bytes
  });
  edited.Add("truncated data", [&] {
    Bytes b(base.begin(), base.begin() + 128 + 3);  // one line of two
    b.insert(b.end(), base.end() - 769, base.end());
    return b;
  }());
  // The run of two has no value left in the coded data. The next byte in the file is the palette
  // marker, which must not be used as that value.
  edited.Add("run count without its byte", [&] {
    Bytes b(base.begin(), base.begin() + 128 + 5);
    b.push_back(0xC2);
    b.insert(b.end(), base.end() - 769, base.end());
    return b;
  }());

  for (const auto& c : edited.cases()) EXPECT_FALSE(Decode(c.bytes)) << c.name;
}

// Files written by ImageMagick and Pillow, against what ImageMagick decodes.
TEST(DecodePcx, FilesFromOtherProgramsMatchTheirReference) {
  testing::ExpectFilesMatchTheirReference({"imagemagick_rgb8", "pillow_mono"}, ".pcx", Decode);
}

}  // namespace
}  // namespace vantrel::picture
