// Decoded pictures: the image type shared by the decoders, the image
// operations and the canvas, with the colour and pixel word conversions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "shared/property_value.h"

namespace vantrel::picture {

// The whole content of a picture file, a stored property, or a capture.
using PictureBytes = std::vector<uint8_t>;

// Colour value 0xFF000000: no colour given (no transparent colour, the
// desktop's face colour as a background, the canvas background in a capture).
using shared::NoColour;

// Largest frame any decoder will allocate: 2^28 pixels, that is 1 GiB of
// pixel words, far beyond any real photograph and still allocatable.
inline constexpr uint64_t kMaxFramePixels = uint64_t{1} << 28;
// Largest number of pixel words all frames of one animated GIF may hold.
inline constexpr uint64_t kMaxTotalPixelWords = uint64_t{1} << 28;

// True when a w x h frame is within kMaxFramePixels (w, h above 0).
inline bool FrameSizeAllowed(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= (int64_t{1} << 31) && h <= (int64_t{1} << 31) &&
         static_cast<uint64_t>(w) * static_cast<uint64_t>(h) <= kMaxFramePixels;
}

// a * b in 64 bits, divided by c, rounded to nearest with halves away from
// zero. c must not be 0.
inline int64_t MulDivRound(int64_t a, int64_t b, int64_t c) {
  const int64_t p = a * b;
  const bool negative = (p < 0) != (c < 0);
  const uint64_t up = p < 0 ? uint64_t(0) - static_cast<uint64_t>(p) : static_cast<uint64_t>(p);
  const uint64_t uc = c < 0 ? uint64_t(0) - static_cast<uint64_t>(c) : static_cast<uint64_t>(c);
  const uint64_t q = (up + uc / 2) / uc;
  return negative ? -static_cast<int64_t>(q) : static_cast<int64_t>(q);
}

// Colour value 0x00BBGGRR -> pixel word 0x00RRGGBB (top byte dropped).
inline constexpr uint32_t ColourToPixel(uint32_t c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
// Pixel word 0xTTRRGGBB -> colour value 0x00BBGGRR (TT dropped).
inline constexpr uint32_t PixelToColour(uint32_t p) {
  return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}

// A block of pixel words that is not zeroed when allocated (decoders and
// resampling overwrite every word). Copies are deep.
class PixelBuffer {
 public:
  PixelBuffer() = default;
  explicit PixelBuffer(size_t count)
      : data_(count ? std::make_unique_for_overwrite<uint32_t[]>(count) : nullptr), size_(count) {}
  PixelBuffer(size_t count, uint32_t fill) : PixelBuffer(count) {
    for (size_t i = 0; i < count; ++i) data_[i] = fill;
  }
  PixelBuffer(const PixelBuffer& o) : PixelBuffer(o.size_) {
    if (size_) std::memcpy(data_.get(), o.data_.get(), size_ * sizeof(uint32_t));
  }
  PixelBuffer& operator=(const PixelBuffer& o) {
    if (this != &o) *this = PixelBuffer(o);
    return *this;
  }
  PixelBuffer(PixelBuffer&& o) noexcept : data_(std::move(o.data_)), size_(o.size_) { o.size_ = 0; }
  PixelBuffer& operator=(PixelBuffer&& o) noexcept {
    data_ = std::move(o.data_);
    size_ = o.size_;
    o.size_ = 0;
    return *this;
  }

  uint32_t* data() { return data_.get(); }
  const uint32_t* data() const { return data_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint32_t& operator[](size_t i) { return data_[i]; }
  uint32_t operator[](size_t i) const { return data_[i]; }
  uint32_t* begin() { return data_.get(); }
  uint32_t* end() { return data_.get() + size_; }
  const uint32_t* begin() const { return data_.get(); }
  const uint32_t* end() const { return data_.get() + size_; }

  friend bool operator==(const PixelBuffer& a, const PixelBuffer& b) {
    return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data_.get(), b.data_.get(),
                                                              a.size_ * sizeof(uint32_t)) == 0);
  }

 private:
  std::unique_ptr<uint32_t[]> data_;
  size_t size_ = 0;
};

// One frame: width x height pixel words 0xTTRRGGBB (memory B, G, R, TT),
// rows top to bottom, TT 0 opaque .. 255 invisible.
struct ImageFrame {
  uint32_t transparentColour = NoColour;  // colour value, or NoColour for none
  int32_t delay = 0;                      // milliseconds
  PixelBuffer pixels;
};

struct CanvasImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<ImageFrame> frames;

  int32_t frameCount() const { return static_cast<int32_t>(frames.size()); }
  // Usable: frame count, width and height all above 0.
  bool usable() const { return width > 0 && height > 0 && !frames.empty(); }
};

}  // namespace vantrel::picture
