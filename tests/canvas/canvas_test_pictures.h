// Small picture files built in code for the canvas tests: 32-bit BMP,
// RGBA PNG (stored through zlib) and GIF with frames, delays and a
// transparent index (LZW with a clear code every two pixels, so the code
// width never grows).
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "canvas/image.h"

namespace vantrel::canvas::testing {

inline void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 32-bit BMP of pixel words 0x00RRGGBB, rows given top to bottom.
inline PictureBytes Bmp32(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
  PictureBytes out;
  const uint32_t image = static_cast<uint32_t>(w * h * 4);
  out.push_back('B');
  out.push_back('M');
  PutLe(out, 54 + image, 4);
  PutLe(out, 0, 4);
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<uint32_t>(w), 4);
  PutLe(out, static_cast<uint32_t>(h), 4);
  PutLe(out, 1, 2);
  PutLe(out, 32, 2);
  PutLe(out, 0, 4);
  PutLe(out, image, 4);
  for (int i = 0; i < 4; ++i) PutLe(out, 0, 4);
  for (int32_t y = h - 1; y >= 0; --y)
    for (int32_t x = 0; x < w; ++x) PutLe(out, pixels[static_cast<size_t>(y * w + x)] & 0xFFFFFFu, 4);
  return out;
}

inline PictureBytes SolidBmp(int32_t w, int32_t h, uint32_t pixel) {
  return Bmp32(w, h, std::vector<uint32_t>(static_cast<size_t>(w * h), pixel));
}

// An 8-bit RGBA PNG of pixel words 0xTTRRGGBB (alpha = 255 - TT).
inline PictureBytes PngRgba(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> raw;
  for (int32_t y = 0; y < h; ++y) {
    raw.push_back(0);  // filter: none
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y * w + x)];
      raw.push_back(static_cast<uint8_t>(p >> 16));
      raw.push_back(static_cast<uint8_t>(p >> 8));
      raw.push_back(static_cast<uint8_t>(p));
      raw.push_back(static_cast<uint8_t>(255 - (p >> 24)));
    }
  }
  uLongf zsize = compressBound(raw.size());
  std::vector<uint8_t> z(zsize);
  compress2(z.data(), &zsize, raw.data(), raw.size(), 6);
  z.resize(zsize);

  PictureBytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
    PutBe32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBe32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
  };
  std::vector<uint8_t> ihdr;
  PutBe32(ihdr, static_cast<uint32_t>(w));
  PutBe32(ihdr, static_cast<uint32_t>(h));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IDAT", z);
  chunk("IEND", {});
  return out;
}

struct GifFrameFixture {
  std::vector<uint8_t> indices;  // w * h palette indices 0..3
  int delayHundredths = 0;
  int transparentIndex = -1;  // -1: none
};

// A GIF with a four-entry palette (colour values 0x00BBGGRR) whose frames all
// cover the whole screen.
inline PictureBytes Gif(int32_t w, int32_t h, const uint32_t (&palette)[4],
                        const std::vector<GifFrameFixture>& frames) {
  PictureBytes out = {'G', 'I', 'F', '8', '9', 'a'};
  PutLe(out, static_cast<uint32_t>(w), 2);
  PutLe(out, static_cast<uint32_t>(h), 2);
  out.push_back(0x80 | 0x01);  // global table of 4 entries
  out.push_back(0);
  out.push_back(0);
  for (uint32_t c : palette) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
    out.push_back(static_cast<uint8_t>(c >> 16));
  }
  for (const GifFrameFixture& f : frames) {
    out.insert(out.end(), {0x21, 0xF9, 4});
    out.push_back(f.transparentIndex >= 0 ? 1 : 0);
    PutLe(out, static_cast<uint32_t>(f.delayHundredths), 2);
    out.push_back(static_cast<uint8_t>(f.transparentIndex >= 0 ? f.transparentIndex : 0));
    out.push_back(0);
    out.push_back(0x2C);
    PutLe(out, 0, 2);
    PutLe(out, 0, 2);
    PutLe(out, static_cast<uint32_t>(w), 2);
    PutLe(out, static_cast<uint32_t>(h), 2);
    out.push_back(0);
    out.push_back(2);  // minimum code size
    std::vector<uint8_t> data;
    uint32_t acc = 0;
    int bits = 0;
    auto code = [&](uint32_t c) {
      acc |= c << bits;
      bits += 3;
      while (bits >= 8) {
        data.push_back(static_cast<uint8_t>(acc));
        acc >>= 8;
        bits -= 8;
      }
    };
    for (size_t i = 0; i < f.indices.size(); ++i) {
      if (i % 2 == 0) code(4);  // clear
      code(f.indices[i]);
    }
    code(5);  // end of information
    if (bits) data.push_back(static_cast<uint8_t>(acc));
    for (size_t i = 0; i < data.size(); i += 255) {
      const size_t n = std::min<size_t>(255, data.size() - i);
      out.push_back(static_cast<uint8_t>(n));
      out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(i),
                 data.begin() + static_cast<ptrdiff_t>(i + n));
    }
    out.push_back(0);
  }
  out.push_back(0x3B);
  return out;
}

}  // namespace vantrel::canvas::testing
