// Writes the file image of an uncompressed 32-bit BMP: a 14-byte file
// header, a 40-byte information header, then the rows bottom row first.
#include "canvas/bmp_writer.h"

#include <cstring>
#include <limits>
#include <new>

namespace vantrel::canvas {
namespace {

constexpr size_t kHeaderBytes = 54;

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// One row of pixel words into file bytes with the fourth byte cleared.
void CopyRow(uint8_t* out, const uint32_t* row, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t v = row[i] & 0x00FFFFFFu;
    std::memcpy(out + 4 * i, &v, 4);  // little-endian: B, G, R, 0
  }
}

}  // namespace

PictureBytes WriteBmp32(const uint32_t* pixels, int32_t width, int32_t height) {
  if (!pixels || width <= 0 || height <= 0) return {};
  const uint64_t rowBytes = uint64_t{4} * static_cast<uint32_t>(width);
  const uint64_t imageBytes = rowBytes * static_cast<uint32_t>(height);
  // The file size field is 32 bits wide; a larger picture cannot be written.
  if (imageBytes + kHeaderBytes > std::numeric_limits<uint32_t>::max()) return {};
  PictureBytes bytes;
  try {
    bytes.resize(static_cast<size_t>(imageBytes + kHeaderBytes));
  } catch (const std::bad_alloc&) {
    return {};
  }
  uint8_t* h = bytes.data();
  h[0] = 'B';
  h[1] = 'M';
  Put32(h + 2, static_cast<uint32_t>(imageBytes + kHeaderBytes));
  Put32(h + 6, 0);  // two reserved words
  Put32(h + 10, kHeaderBytes);
  Put32(h + 14, 40);
  Put32(h + 18, static_cast<uint32_t>(width));
  Put32(h + 22, static_cast<uint32_t>(height));  // positive: bottom row first
  Put16(h + 26, 1);
  Put16(h + 28, 32);
  Put32(h + 30, 0);
  Put32(h + 34, static_cast<uint32_t>(imageBytes));
  Put32(h + 38, 0);
  Put32(h + 42, 0);
  Put32(h + 46, 0);
  Put32(h + 50, 0);
  uint8_t* out = h + kHeaderBytes;
  const size_t w = static_cast<size_t>(width);
  for (int32_t y = height - 1; y >= 0; --y, out += rowBytes)
    CopyRow(out, pixels + static_cast<size_t>(y) * w, w);
  return bytes;
}

}  // namespace vantrel::canvas
