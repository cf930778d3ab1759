/*
 * Checks the byte layout that WriteBmp32 produces: a 54-byte header followed by rows of four bytes
 * per pixel, bottom row first. Header fields are read back with the little-endian helpers Le16 and
 * Le32, and the rows are compared byte by byte. Sizes without pixels and a null source must give
 * an empty result.
 */
#include "picture/bmp_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace vantrel::picture {
namespace {

// Each byte is widened to unsigned before the shift; a byte of 0x80 or more moved up by 24 would
// overflow a signed int.
uint32_t Le32(const PictureBytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}
uint32_t Le16(const PictureBytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8;
}

TEST(WriteBmp32, HeaderFields) {
  const std::vector<uint32_t> pixels(3 * 2, 0);
  const PictureBytes bytes = WriteBmp32(pixels.data(), 3, 2);
  ASSERT_EQ(bytes.size(), 54u + 3 * 2 * 4);
  struct Field {
    const char* name;
    size_t offset, size;
    uint32_t value;
  };
  // The sixteen fields cover all 54 header bytes without a gap. 3 x 2 pixels take 24 bytes, as
  // four-byte pixels need no row padding, and 54 + 24 gives the file size 78. The positive height
  // says that the bottom row comes first.
  const Field fields[] = {
      {"signature", 0, 2, 0x4D42}, {"file size", 2, 4, 78},     {"reserved 1", 6, 2, 0},
      {"reserved 2", 8, 2, 0},     {"pixel offset", 10, 4, 54}, {"header size", 14, 4, 40},
      {"width", 18, 4, 3},         {"height", 22, 4, 2},        {"planes", 26, 2, 1},
      {"bits", 28, 2, 32},         {"compression", 30, 4, 0},   {"image size", 34, 4, 24},
      {"x resolution", 38, 4, 0},  {"y resolution", 42, 4, 0},  {"colours used", 46, 4, 0},
      {"important", 50, 4, 0},
  };
  for (const Field& f : fields) {
    EXPECT_EQ(f.size == 2 ? Le16(bytes, f.offset) : Le32(bytes, f.offset), f.value) << f.name;
  }
}

TEST(WriteBmp32, BottomRowFirstWithTheFourthByteCleared) {
  // 2 x 3, rows top to bottom; every word carries a non-zero fourth byte.
  const std::vector<uint32_t> pixels = {0xAA010203, 0xBB040506, 0xCC070809,
                                        0xDD0A0B0C, 0xEE0D0E0F, 0xFF101112};
  const PictureBytes bytes = WriteBmp32(pixels.data(), 2, 3);
  ASSERT_EQ(bytes.size(), 54u + 24);
  const std::vector<uint8_t> rows(bytes.begin() + 54, bytes.end());
  // Each word is stored from its low byte up, as blue, green, red and a zero: 0xEE0D0E0F becomes
  // 0F 0E 0D 00.
  const std::vector<uint8_t> expected = {
      0x0F, 0x0E, 0x0D, 0, 0x12, 0x11, 0x10, 0,  // bottom row
      0x09, 0x08, 0x07, 0, 0x0C, 0x0B, 0x0A, 0,
      0x03, 0x02, 0x01, 0, 0x06, 0x05, 0x04, 0,  // top row
  };
  EXPECT_EQ(rows, expected);
}

TEST(WriteBmp32, FullCaptureOfTheStoredCanvasSize) {
  // 496 * 663 is 328848 pixels, so the image takes 1315392 bytes and the file 54 more.
  const std::vector<uint32_t> pixels(size_t(496) * 663, 0x00FFFFFF);
  const PictureBytes bytes = WriteBmp32(pixels.data(), 496, 663);
  EXPECT_EQ(bytes.size(), 1315446u);
  EXPECT_EQ(Le32(bytes, 2), 1315446u);
  EXPECT_EQ(Le32(bytes, 34), 1315392u);
}

TEST(WriteBmp32, NothingForAnEmptySize) {
  const uint32_t one = 0;
  struct Case {
    int32_t w, h;
  };
  // The source pointer is valid here, so the width or height alone must cause the empty result;
  // the null source is tried after the loop with a good size.
  for (const Case c : {Case{0, 5}, Case{5, 0}, Case{-1, 3}, Case{3, -1}}) {
    EXPECT_TRUE(WriteBmp32(&one, c.w, c.h).empty()) << c.w << " x " << c.h;
  }
  EXPECT_TRUE(WriteBmp32(nullptr, 2, 2).empty());
}

}  // namespace
}  // namespace vantrel::picture
