// Small picture files built in code for the canvas tests: 32-bit BMP,
// RGBA PNG (stored through zlib) and GIF with frames, delays and a
// transparent index; BMP and GIF through the decoder tests' writers.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "picture/image.h"
#include "tests/support/fixture_writers.h"

namespace vantrel::canvas::testing {

// The shared fixture writers, reached as testing:: beside the canvas's own.
using namespace vantrel::testing;

inline void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 32-bit BMP of pixel words 0x00RRGGBB, rows given top to bottom.
inline picture::PictureBytes Bmp32(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
  BmpFixture bmp;
  bmp.width = w;
  bmp.height = h;
  bmp.bits = 32;
  bmp.pixels = pixels;
  return WriteBmp(bmp);
}

inline picture::PictureBytes SolidBmp(int32_t w, int32_t h, uint32_t pixel) {
  return Bmp32(w, h, std::vector<uint32_t>(static_cast<size_t>(w * h), pixel));
}

// An 8-bit RGBA PNG of pixel words 0xTTRRGGBB (alpha = 255 - TT).
inline picture::PictureBytes PngRgba(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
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

  picture::PictureBytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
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
inline picture::PictureBytes Gif(int32_t w, int32_t h, const uint32_t (&palette)[4],
                                 const std::vector<GifFrameFixture>& frames) {
  GifFixture gif;
  gif.width = static_cast<uint16_t>(w);
  gif.height = static_cast<uint16_t>(h);
  for (uint32_t c : palette) gif.globalPalette.push_back(picture::ColourToPixel(c));
  for (const GifFrameFixture& f : frames) {
    GifImage image;
    image.width = gif.width;
    image.height = gif.height;
    image.control = GifControl{
        .transparent = f.transparentIndex >= 0,
        .transparentIndex = static_cast<uint8_t>(f.transparentIndex >= 0 ? f.transparentIndex : 0),
        .delay = static_cast<uint16_t>(f.delayHundredths)};
    image.indices = f.indices;
    gif.images.push_back(std::move(image));
  }
  return WriteGif(gif);
}

}  // namespace vantrel::canvas::testing
