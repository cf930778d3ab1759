// Our own BMP reader: uncompressed 1, 4, 8, 24 and 32 bits per pixel.
#include "picture/dib_rows.h"
#include "picture/still_decoders.h"

namespace vantrel::picture::detail {

namespace {
// Turns the bytes of a BMP file into a still picture, rows top to bottom. Header fields are read
// first, then the format, the frame size, the palette's place and the extent of the pixel data are
// checked in turn, and memory for the picture is taken only once they all pass. Each refusal goes
// through Fail with its reason; after that the rows are converted one by one through the palette.
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kMinInfoHeaderSize = 40;
}  // namespace

std::optional<StillPicture> DecodeBmp(const uint8_t* data, size_t size, DecodeFailure* failure,
                                      const DecodeLimits& limits) {
  if (data == nullptr || size < 2 || data[0] != 'B' || data[1] != 'M')
    return Fail(failure, DecodeFailure::kUnknownKind);
  // These 54 bytes cover every fixed-offset read below, the last of which ends at byte 50.
  if (size < kFileHeaderSize + kMinInfoHeaderSize) return Fail(failure, DecodeFailure::kDamaged);

  const uint32_t pixelOffset = ReadLe32(data + 10);
  const uint32_t infoSize = ReadLe32(data + 14);
  // Shorter information headers (the OS/2 form) have other field layouts.
  if (infoSize < kMinInfoHeaderSize) return Fail(failure, DecodeFailure::kUnsupported);
  const int64_t storedWidth = static_cast<int32_t>(ReadLe32(data + 18));
  const int64_t storedHeight = static_cast<int32_t>(ReadLe32(data + 22));
  const unsigned bits = ReadLe16(data + 28);
  const uint32_t compression = ReadLe32(data + 30);
  const uint32_t coloursUsed = ReadLe32(data + 46);
  if (!DibFormatSupported(compression, bits)) return Fail(failure, DecodeFailure::kUnsupported);

  // The fields were widened to 64 bits first, so negating -2^31 cannot overflow.
  const int64_t width = storedWidth < 0 ? -storedWidth : storedWidth;
  const int64_t height = storedHeight < 0 ? -storedHeight : storedHeight;
  if (const DecodeFailure f = FrameSizeFailure(width, height, limits); f != DecodeFailure::kNone)
    return Fail(failure, f);

  // The palette follows the information header, whatever its length.
  const uint64_t paletteStart = uint64_t{kFileHeaderSize} + infoSize;
  const uint64_t paletteCount = DibPaletteCount(bits, coloursUsed);
  // In 64 bits, so a huge infoSize cannot wrap past the check. With a 40-byte header and 256
  // entries this is 54 + 1024 = 1078, the lowest pixelOffset accepted.
  const uint64_t headersEnd = paletteStart + paletteCount * 4;
  if (headersEnd > size || pixelOffset < headersEnd) return Fail(failure, DecodeFailure::kDamaged);

  // Every row must be there; the last row's padding may be missing.
  const uint64_t stride = DibStride(static_cast<uint64_t>(width), bits);
  const uint64_t rowBytes = DibRowBytes(static_cast<uint64_t>(width), bits);
  const uint64_t needed =
      uint64_t{pixelOffset} + stride * static_cast<uint64_t>(height - 1) + rowBytes;
  if (needed > size) return Fail(failure, DecodeFailure::kDamaged);

  uint32_t palette[256];
  ReadDibPalette(data + paletteStart, paletteCount, palette);

  std::optional<StillPicture> picture = AllocateStillPicture(width, height);
  if (!picture) return Fail(failure, DecodeFailure::kTooLarge);

  const bool bottomUp = storedHeight > 0;
  const uint8_t* rows = data + pixelOffset;
  for (int64_t y = 0; y < height; ++y) {
    // With height 3 stored bottom row first, output row 0 comes from stored row 2.
    const int64_t stored = bottomUp ? height - 1 - y : y;
    DecodeDibRow(rows + static_cast<uint64_t>(stored) * stride, bits, static_cast<size_t>(width),
                 palette, picture->pixels.data() + static_cast<size_t>(y * width));
  }
  return picture;
}

}  // namespace vantrel::picture::detail
