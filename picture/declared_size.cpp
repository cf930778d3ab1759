#include "picture/declared_size.h"

#include <algorithm>

#include "picture/image.h"

namespace vantrel::picture {
namespace {

uint32_t Le16(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }
uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

std::optional<DeclaredSize> Png(const uint8_t* d, size_t n) {
  // Signature, IHDR length and type, then width and height.
  if (n < 24) return std::nullopt;
  return DeclaredSize{Be32(d + 16), Be32(d + 20), 1};
}

// Walks the blocks of a GIF to count its images, without decoding any.
std::optional<DeclaredSize> Gif(const uint8_t* d, size_t n) {
  if (n < 13) return std::nullopt;
  DeclaredSize s{Le16(d + 6), Le16(d + 8), 0};
  size_t pos = 13;
  if (d[10] & 0x80) pos += 3u * (2u << (d[10] & 7));
  auto skipSubBlocks = [&] {
    while (pos < n) {
      const size_t len = d[pos++];
      if (len == 0) return;
      pos += len;
    }
  };
  while (pos < n) {
    const uint8_t kind = d[pos++];
    if (kind == 0x2C) {
      if (pos + 9 > n) break;
      const uint8_t flags = d[pos + 8];
      pos += 9;
      if (flags & 0x80) pos += 3u * (2u << (flags & 7));
      ++pos;  // the code size
      skipSubBlocks();
      ++s.frames;
    } else if (kind == 0x21) {
      ++pos;  // the label
      skipSubBlocks();
    } else {
      break;  // the trailer, or bytes that end the stream for the decoder too
    }
  }
  s.frames = std::max<uint64_t>(s.frames, 1);
  return s;
}

std::optional<DeclaredSize> Bmp(const uint8_t* d, size_t n) {
  if (n < 26) return std::nullopt;
  const uint32_t header = Le32(d + 14);
  if (header == 12) return DeclaredSize{Le16(d + 18), Le16(d + 20), 1};
  const int64_t w = static_cast<int32_t>(Le32(d + 18));
  const int64_t h = static_cast<int32_t>(Le32(d + 22));
  return DeclaredSize{w < 0 ? -w : w, h < 0 ? -h : h, 1};
}

std::optional<DeclaredSize> Pcx(const uint8_t* d, size_t n) {
  if (n < 12) return std::nullopt;
  const int64_t w = int64_t{Le16(d + 8)} - Le16(d + 4) + 1;
  const int64_t h = int64_t{Le16(d + 10)} - Le16(d + 6) + 1;
  return DeclaredSize{std::max<int64_t>(w, 0), std::max<int64_t>(h, 0), 1};
}

// The largest image of an icon directory, as its entry or its own header
// (a PNG inside the icon) says.
std::optional<DeclaredSize> Icon(const uint8_t* d, size_t n) {
  const size_t count = Le16(d + 4);
  DeclaredSize s{0, 0, 1};
  for (size_t i = 0; i < count && 6 + 16 * (i + 1) <= n; ++i) {
    const uint8_t* e = d + 6 + 16 * i;
    int64_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    const size_t offset = Le32(e + 12);
    if (offset < n && n - offset >= 24 && d[offset] == 0x89 && d[offset + 1] == 'P') {
      w = Be32(d + offset + 16);
      h = Be32(d + offset + 20);
    } else if (offset < n && n - offset >= 12) {
      w = std::max<int64_t>(w, static_cast<int32_t>(Le32(d + offset + 4)));
      h = std::max<int64_t>(h, static_cast<int32_t>(Le32(d + offset + 8)) / 2);
    }
    if (w * h > s.width * s.height) s = DeclaredSize{w, h, 1};
  }
  return s;
}

std::optional<DeclaredSize> Jpeg(const uint8_t* d, size_t n) {
  // The first start-of-frame marker holds the size.
  size_t pos = 2;
  while (pos + 4 <= n) {
    if (d[pos] != 0xFF) {
      ++pos;
      continue;
    }
    const uint8_t marker = d[pos + 1];
    if (marker == 0xFF) {
      ++pos;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      pos += 2;
      continue;
    }
    const size_t len = (size_t{d[pos + 2]} << 8) | d[pos + 3];
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (pos + 9 > n) return std::nullopt;
      return DeclaredSize{(int64_t{d[pos + 7]} << 8) | d[pos + 8],
                          (int64_t{d[pos + 5]} << 8) | d[pos + 6], 1};
    }
    if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // no frame before the data
    pos += 2 + len;
  }
  return std::nullopt;
}

}  // namespace

std::optional<DeclaredSize> ReadDeclaredSize(const uint8_t* d, size_t n) {
  if (!d || n < 6) return std::nullopt;
  if (n >= 8 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G') return Png(d, n);
  if (d[0] == 'G' && d[1] == 'I' && d[2] == 'F' && d[3] == '8') return Gif(d, n);
  if (d[0] == 'B' && d[1] == 'M') return Bmp(d, n);
  if (d[0] == 0xFF && d[1] == 0xD8) return Jpeg(d, n);
  const uint32_t type = Le16(d + 2);
  if (Le16(d) == 0 && (type == 1 || type == 2) && Le16(d + 4) != 0) return Icon(d, n);
  if (d[0] == 0x0A && d[1] <= 5 && d[2] == 1) return Pcx(d, n);
  return std::nullopt;
}

uint64_t DecodedBytesBound(const DeclaredSize& s) {
  if (!FrameSizeAllowed(s.width, s.height)) return 0;  // refused right after the header
  const uint64_t frame = static_cast<uint64_t>(s.width) * static_cast<uint64_t>(s.height);
  // Every frame is a full screen; the frames together stay within the
  // total limit, and a GIF's working screen comes beside them.
  const uint64_t frames = std::min(s.frames * frame, kMaxTotalPixelWords);
  return 4 * (frames + (s.frames > 1 ? frame : 0));
}

}  // namespace vantrel::picture
