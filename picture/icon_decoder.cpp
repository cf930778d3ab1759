// Our own icon and cursor reader: one entry of the directory, drawn over
// white the way the desktop draws an icon (AND mask, then XOR image).
#include "picture/dib_rows.h"
#include "picture/still_decoders.h"

namespace vantrel::picture::detail {

namespace {

constexpr size_t kDirectoryHeaderSize = 6;
constexpr size_t kEntrySize = 16;
constexpr uint32_t kMinInfoHeaderSize = 40;
constexpr uint32_t kWhite = 0x00FFFFFFu;

// c over white with opacity a (0..255), rounded.
inline uint32_t OverWhite(uint32_t c, uint32_t a) { return (c * a + 255 * (255 - a) + 127) / 255; }

std::optional<StillPicture> DecodePngIcon(const uint8_t* data, size_t size, DecodeFailure* failure,
                                          const DecodeLimits& limits) {
  std::optional<CanvasImage> png = DecodePng(data, size, NoColour, false, failure, limits);
  if (!png) return std::nullopt;
  if (!png->usable()) return Fail(failure, DecodeFailure::kDamaged);
  StillPicture picture;
  picture.width = png->width;
  picture.height = png->height;
  picture.pixels = std::move(png->frames.front().pixels);
  for (uint32_t& p : picture.pixels) {
    const uint32_t a = 255 - (p >> 24);  // TT is a transparency
    p = OverWhite(p & 0xFF, a) | (OverWhite((p >> 8) & 0xFF, a) << 8) |
        (OverWhite((p >> 16) & 0xFF, a) << 16);
  }
  return picture;
}

std::optional<StillPicture> DecodeDibIcon(const uint8_t* data, size_t size, DecodeFailure* failure,
                                          const DecodeLimits& limits) {
  if (size < kMinInfoHeaderSize) return Fail(failure, DecodeFailure::kDamaged);
  const uint32_t infoSize = ReadLe32(data);
  if (infoSize < kMinInfoHeaderSize) return Fail(failure, DecodeFailure::kUnsupported);
  const int64_t width = static_cast<int32_t>(ReadLe32(data + 4));
  const int64_t storedHeight = static_cast<int32_t>(ReadLe32(data + 8));
  const unsigned bits = ReadLe16(data + 14);
  const uint32_t compression = ReadLe32(data + 16);
  const uint32_t coloursUsed = ReadLe32(data + 32);
  if (!DibFormatSupported(compression, bits)) return Fail(failure, DecodeFailure::kUnsupported);
  // The stored height counts the XOR image and the AND mask; rows bottom up.
  const int64_t height = storedHeight / 2;
  if (const DecodeFailure f = FrameSizeFailure(width, height, limits); f != DecodeFailure::kNone)
    return Fail(failure, f);

  const uint64_t paletteCount = DibPaletteCount(bits, coloursUsed);
  const uint64_t xorStart = uint64_t{infoSize} + paletteCount * 4;
  const uint64_t xorStride = DibStride(static_cast<uint64_t>(width), bits);
  const uint64_t maskStart = xorStart + xorStride * static_cast<uint64_t>(height);
  const uint64_t maskStride = DibStride(static_cast<uint64_t>(width), 1);
  // The XOR image must be there whole; mask rows that are missing count as opaque.
  if (xorStart > size ||
      maskStart - xorStride + DibRowBytes(static_cast<uint64_t>(width), bits) > size)
    return Fail(failure, DecodeFailure::kDamaged);

  uint32_t palette[256];
  ReadDibPalette(data + infoSize, paletteCount, palette);

  std::optional<StillPicture> picture = AllocateStillPicture(width, height);
  if (!picture) return Fail(failure, DecodeFailure::kTooLarge);
  const size_t w = static_cast<size_t>(width);

  // A 32-bit image whose alpha bytes are not all 0 is blended with them.
  bool useAlpha = false;
  if (bits == 32) {
    for (int64_t y = 0; y < height && !useAlpha; ++y) {
      const uint8_t* row = data + xorStart + static_cast<uint64_t>(y) * xorStride;
      for (size_t x = 0; x < w; ++x)
        if (row[4 * x + 3] != 0) {
          useAlpha = true;
          break;
        }
    }
  }

  for (int64_t y = 0; y < height; ++y) {
    const uint64_t stored = static_cast<uint64_t>(height - 1 - y);
    const uint8_t* xorRow = data + xorStart + stored * xorStride;
    uint32_t* out = picture->pixels.data() + static_cast<size_t>(y) * w;
    if (useAlpha) {
      for (size_t x = 0; x < w; ++x) {
        const uint8_t* p = xorRow + 4 * x;
        const uint32_t a = p[3];
        out[x] = OverWhite(p[0], a) | (OverWhite(p[1], a) << 8) | (OverWhite(p[2], a) << 16);
      }
      continue;
    }
    DecodeDibRow(xorRow, bits, w, palette, out);
    // Over white: a set mask bit keeps white and the XOR colour inverts it
    // (black in the XOR image gives white, the usual transparent pixel).
    const uint64_t maskRowStart = maskStart + stored * maskStride;
    if (maskRowStart + DibRowBytes(w, 1) > size) continue;
    const uint8_t* maskRow = data + maskRowStart;
    for (size_t x = 0; x < w; ++x)
      if ((maskRow[x >> 3] >> (7 - (x & 7))) & 1) out[x] ^= kWhite;
  }
  return picture;
}

}  // namespace

std::optional<StillPicture> DecodeIcon(const uint8_t* data, size_t size, DecodeFailure* failure,
                                       const DecodeLimits& limits) {
  if (data == nullptr || size < kDirectoryHeaderSize)
    return Fail(failure, DecodeFailure::kUnknownKind);
  const unsigned type = ReadLe16(data + 2);
  const size_t count = ReadLe16(data + 4);
  if (ReadLe16(data) != 0 || (type != 1 && type != 2) || count == 0)
    return Fail(failure, DecodeFailure::kUnknownKind);
  if (count * kEntrySize > size - kDirectoryHeaderSize)
    return Fail(failure, DecodeFailure::kDamaged);

  // The first 32-pixel-wide entry with more than 15 colours, else the last.
  const uint8_t* entry = data + kDirectoryHeaderSize + (count - 1) * kEntrySize;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = data + kDirectoryHeaderSize + i * kEntrySize;
    if (e[0] == 32 && e[2] > 15) {
      entry = e;
      break;
    }
  }
  const uint64_t offset = ReadLe32(entry + 12);
  uint64_t length = ReadLe32(entry + 8);
  if (offset >= size) return Fail(failure, DecodeFailure::kDamaged);
  if (length > size - offset) length = size - offset;  // the image's own header decides
  const uint8_t* image = data + offset;
  const size_t imageSize = static_cast<size_t>(length);
  if (HasPngSignature(image, imageSize)) return DecodePngIcon(image, imageSize, failure, limits);
  return DecodeDibIcon(image, imageSize, failure, limits);
}

}  // namespace vantrel::picture::detail
