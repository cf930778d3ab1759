/*
 * Checks DecodeIcon on icon and cursor files built in memory, where the result is always a picture
 * already laid over white. An IconDib or a PNG becomes the image bytes, an IconEntry holds them,
 * and WriteIcon puts the directory in front. The tests cover how mask and alpha turn into colours,
 * which directory entry is chosen, and which damaged files are refused. The last one compares
 * files from other programs with their references.
 */
#include <gtest/gtest.h>

#include <string>

#include "picture/still_decoders.h"
#include "tests/picture/decoder_test_support.h"
#include "tests/support/fixture_writers.h"
#include "tests/support/picture_writers.h"

namespace vantrel::picture {
namespace {

using testing::Bytes;
using testing::IconDib;
using testing::IconEntry;
using testing::WriteIcon;
using testing::WriteIconDib;

// Also the operand of the XOR below: colour ^ kWhite is the inverse of a colour.
constexpr uint32_t kWhite = 0xFFFFFF;

std::optional<StillPicture> Decode(const Bytes& b) {
  return detail::DecodeIcon(b.data(), b.size());
}
std::vector<uint32_t> Pixels(const StillPicture& p) { return {p.pixels.begin(), p.pixels.end()}; }

// Leaves the entry's directory fields at their defaults, since with a single entry there is
// nothing to choose between. Resource type 1 is an icon and 2 a cursor.
Bytes OneEntry(const Bytes& image, uint16_t resourceType = 1) {
  IconEntry e;
  e.image = image;
  return WriteIcon({e}, resourceType);
}

// Over white a set mask bit keeps white, which the XOR colour then inverts:
// black gives white (transparent), any other colour its inverse.
TEST(DecodeIcon, XorImageAndAndMaskOverWhite) {
  struct Case {
    const char* name;
    unsigned bits;
    std::vector<uint32_t> palette;
    std::vector<uint32_t> values;
  };
  const std::vector<uint32_t> palette16 = {0x000000, 0xFF0000, 0x00FF00,
                                           0x0000FF, 0x123456, 0x808080};
  const Case cases[] = {
      {"1 bit", 1, {0x000000, 0x20A0C0}, {0, 1, 1, 0, 1, 0}},
      {"4 bit", 4, palette16, {0, 1, 2, 3, 4, 5}},
      {"8 bit", 8, palette16, {5, 4, 3, 2, 1, 0}},
      {"24 bit", 24, {}, {0x000000, 0x102030, 0xFFFFFF, 0x0000FF, 0xABCDEF, 0x000000}},
  };
  // Shared by all depths. In the 1 bit case pixel 0 is masked black and becomes white, pixel 2 is
  // masked 0x20A0C0 and becomes 0xDF5F3F, and pixel 3 is unmasked black and stays black. The width
  // of 3 leaves rows that need padding at each depth.
  const std::vector<uint8_t> mask = {1, 0, 1, 0, 0, 1};
  for (const Case& c : cases) {
    IconDib d;
    d.width = 3;
    d.height = 2;
    d.bits = c.bits;
    d.palette = c.palette;
    d.pixels = c.values;
    d.mask = mask;
    std::optional<StillPicture> p = Decode(OneEntry(WriteIconDib(d)));
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(p->width, 3) << c.name;
    EXPECT_EQ(p->height, 2) << c.name;
    std::vector<uint32_t> expected;
    for (size_t i = 0; i < c.values.size(); ++i) {
      const uint32_t colour = c.bits <= 8 ? c.palette[c.values[i]] : c.values[i];
      expected.push_back(mask[i] ? colour ^ kWhite : colour);
    }
    EXPECT_EQ(Pixels(*p), expected) << c.name;
  }
}

TEST(DecodeIcon, AlphaOfA32BitImageBlendsOverWhite) {
  IconDib d;
  d.width = 4;
  d.height = 1;
  d.bits = 32;
  d.pixels = {0xFF102030, 0x00102030, 0x80FF0000, 0x01000000};
  // If the set bits counted, the opaque first pixel 0x102030 would come out inverted as 0xEFDFCF.
  d.mask = {1, 1, 1, 1};  // ignored while there is alpha
  std::optional<StillPicture> p = Decode(OneEntry(WriteIconDib(d)));
  ASSERT_TRUE(p);
  // 0xFF * 128 / 255 + 255 * 127 / 255, rounded: red stays 255; green and
  // blue 0 * 128 + 255 * 127 -> 127. Alpha 1 over black: 254.
  EXPECT_EQ(Pixels(*p), (std::vector<uint32_t>{0x102030, kWhite, 0xFF7F7F, 0xFEFEFE}));
}

TEST(DecodeIcon, ThirtyTwoBitsWithoutAlphaUseTheMask) {
  IconDib d;
  d.width = 3;
  d.height = 1;
  d.bits = 32;
  // Alpha is 0 in every pixel here, so the image counts as having none. The decision is for the
  // whole image: in the test above a single pixel with alpha 0 turns white, while here 0x112233 is
  // drawn as it is.
  d.pixels = {0x00000000, 0x00112233, 0x00445566};
  d.mask = {1, 0, 0};
  std::optional<StillPicture> p = Decode(OneEntry(WriteIconDib(d)));
  ASSERT_TRUE(p);
  EXPECT_EQ(Pixels(*p), (std::vector<uint32_t>{kWhite, 0x112233, 0x445566}));
}

TEST(DecodeIcon, MissingMaskCountsAsOpaque) {
  IconDib d;
  d.width = 2;
  d.height = 2;
  d.bits = 24;
  // The black corners tell the two readings apart: taken as masked they would turn white.
  d.pixels = {0, 0x010203, 0x040506, 0};
  d.writeMask = false;
  std::optional<StillPicture> p = Decode(OneEntry(WriteIconDib(d)));
  ASSERT_TRUE(p);
  EXPECT_EQ(Pixels(*p), (std::vector<uint32_t>{0, 0x010203, 0x040506, 0}));
}

TEST(DecodeIcon, ChoosesTheEntry) {
  // Each entry is a 1 x 1 picture of its own colour.
  auto entry = [](uint8_t width, uint8_t colours, uint32_t colour) {
    IconDib d;
    d.bits = 24;
    d.pixels = {colour};
    IconEntry e;
    e.width = width;
    e.colourCount = colours;
    e.image = WriteIconDib(d);
    return e;
  };
  struct Case {
    const char* name;
    std::vector<IconEntry> entries;
    uint32_t expected;
  };
  // The first entry 32 wide with at least 16 colours wins, even if a later one has more. When none
  // qualifies, the expected entry is both the last and the widest, so a change to the fallback
  // rule needs a further case to tell the two apart. The pixel value is the entry's number, except
  // for the single entry's 7.
  const Case cases[] = {
      {"first 32 wide with 16 colours", {entry(16, 16, 1), entry(32, 16, 2), entry(32, 255, 3)}, 2},
      {"32 wide with 15 colours does not qualify", {entry(32, 15, 1), entry(48, 16, 2)}, 2},
      {"0 colours (true colour) does not qualify",
       {entry(32, 0, 1), entry(16, 0, 2), entry(48, 0, 3)},
       3},
      {"a single entry", {entry(16, 2, 7)}, 7},
  };
  for (const Case& c : cases) {
    // Icons and cursors must follow the same choice.
    for (uint16_t type : {1, 2}) {
      std::optional<StillPicture> p = Decode(WriteIcon(c.entries, type));
      ASSERT_TRUE(p) << c.name << ", type " << type;
      EXPECT_EQ(Pixels(*p), std::vector<uint32_t>{c.expected}) << c.name << ", type " << type;
    }
  }
}

TEST(DecodeIcon, SizeComesFromTheImageHeader) {
  IconDib d;
  d.width = 5;
  d.height = 3;
  d.bits = 8;
  d.palette = {0x000000, 0xFFFFFF};
  IconEntry e;
  e.width = 32;  // the directory says otherwise
  e.height = 32;
  e.colourCount = 16;
  e.image = WriteIconDib(d);
  std::optional<StillPicture> p = Decode(WriteIcon({e}));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 5);
  EXPECT_EQ(p->height, 3);
}

TEST(DecodeIcon, PngEntryIsCompositedOverWhite) {
  testing::PngFixture png;
  png.width = 3;
  png.height = 1;
  png.colourType = 6;
  // Four bytes a pixel, red, green, blue, alpha. The third is blue with alpha 0x80: red and green
  // become 255 * 127 / 255 = 127, blue stays 255, giving 0x7F7FFF. The second has alpha 0 and
  // turns white whatever its colour.
  png.rows = {0x10, 0x20, 0x30, 0xFF, 0x10, 0x20, 0x30, 0x00, 0x00, 0x00, 0xFF, 0x80};
  const Bytes file = testing::WritePng(png);
  // Stops here if the fixture could not be written, so that the decoder is not blamed for it.
  ASSERT_FALSE(file.empty());
  for (uint16_t type : {1, 2}) {
    std::optional<StillPicture> p = Decode(OneEntry(file, type));
    ASSERT_TRUE(p) << "type " << type;
    EXPECT_EQ(Pixels(*p), (std::vector<uint32_t>{0x102030, kWhite, 0x7F7FFF})) << "type " << type;
  }
}

TEST(DecodeIcon, RefusesWhatItCannotRead) {
  IconDib d;
  d.width = 3;
  d.height = 2;
  d.bits = 8;
  d.palette = {0x000000, 0x00FF00};
  d.pixels = {0, 1, 0, 1, 0, 1};
  const Bytes base = OneEntry(WriteIconDib(d));
  ASSERT_TRUE(Decode(base));
  // 6 bytes of file header and one 16-byte directory entry. The edits below add offsets inside the
  // 40-byte information header: 4 width, 8 height, 14 bits per pixel, 16 compression, 32 palette
  // size.
  constexpr size_t kImage = 6 + 16;  // the DIB starts after the directory

  testing::EditedCopies edited(base);
  edited("resource type 3", [](Bytes& b) { testing::SetLe16(b, 2, 3); });
  edited("no entries", [](Bytes& b) { testing::SetLe16(b, 4, 0); });
  edited("directory past the end", [](Bytes& b) { testing::SetLe16(b, 4, 500); });
  edited("image offset past the end", [](Bytes& b) { testing::SetLe32(b, 6 + 12, 100000); });
  // The height field counts the XOR image and the mask together, so 200000 stands for 100000 rows.
  // For the same reason a height of 1 halves to no rows in the edit after this.
  edited("header claims 100000 x 100000", [&](Bytes& b) {
    testing::SetLe32(b, kImage + 4, 100000);
    testing::SetLe32(b, kImage + 8, 200000);
  });
  edited("height 1 leaves no rows", [&](Bytes& b) { testing::SetLe32(b, kImage + 8, 1); });
  edited("negative height",
         [&](Bytes& b) { testing::SetLe32(b, kImage + 8, static_cast<uint32_t>(-4)); });
  edited("information header of 12 bytes", [&](Bytes& b) { testing::SetLe32(b, kImage, 12); });
  edited("run-length compression", [&](Bytes& b) { testing::SetLe32(b, kImage + 16, 1); });
  edited("16 bits per pixel", [&](Bytes& b) { testing::SetLe16(b, kImage + 14, 16); });
  edited("palette runs past the end",
         [&](Bytes& b) { testing::SetLe32(b, kImage + 32, 0x10000000); });
  // After the header and two palette entries of 4 bytes, a row of 3 pixels is padded to 4 bytes.
  // This keeps the first row and half of the second.
  edited("XOR image cut short", [&](Bytes& b) { b.resize(kImage + 40 + 8 + 4 + 2); });
  // Overwrites just the first 8 bytes of the DIB. The signature selects the PNG path, and what
  // follows is no PNG, so the entry must fail and not be read as a DIB after all.
  edited("PNG signature, damaged PNG", [&](Bytes& b) {
    const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::copy(sig, sig + 8, b.begin() + kImage);
  });
  for (const auto& c : edited.cases()) EXPECT_FALSE(Decode(c.bytes)) << c.name;
}

// ImageMagick writes 32-bit BMP entries with alpha and mask, Pillow PNG
// entries; the reference is ImageMagick's own flattening of the chosen
// entry onto white, which rounds partly transparent pixels up to one level
// differently from the exact c * a / 255 + 255 * (255 - a) / 255.
TEST(DecodeIcon, FilesFromOtherProgramsMatchTheirReference) {
  testing::ExpectFilesMatchTheirReference({"imagemagick_icon", "pillow_icon"}, ".ico", Decode,
                                          /*channelTolerance=*/1);
}

}  // namespace
}  // namespace vantrel::picture
