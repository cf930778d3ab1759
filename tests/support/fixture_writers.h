// Tiny writers of BMP, GIF, PCX and ICO/CUR files for the decoder tests.
// They write what the tests ask for, including broken headers.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::testing {

using Bytes = std::vector<uint8_t>;

inline void PutLe16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutLe32(Bytes& b, uint32_t v) {
  PutLe16(b, v & 0xFFFF);
  PutLe16(b, v >> 16);
}
inline void SetLe16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void SetLe32(Bytes& b, size_t at, uint32_t v) {
  SetLe16(b, at, v & 0xFFFF);
  SetLe16(b, at + 2, v >> 16);
}

// ---- BMP -------------------------------------------------------------------

struct BmpFixture {
  int32_t width = 1;
  int32_t height = 1;  // stored as given; negative means top row first
  unsigned bits = 24;  // 1, 4, 8, 24, 32 (others to test refusal)
  uint32_t infoSize = 40;
  uint32_t compression = 0;
  uint32_t coloursUsed = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB per entry, written as B, G, R, 0
  uint32_t gapBeforePixels = 0;   // bytes between the palette and the pixel data
  // One value per pixel, top row first: palette index, or 0x00RRGGBB.
  std::vector<uint32_t> pixels;
};

// With coloursUsed 0 the palette is padded with black to 2^bits entries.
inline Bytes WriteBmp(const BmpFixture& fixture) {
  BmpFixture s = fixture;
  if (s.bits <= 8 && s.coloursUsed == 0 && !s.palette.empty())
    s.palette.resize(size_t{1} << s.bits, 0);
  const uint32_t w = static_cast<uint32_t>(s.width < 0 ? -s.width : s.width);
  const uint32_t h = static_cast<uint32_t>(s.height < 0 ? -s.height : s.height);
  const uint32_t stride = (w * s.bits + 31) / 32 * 4;
  const uint32_t offset =
      14 + s.infoSize + 4 * static_cast<uint32_t>(s.palette.size()) + s.gapBeforePixels;
  Bytes b;
  b.push_back('B');
  b.push_back('M');
  PutLe32(b, offset + stride * h);
  PutLe32(b, 0);
  PutLe32(b, offset);
  PutLe32(b, s.infoSize);
  PutLe32(b, static_cast<uint32_t>(s.width));
  PutLe32(b, static_cast<uint32_t>(s.height));
  PutLe16(b, 1);
  PutLe16(b, s.bits);
  PutLe32(b, s.compression);
  PutLe32(b, stride * h);
  PutLe32(b, 2835);
  PutLe32(b, 2835);
  PutLe32(b, s.coloursUsed);
  PutLe32(b, 0);
  b.resize(14 + s.infoSize, 0);  // the rest of a longer header stays zero
  for (uint32_t c : s.palette) PutLe32(b, c & 0x00FFFFFF);
  b.resize(offset, 0);
  for (uint32_t i = 0; i < h; ++i) {
    const uint32_t row = s.height > 0 ? h - 1 - i : i;  // stored order
    Bytes line(stride, 0);
    for (uint32_t x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(row) * w + x;
      const uint32_t v = at < s.pixels.size() ? s.pixels[at] : 0;
      switch (s.bits) {
        case 1: line[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8)); break;
        case 4: line[x / 2] |= static_cast<uint8_t>((v & 15) << (x % 2 ? 0 : 4)); break;
        case 8: line[x] = static_cast<uint8_t>(v); break;
        case 24:
        case 32: {
          const uint32_t bytes = s.bits / 8;
          line[x * bytes] = static_cast<uint8_t>(v);
          line[x * bytes + 1] = static_cast<uint8_t>(v >> 8);
          line[x * bytes + 2] = static_cast<uint8_t>(v >> 16);
          if (bytes == 4) line[x * 4 + 3] = 0x5A;  // ignored by readers
          break;
        }
        default: break;
      }
    }
    b.insert(b.end(), line.begin(), line.end());
  }
  return b;
}

// ---- GIF -------------------------------------------------------------------

struct LzwOptions {
  int clearEvery = 0;          // emit a clear code after this many codes (0: never by choice)
  bool deferredClear = false;  // when the table is full keep going without a clear code
  bool endCode = true;
};

// The GIF flavour of LZW: variable-width codes, least significant bit first.
inline Bytes LzwEncode(const std::vector<uint8_t>& indices, int minCodeSize, LzwOptions o = {}) {
  const int clear = 1 << minCodeSize;
  const int end = clear + 1;
  Bytes out;
  uint32_t acc = 0;
  int accBits = 0;
  int width = minCodeSize + 1;
  auto emit = [&](int code) {
    acc |= static_cast<uint32_t>(code) << accBits;
    accBits += width;
    while (accBits >= 8) {
      out.push_back(static_cast<uint8_t>(acc));
      acc >>= 8;
      accBits -= 8;
    }
  };
  std::map<std::pair<int, uint8_t>, int> table;
  int nextFree = end + 1;
  int sinceClear = 0;
  auto reset = [&]() {
    emit(clear);
    table.clear();
    nextFree = end + 1;
    width = minCodeSize + 1;
    sinceClear = 0;
  };
  reset();
  int current = -1;
  for (uint8_t k : indices) {
    if (current < 0) {
      current = k;
      continue;
    }
    auto it = table.find({current, k});
    if (it != table.end()) {
      current = it->second;
      continue;
    }
    emit(current);
    ++sinceClear;
    if (nextFree < 4096) {
      table[{current, k}] = nextFree++;
      if (nextFree > (1 << width) && width < 12) ++width;
    } else if (!o.deferredClear) {
      reset();
    }
    if (o.clearEvery > 0 && sinceClear >= o.clearEvery) reset();
    current = k;
  }
  if (current >= 0) {
    emit(current);
    if (nextFree < 4096) {
      ++nextFree;
      if (nextFree > (1 << width) && width < 12) ++width;
    }
  }
  if (o.endCode) emit(end);
  if (accBits > 0) out.push_back(static_cast<uint8_t>(acc));
  return out;
}

inline void PutSubBlocks(Bytes& b, const Bytes& data) {
  for (size_t i = 0; i < data.size(); i += 255) {
    const size_t n = data.size() - i < 255 ? data.size() - i : 255;
    b.push_back(static_cast<uint8_t>(n));
    b.insert(b.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
             data.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  b.push_back(0);
}

struct GifControl {
  unsigned disposal = 0;
  bool transparent = false;
  uint8_t transparentIndex = 0;
  uint16_t delay = 0;  // hundredths of a second
};

struct GifImage {
  uint16_t left = 0, top = 0, width = 1, height = 1;
  bool interlaced = false;
  std::vector<uint32_t> localPalette;  // 0x00RRGGBB; a power of two from 2 to 256 entries
  std::optional<GifControl> control;   // graphic control extension before the image
  std::vector<uint8_t> indices;        // width * height, top row first (the writer interlaces)
  int minCodeSize = 0;                 // 0: from the palette size
  LzwOptions lzw;
  std::optional<Bytes> rawData;  // replaces the LZW bytes (minimum code size byte included)
};

struct GifFixture {
  uint16_t width = 1, height = 1;
  std::vector<uint32_t> globalPalette;  // 0x00RRGGBB; empty for none
  std::vector<GifImage> images;
  bool trailer = true;
};

inline int PaletteBits(size_t entries) {
  int bits = 1;
  while ((size_t{1} << bits) < entries) ++bits;
  return bits;
}

inline void PutPalette(Bytes& b, const std::vector<uint32_t>& palette) {
  const size_t entries = size_t{1} << PaletteBits(palette.size());
  for (size_t i = 0; i < entries; ++i) {
    const uint32_t c = i < palette.size() ? palette[i] : 0;
    b.push_back(static_cast<uint8_t>(c >> 16));
    b.push_back(static_cast<uint8_t>(c >> 8));
    b.push_back(static_cast<uint8_t>(c));
  }
}

// Rows in the order an interlaced image stores them.
inline std::vector<uint8_t> InterlaceRows(const std::vector<uint8_t>& indices, int width,
                                          int height) {
  std::vector<uint8_t> out;
  const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = start[pass]; y < height; y += step[pass])
      out.insert(out.end(), indices.begin() + y * width, indices.begin() + (y + 1) * width);
  return out;
}

inline Bytes WriteGif(const GifFixture& s) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  PutLe16(b, s.width);
  PutLe16(b, s.height);
  b.push_back(s.globalPalette.empty()
                  ? 0x70
                  : static_cast<uint8_t>(0xF0 | (PaletteBits(s.globalPalette.size()) - 1)));
  b.push_back(0);  // background colour index
  b.push_back(0);  // aspect ratio
  if (!s.globalPalette.empty()) PutPalette(b, s.globalPalette);
  for (const GifImage& im : s.images) {
    if (im.control) {
      const GifControl& c = *im.control;
      b.insert(b.end(), {0x21, 0xF9, 4});
      b.push_back(static_cast<uint8_t>((c.disposal << 2) | (c.transparent ? 1 : 0)));
      PutLe16(b, c.delay);
      b.push_back(c.transparentIndex);
      b.push_back(0);
    }
    b.push_back(0x2C);
    PutLe16(b, im.left);
    PutLe16(b, im.top);
    PutLe16(b, im.width);
    PutLe16(b, im.height);
    uint8_t packed = im.interlaced ? 0x40 : 0;
    if (!im.localPalette.empty())
      packed |= static_cast<uint8_t>(0x80 | (PaletteBits(im.localPalette.size()) - 1));
    b.push_back(packed);
    if (!im.localPalette.empty()) PutPalette(b, im.localPalette);
    if (im.rawData) {
      b.insert(b.end(), im.rawData->begin(), im.rawData->end());
      continue;
    }
    const size_t paletteSize =
        !im.localPalette.empty() ? im.localPalette.size() : s.globalPalette.size();
    int minCodeSize = im.minCodeSize ? im.minCodeSize : PaletteBits(paletteSize);
    if (minCodeSize < 2) minCodeSize = 2;
    b.push_back(static_cast<uint8_t>(minCodeSize));
    const std::vector<uint8_t> order =
        im.interlaced ? InterlaceRows(im.indices, im.width, im.height) : im.indices;
    PutSubBlocks(b, LzwEncode(order, minCodeSize, im.lzw));
  }
  if (s.trailer) b.push_back(0x3B);
  return b;
}

// ---- PCX -------------------------------------------------------------------

struct PcxFixture {
  uint16_t width = 1, height = 1;
  unsigned bits = 8;  // 8 or 1
  unsigned version = 5;
  unsigned planes = 1;
  uint16_t bytesPerLine = 0;      // 0: the smallest even count that holds a row
  std::vector<uint32_t> palette;  // 8-bit: 0x00RRGGBB, up to 256 entries
  bool writePalette = true;
  // One value per pixel, top row first: palette index or bit.
  std::vector<uint32_t> pixels;
};

// Run-length codes a line: runs of up to 63, single bytes above 192 as runs of 1.
inline void PutPcxRuns(Bytes& b, const Bytes& line) {
  for (size_t i = 0; i < line.size();) {
    size_t n = 1;
    while (i + n < line.size() && line[i + n] == line[i] && n < 63) ++n;
    if (n > 1 || line[i] > 192) {
      b.push_back(static_cast<uint8_t>(192 + n));
    }
    b.push_back(line[i]);
    i += n;
  }
}

inline uint16_t PcxBytesPerLine(const PcxFixture& s) {
  if (s.bytesPerLine) return s.bytesPerLine;
  uint32_t n = (uint32_t{s.width} * s.bits + 7) / 8;
  return static_cast<uint16_t>((n + 1) & ~1u);
}

inline Bytes WritePcx(const PcxFixture& s) {
  Bytes b(128, 0);
  b[0] = 0x0A;
  b[1] = static_cast<uint8_t>(s.version);
  b[2] = 1;
  b[3] = static_cast<uint8_t>(s.bits);
  SetLe16(b, 4, 10);  // the window need not start at 0
  SetLe16(b, 6, 20);
  SetLe16(b, 8, 10 + s.width - 1);
  SetLe16(b, 10, 20 + s.height - 1);
  b[65] = static_cast<uint8_t>(s.planes);
  const uint16_t bpl = PcxBytesPerLine(s);
  SetLe16(b, 66, bpl);
  SetLe16(b, 68, 1);
  for (uint32_t y = 0; y < s.height; ++y) {
    Bytes line(bpl, 0);
    for (uint32_t x = 0; x < s.width; ++x) {
      const size_t at = static_cast<size_t>(y) * s.width + x;
      const uint32_t v = at < s.pixels.size() ? s.pixels[at] : 0;
      if (s.bits == 8 && x < bpl) line[x] = static_cast<uint8_t>(v);
      if (s.bits == 1 && x / 8 < bpl) line[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8));
    }
    PutPcxRuns(b, line);
  }
  if (s.bits == 8 && s.writePalette) {
    b.push_back(12);
    for (size_t i = 0; i < 256; ++i) {
      const uint32_t c = i < s.palette.size() ? s.palette[i] : 0;
      b.push_back(static_cast<uint8_t>(c >> 16));
      b.push_back(static_cast<uint8_t>(c >> 8));
      b.push_back(static_cast<uint8_t>(c));
    }
  }
  return b;
}

// ---- ICO / CUR -------------------------------------------------------------

// The image of one icon entry as a DIB: header with doubled height, palette,
// XOR rows and AND mask rows, both bottom row first.
struct IconDib {
  int32_t width = 1, height = 1;
  unsigned bits = 32;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  // One value per pixel, top row first: palette index, or 0xAARRGGBB.
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> mask;  // one 0/1 per pixel, top row first; empty: all 0
  bool writeMask = true;
};

inline Bytes WriteIconDib(const IconDib& d) {
  const uint32_t w = static_cast<uint32_t>(d.width), h = static_cast<uint32_t>(d.height);
  const uint32_t stride = (w * d.bits + 31) / 32 * 4;
  const uint32_t maskStride = (w + 31) / 32 * 4;
  Bytes b;
  PutLe32(b, 40);
  PutLe32(b, w);
  PutLe32(b, 2 * h);
  PutLe16(b, 1);
  PutLe16(b, d.bits);
  PutLe32(b, 0);
  PutLe32(b, (stride + maskStride) * h);
  PutLe32(b, 0);
  PutLe32(b, 0);
  PutLe32(b, static_cast<uint32_t>(d.palette.size()));
  PutLe32(b, 0);
  for (uint32_t c : d.palette) PutLe32(b, c & 0x00FFFFFF);
  for (uint32_t i = 0; i < h; ++i) {
    const uint32_t row = h - 1 - i;
    Bytes line(stride, 0);
    for (uint32_t x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(row) * w + x;
      const uint32_t v = at < d.pixels.size() ? d.pixels[at] : 0;
      switch (d.bits) {
        case 1: line[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8)); break;
        case 4: line[x / 2] |= static_cast<uint8_t>((v & 15) << (x % 2 ? 0 : 4)); break;
        case 8: line[x] = static_cast<uint8_t>(v); break;
        case 24:
          line[3 * x] = static_cast<uint8_t>(v);
          line[3 * x + 1] = static_cast<uint8_t>(v >> 8);
          line[3 * x + 2] = static_cast<uint8_t>(v >> 16);
          break;
        case 32:
          line[4 * x] = static_cast<uint8_t>(v);
          line[4 * x + 1] = static_cast<uint8_t>(v >> 8);
          line[4 * x + 2] = static_cast<uint8_t>(v >> 16);
          line[4 * x + 3] = static_cast<uint8_t>(v >> 24);
          break;
        default: break;
      }
    }
    b.insert(b.end(), line.begin(), line.end());
  }
  if (d.writeMask) {
    for (uint32_t i = 0; i < h; ++i) {
      const uint32_t row = h - 1 - i;
      Bytes line(maskStride, 0);
      for (uint32_t x = 0; x < w; ++x) {
        const size_t at = static_cast<size_t>(row) * w + x;
        if (at < d.mask.size() && d.mask[at]) line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
      b.insert(b.end(), line.begin(), line.end());
    }
  }
  return b;
}

struct IconEntry {
  uint8_t width = 32, height = 32, colourCount = 0;
  uint16_t bitCount = 32;
  Bytes image;  // a DIB or a PNG file
};

// resourceType 1 for an icon, 2 for a cursor (whose planes and bit count
// fields hold the hot spot).
inline Bytes WriteIcon(const std::vector<IconEntry>& entries, uint16_t resourceType = 1) {
  Bytes b;
  PutLe16(b, 0);
  PutLe16(b, resourceType);
  PutLe16(b, static_cast<uint32_t>(entries.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(entries.size());
  for (const IconEntry& e : entries) {
    b.push_back(e.width);
    b.push_back(e.height);
    b.push_back(e.colourCount);
    b.push_back(0);
    PutLe16(b, resourceType == 2 ? 3 : 1);
    PutLe16(b, resourceType == 2 ? 5 : e.bitCount);
    PutLe32(b, static_cast<uint32_t>(e.image.size()));
    PutLe32(b, offset);
    offset += static_cast<uint32_t>(e.image.size());
  }
  for (const IconEntry& e : entries) b.insert(b.end(), e.image.begin(), e.image.end());
  return b;
}

// ---- Reading stored files ----------------------------------------------------

inline Bytes ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A binary PPM (P6, maxval 255) as pixel words 0x00RRGGBB; nothing if it is not one.
struct Ppm {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

inline std::optional<Ppm> ReadPpm(const std::string& path) {
  const Bytes b = ReadWholeFile(path);
  size_t pos = 0;
  auto token = [&]() {
    std::string t;
    while (pos < b.size()) {
      if (b[pos] == '#') {
        while (pos < b.size() && b[pos] != '\n') ++pos;
      } else if (b[pos] == ' ' || b[pos] == '\n' || b[pos] == '\r' || b[pos] == '\t') {
        if (!t.empty()) break;
        ++pos;
      } else {
        t.push_back(static_cast<char>(b[pos++]));
      }
    }
    return t;
  };
  if (token() != "P6") return std::nullopt;
  Ppm ppm;
  ppm.width = std::stoi(token());
  ppm.height = std::stoi(token());
  if (token() != "255") return std::nullopt;
  ++pos;  // the one white-space byte before the samples
  const size_t count = static_cast<size_t>(ppm.width) * static_cast<size_t>(ppm.height);
  if (b.size() < pos + 3 * count) return std::nullopt;
  for (size_t i = 0; i < count; ++i, pos += 3)
    ppm.pixels.push_back((uint32_t{b[pos]} << 16) | (uint32_t{b[pos + 1]} << 8) | b[pos + 2]);
  return ppm;
}

}  // namespace vantrel::testing
