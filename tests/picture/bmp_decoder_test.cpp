/*
 * Decodes BMP files built in memory by WriteBmp and compares the pixels with known colours, then
 * damages one good file in many ways and expects no picture. The accepted cases cover the bit
 * depths 1, 4, 8, 24 and 32 in both row orders, longer information headers, short palettes, a gap
 * before the pixels and a missing last padding byte. A final test compares files from ImageMagick
 * with stored references. Decoded rows come out top row first whatever order the file stores them
 * in.
 */
#include <gtest/gtest.h>

#include <string>

#include "picture/still_decoders.h"
#include "tests/picture/decoder_test_support.h"
#include "tests/support/fixture_writers.h"

namespace vantrel::picture {
namespace {

using testing::BmpFixture;
using testing::Bytes;
using testing::WriteBmp;

std::optional<StillPicture> Decode(const Bytes& b) { return detail::DecodeBmp(b.data(), b.size()); }

// Copies into a plain vector so that results compare directly with the expected lists.
std::vector<uint32_t> Pixels(const StillPicture& p) { return {p.pixels.begin(), p.pixels.end()}; }

// Eight entries, so index 7 is the last one that has a colour of its own.
const std::vector<uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                        0xFFFFFF, 0x123456, 0xABCDEF, 0x808080};

// A 3 x 2 picture of each bit depth; values are indices for palette images.
struct DepthCase {
  const char* name;
  unsigned bits;
  std::vector<uint32_t> palette;
  // Given top row first for either sign of the height; the fixture writer puts the rows into file
  // order.
  std::vector<uint32_t> values;
  std::vector<uint32_t> expected;
};

std::vector<DepthCase> DepthCases() {
  return {
      {"1 bit",
       1,
       {0x102030, 0xF0E0D0},
       {1, 0, 1, 0, 0, 1},
       {0xF0E0D0, 0x102030, 0xF0E0D0, 0x102030, 0x102030, 0xF0E0D0}},
      {"4 bit",
       4,
       kPalette,
       {1, 2, 3, 7, 6, 5},
       {0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0xABCDEF, 0x123456}},
      {"8 bit",
       8,
       kPalette,
       {4, 5, 6, 0, 1, 2},
       {0xFFFFFF, 0x123456, 0xABCDEF, 0x000000, 0xFF0000, 0x00FF00}},
      {"24 bit",
       24,
       {},
       {0x010203, 0xA0B0C0, 0xFFFFFF, 0x000000, 0x7F8081, 0xFE0001},
       {0x010203, 0xA0B0C0, 0xFFFFFF, 0x000000, 0x7F8081, 0xFE0001}},
      {"32 bit",
       32,
       {},
       {0x010203, 0xA0B0C0, 0xFFFFFF, 0x000000, 0x7F8081, 0xFE0001},
       {0x010203, 0xA0B0C0, 0xFFFFFF, 0x000000, 0x7F8081, 0xFE0001}},
  };
}

TEST(DecodeBmp, EveryBitDepthBothRowOrders) {
  for (const DepthCase& c : DepthCases()) {
    // A negative height marks a file stored top row first. The pixel lists are the same for both
    // signs, and the decoded height must come out as 2, without the sign.
    for (int32_t height : {2, -2}) {
      BmpFixture s;
      // A width of 3 leaves rows that need padding to four bytes at every depth but 32: at 24
      // bits, 9 bytes are stored as 12.
      s.width = 3;
      s.height = height;
      s.bits = c.bits;
      s.palette = c.palette;
      s.pixels = c.values;
      const std::string name =
          std::string(c.name) + (height < 0 ? ", top row first" : ", bottom row first");
      std::optional<StillPicture> p = Decode(WriteBmp(s));
      ASSERT_TRUE(p) << name;
      EXPECT_EQ(p->width, 3) << name;
      EXPECT_EQ(p->height, 2) << name;
      EXPECT_EQ(Pixels(*p), c.expected) << name;
    }
  }
}

TEST(DecodeBmp, PaletteFollowsLongerInformationHeaders) {
  // The palette starts at 14 + infoSize, so a decoder that assumed offset 54 would take header
  // fields for colours with the longer sizes.
  for (uint32_t infoSize : {40u, 52u, 56u, 108u, 124u}) {
    BmpFixture s;
    s.width = 3;
    s.height = 2;
    s.bits = 8;
    s.infoSize = infoSize;
    s.palette = kPalette;
    s.coloursUsed = static_cast<uint32_t>(kPalette.size());
    s.pixels = {1, 2, 3, 4, 5, 6};
    std::optional<StillPicture> p = Decode(WriteBmp(s));
    ASSERT_TRUE(p) << "header " << infoSize;
    EXPECT_EQ(Pixels(*p),
              (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x123456, 0xABCDEF}))
        << "header " << infoSize;
  }
}

TEST(DecodeBmp, IndicesBeyondThePaletteAreBlack) {
  BmpFixture s;
  s.width = 4;
  s.height = 1;
  s.bits = 8;
  s.palette = {0x112233, 0x445566};
  s.coloursUsed = 2;
  // Index 1 is the last with a colour. Index 2 is just past the palette and 255 the largest a byte
  // can hold; both decode to black and do not fail the file.
  s.pixels = {0, 1, 2, 255};
  std::optional<StillPicture> p = Decode(WriteBmp(s));
  ASSERT_TRUE(p);
  EXPECT_EQ(Pixels(*p), (std::vector<uint32_t>{0x112233, 0x445566, 0, 0}));
}

TEST(DecodeBmp, PixelDataOffsetIsHonoured) {
  BmpFixture s;
  s.width = 2;
  s.height = 1;
  s.bits = 24;
  // The rows do not follow the headers directly here, so they are found only through the pixel
  // offset in the file header.
  s.gapBeforePixels = 37;
  s.pixels = {0xABCDEF, 0x010203};
  std::optional<StillPicture> p = Decode(WriteBmp(s));
  ASSERT_TRUE(p);
  EXPECT_EQ(Pixels(*p), (std::vector<uint32_t>{0xABCDEF, 0x010203}));
}

TEST(DecodeBmp, LastRowWithoutItsPaddingIsRead) {
  BmpFixture s;
  s.width = 1;
  s.height = 2;
  s.bits = 24;
  s.pixels = {0x0000FF, 0x00FF00};
  Bytes b = WriteBmp(s);
  // Each row is 3 bytes of pixel and 1 of padding, so 7 bytes of pixel data remain where two full
  // rows would take 8. The size check must count the last row without its padding.
  b.pop_back();  // the stored top row is last; drop its padding byte
  std::optional<StillPicture> p = Decode(b);
  ASSERT_TRUE(p);
  EXPECT_EQ(Pixels(*p), (std::vector<uint32_t>{0x0000FF, 0x00FF00}));
}

TEST(DecodeBmp, RefusesWhatItCannotRead) {
  BmpFixture good;
  good.width = 3;
  good.height = 2;
  good.bits = 8;
  good.palette = kPalette;
  good.pixels = {1, 2, 3, 4, 5, 6};
  const Bytes base = WriteBmp(good);
  // The unedited file has to decode first; otherwise the refusals below could come from something
  // other than the edit.
  ASSERT_TRUE(Decode(base));

  testing::EditedCopies edited(base);
  // The edits use fixed header offsets: 10 pixel offset, 14 information header size, 18 width, 22
  // height, 28 bits per pixel, 30 compression, 46 colours used.
  edited("OS/2 information header", [](Bytes& b) { testing::SetLe32(b, 14, 12); });
  edited("run-length compression", [](Bytes& b) { testing::SetLe32(b, 30, 1); });
  edited("bit fields", [](Bytes& b) { testing::SetLe32(b, 30, 3); });
  edited("16 bits per pixel", [](Bytes& b) { testing::SetLe16(b, 28, 16); });
  edited("2 bits per pixel", [](Bytes& b) { testing::SetLe16(b, 28, 2); });
  // Offset 58 is just behind the first palette entry, so pixel data would overlap the other
  // colours.
  edited("pixel offset inside the palette", [](Bytes& b) { testing::SetLe32(b, 10, 54 + 4); });
  // 0x40000000 colours of 4 bytes make 2^32 bytes, which is 0 in 32-bit arithmetic; the check has
  // to work in a wider type to notice.
  edited("palette runs past the end", [](Bytes& b) { testing::SetLe32(b, 46, 0x40000000); });
  edited("pixel offset past the end", [](Bytes& b) { testing::SetLe32(b, 10, 0xFFFFFFF0u); });
  // The last row holds 3 pixel bytes and 1 of padding. Cutting 2 bytes takes a real pixel, unlike
  // the missing padding accepted above.
  edited("truncated row", [](Bytes& b) { b.resize(b.size() - 2); });
  // 100000 x 100000 is 10^10 pixels, more than 32 bits can count, in a file that holds six.
  edited("header claims 100000 x 100000", [](Bytes& b) {
    testing::SetLe32(b, 18, 100000);
    testing::SetLe32(b, 22, 100000);
  });
  edited("header claims 100000 x -100000", [](Bytes& b) {
    testing::SetLe32(b, 18, 100000);
    testing::SetLe32(b, 22, static_cast<uint32_t>(-100000));
  });
  edited("width 0", [](Bytes& b) { testing::SetLe32(b, 18, 0); });
  // -2^31 has no positive counterpart in 32 bits, so it cannot simply be negated to get the number
  // of rows.
  edited("height of the smallest int", [](Bytes& b) { testing::SetLe32(b, 22, 0x80000000u); });
  edited("information header size past the end",
         [](Bytes& b) { testing::SetLe32(b, 14, 0xFFFFFFF0u); });
  // One byte short of the 14-byte file header plus the 40-byte information header.
  edited("only 53 bytes", [](Bytes& b) { b.resize(53); });
  edited("not BM", [](Bytes& b) { b[1] = 'A'; });

  for (const auto& c : edited.cases()) EXPECT_FALSE(Decode(c.bytes)) << c.name;
}

// Files written by ImageMagick, against what ImageMagick decodes from them.
TEST(DecodeBmp, FilesFromOtherProgramsMatchTheirReference) {
  testing::ExpectFilesMatchTheirReference({"imagemagick_palette8", "imagemagick_palette4_v3header",
                                           "imagemagick_rgb24", "imagemagick_mono"},
                                          ".bmp", Decode);
  // ImageMagick's default for 8-bit palettes is run-length coding.
  EXPECT_FALSE(
      Decode(testing::ReadWholeFile(std::string(VANTREL_TEST_DATA) + "/imagemagick_rle8.bmp")));
}

}  // namespace
}  // namespace vantrel::picture
