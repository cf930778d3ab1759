// Writes the file image of an uncompressed 32-bit BMP: a 14-byte file
// header, a 40-byte information header, then the rows bottom row first.
#include "picture/bmp_writer.h"

#include <cstring>
#include <limits>
#include <new>

#include "picture/pixel_memory.h"

namespace vantrel::picture {
namespace {

constexpr size_t kHeaderBytes = kBmp32HeaderBytes;

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// Clears the fourth byte of n pixels stored from p (at any alignment).
void ClearFourthBytes(uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t v;
    std::memcpy(&v, p + 4 * i, 4);
    v &= 0x00FFFFFFu;  // little-endian: B, G, R, 0
    std::memcpy(p + 4 * i, &v, 4);
  }
}

}  // namespace

void WriteBmp32Header(uint8_t* h, int32_t width, int32_t height) {
  const uint32_t imageBytes = 4u * static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
  h[0] = 'B';
  h[1] = 'M';
  Put32(h + 2, static_cast<uint32_t>(kHeaderBytes) + imageBytes);
  Put32(h + 6, 0);  // two reserved words
  Put32(h + 10, kHeaderBytes);
  Put32(h + 14, 40);
  Put32(h + 18, static_cast<uint32_t>(width));
  Put32(h + 22, static_cast<uint32_t>(height));  // positive: bottom row first
  Put16(h + 26, 1);
  Put16(h + 28, 32);
  Put32(h + 30, 0);
  Put32(h + 34, imageBytes);
  Put32(h + 38, 0);
  Put32(h + 42, 0);
  Put32(h + 46, 0);
  Put32(h + 50, 0);
}

PictureBytes WriteBmp32(const uint32_t* pixels, int32_t width, int32_t height) {
  if (!pixels || width <= 0 || height <= 0) return {};
  const uint64_t rowBytes = uint64_t{4} * static_cast<uint32_t>(width);
  const uint64_t imageBytes = rowBytes * static_cast<uint32_t>(height);
  // The file size field is 32 bits wide; a larger picture cannot be written.
  if (imageBytes + kHeaderBytes > std::numeric_limits<uint32_t>::max()) return {};
  const size_t total = static_cast<size_t>(imageBytes + kHeaderBytes);
  PictureBytes bytes;
  try {
    // One allocation of the final size. The rows are appended, not written
    // over a zero-filled block, so every byte is written once from memory;
    // the fourth bytes are then cleared while the row is still in cache.
    bytes.reserve(total);
    AdviseLargePixelBlock(bytes.data(), total);
    bytes.resize(kHeaderBytes);
  } catch (const std::bad_alloc&) {
    return {};
  }
  WriteBmp32Header(bytes.data(), width, height);
  const size_t w = static_cast<size_t>(width);
  for (int32_t y = height - 1; y >= 0; --y) {
    const uint8_t* row = reinterpret_cast<const uint8_t*>(pixels + static_cast<size_t>(y) * w);
    const size_t at = bytes.size();
    bytes.insert(bytes.end(), row, row + rowBytes);  // within the reserved capacity
    ClearFourthBytes(bytes.data() + at, w);
  }
  return bytes;
}

}  // namespace vantrel::picture
