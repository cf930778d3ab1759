// Little-endian field reads, palettes and device-independent bitmap rows,
// shared by our own readers. Internal to the decoders.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrel::picture::detail {

inline uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Bytes of one stored row of width pixels at bits per pixel, padded to 4.
inline uint64_t DibStride(uint64_t width, unsigned bits) { return (width * bits + 31) / 32 * 4; }
// Bytes that carry pixels in one row (the padding excluded).
inline uint64_t DibRowBytes(uint64_t width, unsigned bits) { return (width * bits + 7) / 8; }

// The pixel formats the readers take: uncompressed 1, 4, 8, 24 or 32 bits.
inline bool DibFormatSupported(uint32_t compression, unsigned bits) {
  return compression == 0 && (bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32);
}

// Entries of the palette after the information header: coloursUsed, or all
// 2^bits when that is 0; none for more than 8 bits.
inline uint64_t DibPaletteCount(unsigned bits, uint32_t coloursUsed) {
  if (bits > 8) return 0;
  return coloursUsed != 0 ? coloursUsed : (uint64_t{1} << bits);
}

// Fills a 256-entry palette of pixel words from count 4-byte entries
// (blue, green, red, reserved); the entries not given are black, those
// beyond 256 are not read.
inline void ReadDibPalette(const uint8_t* p, uint64_t count, uint32_t* palette256) {
  for (uint32_t i = 0; i < 256; ++i) palette256[i] = 0;
  if (count > 256) count = 256;
  for (uint32_t i = 0; i < count; ++i, p += 4)
    palette256[i] = uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
}

// Fills a 256-entry palette of pixel words from count (at most 256) 3-byte
// entries (red, green, blue), as GIF and PCX store them; the entries not
// given are black.
inline void ReadRgbPalette(const uint8_t* p, uint32_t count, uint32_t* palette256) {
  for (uint32_t i = 0; i < 256; ++i) palette256[i] = 0;
  for (uint32_t i = 0; i < count; ++i, p += 3)
    palette256[i] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

// Converts one stored row into opaque pixel words 0x00RRGGBB. bits is 1, 4,
// 8, 24 or 32; palette images index palette256 (most significant bits first).
inline void DecodeDibRow(const uint8_t* src, unsigned bits, size_t width,
                         const uint32_t* palette256, uint32_t* out) {
  switch (bits) {
    case 1:
      for (size_t x = 0; x < width; ++x) out[x] = palette256[(src[x >> 3] >> (7 - (x & 7))) & 1];
      break;
    case 4:
      for (size_t x = 0; x < width; ++x)
        out[x] = palette256[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
      break;
    case 8:
      for (size_t x = 0; x < width; ++x) out[x] = palette256[src[x]];
      break;
    case 24:
      for (size_t x = 0; x < width; ++x, src += 3)
        out[x] = uint32_t{src[0]} | (uint32_t{src[1]} << 8) | (uint32_t{src[2]} << 16);
      break;
    case 32:
      for (size_t x = 0; x < width; ++x, src += 4)
        out[x] = uint32_t{src[0]} | (uint32_t{src[1]} << 8) | (uint32_t{src[2]} << 16);
      break;
    default: break;
  }
}

}  // namespace vantrel::picture::detail
