// Whole-image operations of an object's image build: nearest-neighbour
// resampling, mirroring, colour trend, brightness and rotation.
#include "picture/image_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace vantrel::picture {
namespace {

// Every frame holds exactly width x height words.
bool FramesConsistent(const CanvasImage& image) {
  if (!image.usable()) return false;
  const size_t n = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  for (const ImageFrame& f : image.frames)
    if (f.pixels.size() != n) return false;
  return true;
}

// A new size for every frame of image stays within the frame and total limits.
bool NewSizeAllowed(const CanvasImage& image, int64_t w, int64_t h) {
  return FrameSizeAllowed(w, h) &&
         static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * image.frames.size() <=
             kMaxTotalPixelWords;
}

// Per-channel lookup: table[c] is the new value of byte c, for blue, green
// and red; the fourth byte passes through.
struct ChannelTables {
  uint8_t b[256], g[256], r[256];
};

void ApplyTables(CanvasImage& image, const ChannelTables& t) {
  for (ImageFrame& f : image.frames) {
    const bool hasTransparent = f.transparentColour != NoColour;
    const uint32_t skip = ColourToPixel(f.transparentColour);
    for (uint32_t& p : f.pixels) {
      if (hasTransparent && p == skip) continue;
      p = (p & 0xFF000000u) | (uint32_t{t.r[(p >> 16) & 0xFF]} << 16) |
          (uint32_t{t.g[(p >> 8) & 0xFF]} << 8) | t.b[p & 0xFF];
    }
  }
}

// Replaces every frame by one of nw x nh words that fill(source, target)
// writes from the old frame's words; transparent colour and delay stay.
template <typename Fill>
void RebuildFrames(CanvasImage& image, int32_t nw, int32_t nh, Fill fill) {
  std::vector<ImageFrame> frames;
  frames.reserve(image.frames.size());
  for (const ImageFrame& f : image.frames) {
    ImageFrame out;
    out.transparentColour = f.transparentColour;
    out.delay = f.delay;
    out.pixels = PixelBuffer(static_cast<size_t>(nw) * static_cast<size_t>(nh));
    fill(f.pixels.data(), out.pixels.data());
    frames.push_back(std::move(out));
  }
  image.width = nw;
  image.height = nh;
  image.frames = std::move(frames);
}

// Exact quarter turns; turns counts counter-clockwise quarter turns 1..3.
void QuarterTurn(CanvasImage& image, int turns) {
  const int32_t w = image.width, h = image.height;
  const bool swap = turns != 2;
  const int32_t nw = swap ? h : w, nh = swap ? w : h;
  RebuildFrames(image, nw, nh, [&](const uint32_t* s, uint32_t* d) {
    for (int32_t y = 0; y < nh; ++y) {
      uint32_t* row = d + static_cast<size_t>(y) * nw;
      for (int32_t x = 0; x < nw; ++x) {
        int32_t sx, sy;
        if (turns == 1) {  // top-right corner comes to the top-left
          sx = w - 1 - y;
          sy = x;
        } else if (turns == 2) {
          sx = w - 1 - x;
          sy = h - 1 - y;
        } else {  // bottom-left corner comes to the top-left
          sx = y;
          sy = h - 1 - x;
        }
        row[x] = s[static_cast<size_t>(sy) * w + sx];
      }
    }
  });
}

void RotateAnyAngle(CanvasImage& image, int32_t degrees) {
  const double rad = degrees * (3.14159265358979323846 / 180.0);
  const double c = std::cos(rad), s = std::sin(rad);
  const int32_t w = image.width, h = image.height;
  // The rotated bounding box, with a little slack so that rounding noise of
  // the trigonometry does not add a row or column.
  const double bw = std::fabs(w * c) + std::fabs(h * s);
  const double bh = std::fabs(w * s) + std::fabs(h * c);
  const int64_t nw = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(bw - 1e-6)));
  const int64_t nh = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(bh - 1e-6)));
  if (!NewSizeAllowed(image, nw, nh)) {
    image = CanvasImage{};
    return;
  }
  const double cx = w / 2.0, cy = h / 2.0, ncx = nw / 2.0, ncy = nh / 2.0;
  const auto fill = [&](const uint32_t* src, uint32_t* d) {
    for (int64_t y = 0; y < nh; ++y) {
      const double dy = y + 0.5 - ncy;
      for (int64_t x = 0; x < nw; ++x) {
        const double dx = x + 0.5 - ncx;
        // Inverse of a counter-clockwise turn on screen (y grows downward).
        const double sx = std::floor(cx + dx * c - dy * s);
        const double sy = std::floor(cy + dx * s + dy * c);
        uint32_t word = 0xFFFFFFFFu;
        if (sx >= 0 && sy >= 0 && sx < w && sy < h)
          word = src[static_cast<size_t>(sy) * w + static_cast<size_t>(sx)];
        d[static_cast<size_t>(y) * nw + x] = word;
      }
    }
  };
  RebuildFrames(image, static_cast<int32_t>(nw), static_cast<int32_t>(nh), fill);
}

}  // namespace

CanvasImage ResampledNearest(const CanvasImage& source, int32_t nw, int32_t nh) {
  if (!FramesConsistent(source)) return CanvasImage{};
  nw = std::max(nw, 1);
  nh = std::max(nh, 1);
  const int32_t w = source.width, h = source.height;
  if (!NewSizeAllowed(source, nw, nh)) return CanvasImage{};
  // Fixed-point steps (source pixels per output pixel, times 256): the
  // column step from a double division, the row step from a ratio rounded
  // to single precision.
  const int64_t stepX = static_cast<int64_t>(256.0 * w / nw);
  const float f = static_cast<float>(static_cast<double>(h) / nh);
  const int64_t stepY = static_cast<int64_t>(256.0 * f);
  // Positions are ((i * 256) * step) >> 16, taken in 64 bits so that wide
  // sources do not overflow; where 32 bits would not overflow the results
  // are the same. Indices are held inside the source against rounding of
  // the single-precision row step.
  auto position = [](int64_t i, int64_t step, int32_t limit) {
    const int64_t p = ((i * 256) * step) >> 16;
    return static_cast<int32_t>(std::min<int64_t>(p, limit - 1));
  };
  try {
    CanvasImage result;
    std::vector<int32_t> columns(static_cast<size_t>(nw));
    for (int32_t x = 0; x < nw; ++x) columns[x] = position(x, stepX, w);
    result.frames.reserve(source.frames.size());
    const size_t rowWords = static_cast<size_t>(nw);
    for (const ImageFrame& frame : source.frames) {
      ImageFrame out;
      // Every output word is a whole source word, so the transparent
      // colour still names exactly the pixels it named: a zoomed picture
      // lets through what it lets through at natural size.
      out.transparentColour = frame.transparentColour;
      out.delay = frame.delay;
      out.pixels = PixelBuffer(rowWords * static_cast<size_t>(nh));
      const uint32_t* src = frame.pixels.data();
      uint32_t* dst = out.pixels.data();
      int32_t previousRow = -1;
      for (int32_t y = 0; y < nh; ++y) {
        const int32_t sy = position(y, stepY, h);
        uint32_t* row = dst + rowWords * static_cast<size_t>(y);
        if (sy == previousRow) {
          std::memcpy(row, row - rowWords, rowWords * sizeof(uint32_t));
          continue;
        }
        const uint32_t* srow = src + static_cast<size_t>(sy) * static_cast<size_t>(w);
        const int32_t* col = columns.data();
        for (size_t x = 0; x < rowWords; ++x) row[x] = srow[col[x]];
        previousRow = sy;
      }
      result.frames.push_back(std::move(out));
    }
    result.width = nw;
    result.height = nh;
    return result;
  } catch (const std::bad_alloc&) {
    return CanvasImage{};
  }
}

void FlipImage(CanvasImage& image, int32_t turnType) {
  if (turnType < 1 || turnType > 3 || !FramesConsistent(image)) return;
  const size_t w = static_cast<size_t>(image.width), h = static_cast<size_t>(image.height);
  for (ImageFrame& f : image.frames) {
    uint32_t* p = f.pixels.data();
    if (turnType & 1)
      for (size_t y = 0; y < h; ++y) std::reverse(p + y * w, p + y * w + w);
    if (turnType & 2)
      for (size_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(p + top * w, p + top * w + w, p + bottom * w);
  }
}

void TrendImage(CanvasImage& image, uint32_t trendColour, int32_t depth) {
  if (depth <= 0 || !FramesConsistent(image)) return;
  depth = std::min(depth, 100);
  const uint32_t t = ColourToPixel(trendColour);
  const int tb = t & 0xFF, tg = (t >> 8) & 0xFF, tr = (t >> 16) & 0xFF;
  ChannelTables tables;
  for (int c = 0; c < 256; ++c) {
    tables.b[c] = static_cast<uint8_t>(c + MulDivRound(tb - c, depth, 100));
    tables.g[c] = static_cast<uint8_t>(c + MulDivRound(tg - c, depth, 100));
    tables.r[c] = static_cast<uint8_t>(c + MulDivRound(tr - c, depth, 100));
  }
  ApplyTables(image, tables);
}

void LightImage(CanvasImage& image, int32_t light) {
  if (light == 0 || !FramesConsistent(image)) return;
  ChannelTables tables;
  for (int c = 0; c < 256; ++c) {
    const int64_t v = std::clamp<int64_t>(c + MulDivRound(c, light, 100), 0, 255);
    tables.b[c] = tables.g[c] = tables.r[c] = static_cast<uint8_t>(v);
  }
  ApplyTables(image, tables);
}

void RotateImage(CanvasImage& image, int32_t angle) {
  const int32_t degrees = angle % 360;
  if (degrees == 0 || !FramesConsistent(image)) return;
  try {
    if (degrees % 90 == 0) {
      QuarterTurn(image, ((degrees / 90) % 4 + 4) % 4);
    } else {
      RotateAnyAngle(image, degrees);
    }
  } catch (const std::bad_alloc&) {
    image = CanvasImage{};
  }
}

}  // namespace vantrel::picture
