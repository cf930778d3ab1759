// Our own PCX reader: run-length coded 8-bit palette and 1-bit black and
// white images with one plane.
#include <new>
#include <vector>

#include "picture/dib_rows.h"
#include "picture/still_decoders.h"

namespace vantrel::picture::detail {

namespace {
constexpr size_t kHeaderSize = 128;
// Marker byte 12 followed by 256 entries of red, green, blue at the file end.
constexpr size_t kPaletteBlockSize = 769;
// One run (two bytes) expands to at most 63 bytes.
constexpr uint64_t kMaxRunExpansion = 32;
}  // namespace

std::optional<StillPicture> DecodePcx(const uint8_t* data, size_t size, DecodeFailure* failure,
                                      const DecodeLimits& limits) {
  if (data == nullptr || size < 4 || data[0] != 0x0A || data[2] != 1)
    return Fail(failure, DecodeFailure::kUnknownKind);
  if (size <= kHeaderSize) return Fail(failure, DecodeFailure::kDamaged);
  const unsigned version = data[1];
  const unsigned bits = data[3];
  const unsigned planes = data[65];
  if (version > 5) return Fail(failure, DecodeFailure::kUnknownKind);
  if (planes != 1 || (bits != 8 && bits != 1)) return Fail(failure, DecodeFailure::kUnsupported);

  const int64_t xMin = ReadLe16(data + 4), yMin = ReadLe16(data + 6);
  const int64_t xMax = ReadLe16(data + 8), yMax = ReadLe16(data + 10);
  const int64_t width = xMax - xMin + 1;
  const int64_t height = yMax - yMin + 1;
  if (const DecodeFailure f = FrameSizeFailure(width, height, limits); f != DecodeFailure::kNone)
    return Fail(failure, f);
  const uint64_t bytesPerLine = ReadLe16(data + 66);
  if (bytesPerLine < DibRowBytes(static_cast<uint64_t>(width), bits))
    return Fail(failure, DecodeFailure::kDamaged);

  // The 8-bit palette sits in the last 769 bytes; the runs end before it.
  // 1-bit images are black and white.
  uint32_t palette[256] = {0u, 0x00FFFFFFu};
  size_t dataEnd = size;
  if (bits == 8) {
    if (size < kHeaderSize + kPaletteBlockSize) return Fail(failure, DecodeFailure::kDamaged);
    const uint8_t* block = data + size - kPaletteBlockSize;
    if (block[0] != 12) return Fail(failure, DecodeFailure::kDamaged);
    ReadRgbPalette(block + 1, 256, palette);
    dataEnd = size - kPaletteBlockSize;
  }

  // Runs cannot expand the bytes there are beyond this: refuse before allocating.
  const uint64_t decodedSize = bytesPerLine * static_cast<uint64_t>(height);
  if (decodedSize > (dataEnd - kHeaderSize) * kMaxRunExpansion)
    return Fail(failure, DecodeFailure::kDamaged);

  std::optional<StillPicture> picture = AllocateStillPicture(width, height);
  if (!picture) return Fail(failure, DecodeFailure::kTooLarge);
  std::vector<uint8_t> line;
  try {
    line.resize(static_cast<size_t>(bytesPerLine));
  } catch (const std::bad_alloc&) {
    return Fail(failure, DecodeFailure::kTooLarge);
  }

  // Runs may carry on from one line into the next.
  const uint8_t* in = data + kHeaderSize;
  const uint8_t* const end = data + dataEnd;
  uint8_t runValue = 0;
  uint64_t runLeft = 0;
  for (int64_t y = 0; y < height; ++y) {
    size_t filled = 0;
    while (filled < line.size()) {
      if (runLeft == 0) {
        if (in == end) return Fail(failure, DecodeFailure::kDamaged);  // truncated image data
        const uint8_t b = *in++;
        if (b > 192) {
          if (in == end) return Fail(failure, DecodeFailure::kDamaged);
          runLeft = b - 192u;
          runValue = *in++;
        } else {
          runLeft = 1;
          runValue = b;
        }
      }
      size_t n = line.size() - filled;
      if (n > runLeft) n = static_cast<size_t>(runLeft);
      for (size_t i = 0; i < n; ++i) line[filled + i] = runValue;
      filled += n;
      runLeft -= n;
    }
    // A line holds its pixels as a bitmap row does (most significant bits first).
    DecodeDibRow(line.data(), bits, static_cast<size_t>(width), palette,
                 picture->pixels.data() + static_cast<size_t>(y * width));
  }
  return picture;
}

}  // namespace vantrel::picture::detail
