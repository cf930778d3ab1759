// Our own GIF reader: every image of the file composed onto the logical
// screen, one full copy of the screen per frame.
#include <algorithm>
#include <new>
#include <vector>

#include "picture/dib_rows.h"
#include "picture/still_decoders.h"

namespace vantrel::picture {

namespace {

constexpr uint32_t kInvisibleWhite = 0xFFFFFFFFu;
constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;

struct Rect {
  int64_t left = 0, top = 0, right = 0, bottom = 0;  // cut to the screen; right, bottom exclusive
  int64_t width() const { return right - left; }
  int64_t height() const { return bottom - top; }
};

// Reads the bytes of a chain of sub-blocks starting at pos; pos ends after
// the terminator. False when the chain runs past the end of the data.
bool SkipSubBlocks(const uint8_t* data, size_t size, size_t& pos) {
  while (pos < size) {
    const size_t n = data[pos++];
    if (n == 0) return true;
    if (n > size - pos) return false;
    pos += n;
  }
  return false;
}

// Reads the LZW codes of one image from its sub-blocks and hands each row
// of colour indices to the caller. The bits are taken straight out of the
// sub-blocks, so nothing is copied.
class LzwReader {
 public:
  LzwReader(const uint8_t* data, size_t size, size_t pos) : data_(data), size_(size), pos_(pos) {}

  // Next code of width bits; false when the data ends first.
  bool ReadCode(int width, unsigned& code) {
    while (bitCount_ < width) {
      if (blockLeft_ == 0) {
        if (ended_ || pos_ >= size_) return false;
        blockLeft_ = data_[pos_++];
        if (blockLeft_ == 0) {
          ended_ = true;
          return false;
        }
      }
      if (pos_ >= size_) return false;
      bits_ |= uint32_t{data_[pos_++]} << bitCount_;
      bitCount_ += 8;
      --blockLeft_;
    }
    code = bits_ & ((1u << width) - 1);
    bits_ >>= width;
    bitCount_ -= width;
    return true;
  }

  // Position after the image's sub-blocks; false when they run past the end.
  bool Finish(size_t& after) {
    if (!ended_) {
      if (blockLeft_ > size_ - pos_) return false;
      pos_ += blockLeft_;
      blockLeft_ = 0;
      if (!SkipSubBlocks(data_, size_, pos_)) return false;
    }
    after = pos_;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_;
  size_t blockLeft_ = 0;
  bool ended_ = false;
  uint32_t bits_ = 0;
  int bitCount_ = 0;
};

// Row order of an image: straight, or the four interlace passes.
class RowOrder {
 public:
  RowOrder(int64_t height, bool interlaced) : height_(height), interlaced_(interlaced) { Settle(); }
  bool done() const { return row_ >= height_; }
  int64_t row() const { return row_; }
  void Next() {
    row_ += interlaced_ ? kStep[pass_] : 1;
    Settle();
  }

 private:
  static constexpr int64_t kStart[4] = {0, 4, 2, 1};
  static constexpr int64_t kStep[4] = {8, 8, 4, 2};
  void Settle() {
    if (!interlaced_) return;
    while (row_ >= height_ && pass_ < 3) row_ = kStart[++pass_];
  }
  int64_t height_;
  bool interlaced_;
  int pass_ = 0;
  int64_t row_ = 0;
};

struct ImageDraw {
  uint32_t* screen;
  int64_t screenWidth, screenHeight;
  int64_t left, top, width, height;  // the image, left and top inside the screen
  bool interlaced;
  const uint32_t* colours;  // 256 pixel words
  const bool* transparent;  // 256 flags
};

// Draws one row of indices onto the screen, cut at its edges.
void DrawRow(const ImageDraw& d, int64_t row, const uint8_t* indices) {
  const int64_t y = d.top + row;
  if (y >= d.screenHeight) return;
  const int64_t count = std::min(d.width, d.screenWidth - d.left);
  uint32_t* out = d.screen + y * d.screenWidth + d.left;
  for (int64_t x = 0; x < count; ++x) {
    const uint8_t i = indices[x];
    if (!d.transparent[i]) out[x] = d.colours[i];
  }
}

// Decodes the LZW data of one image (from its minimum code size byte on)
// and draws it, cut at the screen's edges (an image placed beyond them is
// decoded and not drawn). False when the codes cannot be decoded or end
// before the image is complete. Otherwise pos moves past the image data;
// codes after the last pixel are ignored.
bool DecodeImageData(const uint8_t* data, size_t size, size_t& pos, const ImageDraw& d) {
  if (pos >= size) return false;
  const int minCodeSize = data[pos++];
  if (minCodeSize < 1 || minCodeSize > 8) return false;
  const unsigned clearCode = 1u << minCodeSize;
  const unsigned endCode = clearCode + 1;

  uint16_t prefix[kTableSize];
  uint8_t suffix[kTableSize];
  uint8_t stack[kTableSize + 1];
  for (unsigned c = 0; c < clearCode; ++c) {
    prefix[c] = 0;
    suffix[c] = static_cast<uint8_t>(c);
  }

  std::vector<uint8_t> rowBuffer(static_cast<size_t>(d.width));
  RowOrder order(d.height, d.interlaced);
  bool complete = d.width == 0 || d.height == 0;
  size_t x = 0;

  LzwReader reader(data, size, pos);
  int codeWidth = minCodeSize + 1;
  unsigned nextFree = endCode + 1;
  int prev = -1;  // previous code; -1 at the start and after a clear code
  uint8_t firstOfPrev = 0;
  unsigned code = 0;
  while (!complete && reader.ReadCode(codeWidth, code)) {
    if (code == clearCode) {
      codeWidth = minCodeSize + 1;
      nextFree = endCode + 1;
      prev = -1;
      continue;
    }
    if (code == endCode) break;

    // Expand the code's string onto the stack, last byte first.
    size_t depth = 0;
    unsigned cur = code;
    if (prev < 0) {
      if (code >= clearCode) return false;  // the first code must be a root
    } else if (code > nextFree) {
      return false;  // beyond the table
    } else if (code == nextFree) {
      // The code being defined: the previous string plus its own first byte.
      stack[depth++] = firstOfPrev;
      cur = static_cast<unsigned>(prev);
    }
    while (cur > endCode) {
      stack[depth++] = suffix[cur];
      cur = prefix[cur];
    }
    const uint8_t first = suffix[cur];
    stack[depth++] = first;

    if (prev >= 0 && nextFree < kTableSize) {
      prefix[nextFree] = static_cast<uint16_t>(prev);
      suffix[nextFree] = first;
      ++nextFree;
      // A full table keeps 12-bit codes until the encoder sends a clear code.
      if (nextFree == (1u << codeWidth) && codeWidth < kMaxCodeBits) ++codeWidth;
    }
    prev = static_cast<int>(code);
    firstOfPrev = first;

    while (depth > 0 && !complete) {
      const size_t n = std::min(depth, rowBuffer.size() - x);
      for (size_t i = 0; i < n; ++i) rowBuffer[x + i] = stack[--depth];
      x += n;
      if (x == rowBuffer.size()) {
        DrawRow(d, order.row(), rowBuffer.data());
        x = 0;
        order.Next();
        complete = order.done();
      }
    }
  }
  if (!complete) return false;
  // A file cut short after the last pixel still shows the image; the walk
  // then ends at the end of the bytes.
  if (!reader.Finish(pos)) pos = size;
  return true;
}

struct GifResult {
  int64_t width = 0, height = 0;
  std::vector<ImageFrame> frames;
};

// Walks the blocks of a GIF and composes up to maxFrames frames. Nothing
// when the header is bad or no image decodes.
std::optional<GifResult> ComposeGif(const uint8_t* data, size_t size, size_t maxFrames) {
  if (data == nullptr || size < 14 || !detail::HasGifSignature(data, size)) return std::nullopt;
  const int64_t width = detail::ReadLe16(data + 6);
  const int64_t height = detail::ReadLe16(data + 8);
  if (!FrameSizeAllowed(width, height)) return std::nullopt;
  const uint64_t framePixels = static_cast<uint64_t>(width * height);

  uint32_t globalColours[256] = {};
  unsigned globalCount = 0;
  size_t pos = 13;
  if (data[10] & 0x80) {
    globalCount = 1u << ((data[10] & 7) + 1);
    if (pos + 3 * globalCount >= size) return std::nullopt;
    detail::ReadRgbPalette(data + pos, globalCount, globalColours);
    pos += 3 * globalCount;
  }

  GifResult result;
  result.width = width;
  result.height = height;
  try {
    // The screen is made when the first image comes: a file that announces
    // a large screen and holds no image costs nothing.
    PixelBuffer screen;
    PixelBuffer saved;      // the area under the previous image, when it is to be restored
    Rect savedRect;
    bool restorePending = false;

    // Graphic control settings; disposal holds for the next image only.
    bool transparencyOn = false;
    unsigned transparentIndex = 0;
    unsigned delayWord = 0;
    unsigned disposal = 0;

    // The screen itself holds the newest frame until the next image comes
    // (then it is copied) or the walk ends (then it is moved), so the last
    // frame costs no copy. All frames together stay within the budget.
    const size_t budgetFrames = static_cast<size_t>(kMaxTotalPixelWords / framePixels);
    const size_t frameLimit = std::min(maxFrames, budgetFrames);
    bool screenHoldsFrame = false;
    int32_t screenDelay = 0;

    while (pos < size) {
      const uint8_t introducer = data[pos];
      if (introducer == 0x21) {
        if (size - pos < 2) break;
        const uint8_t label = data[pos + 1];
        pos += 2;
        if (label == 0xF9) {
          if (pos >= size) break;
          const size_t blockSize = data[pos];
          if (blockSize >= 4 && size - pos > 4) {
            const uint8_t packed = data[pos + 1];
            disposal = (packed >> 2) & 7;
            transparencyOn = (packed & 1) != 0;
            delayWord = detail::ReadLe16(data + pos + 2);
            transparentIndex = data[pos + 4];
          }
          if (!SkipSubBlocks(data, size, pos)) break;
        } else if (label == 0x01 || label == 0xFE || label == 0xFF) {
          if (!SkipSubBlocks(data, size, pos)) break;
        } else {
          break;
        }
        continue;
      }
      if (introducer != 0x2C) break;  // the trailer or anything unknown ends the walk

      if (size - pos < 10) break;
      const uint8_t* desc = data + pos + 1;
      const int64_t left = detail::ReadLe16(desc);
      const int64_t top = detail::ReadLe16(desc + 2);
      const int64_t imageWidth = detail::ReadLe16(desc + 4);
      const int64_t imageHeight = detail::ReadLe16(desc + 6);
      const uint8_t packed = desc[8];
      pos += 10;

      // One more frame would pass the limit: the walk ends, earlier frames stay.
      if (result.frames.size() + (screenHoldsFrame ? 1 : 0) >= frameLimit) break;

      uint32_t colours[256];
      unsigned colourCount = globalCount;
      if (packed & 0x80) {
        colourCount = 1u << ((packed & 7) + 1);
        if (3 * colourCount > size - pos) break;
        detail::ReadRgbPalette(data + pos, colourCount, colours);
        pos += 3 * colourCount;
      } else {
        std::copy(globalColours, globalColours + 256, colours);
      }
      // Indices beyond the table are black. While transparency is on, every
      // index with the transparent index's colour is left undrawn.
      bool transparent[256] = {};
      if (transparencyOn) {
        transparent[transparentIndex] = true;
        if (transparentIndex < colourCount) {
          for (unsigned i = 0; i < colourCount; ++i)
            if (colours[i] == colours[transparentIndex]) transparent[i] = true;
        }
      }

      if (screen.empty()) screen = PixelBuffer(static_cast<size_t>(framePixels), kInvisibleWhite);
      if (screenHoldsFrame) {
        ImageFrame frame;
        frame.delay = screenDelay;
        frame.pixels = screen;
        result.frames.push_back(std::move(frame));
        screenHoldsFrame = false;
      }

      // Step 1 and 2: put back what the previous image covered, then keep
      // what this one is about to cover when it is to be put back later.
      if (restorePending) {
        for (int64_t y = 0; y < savedRect.height(); ++y)
          std::copy_n(saved.data() + y * savedRect.width(), savedRect.width(),
                      screen.data() + (savedRect.top + y) * width + savedRect.left);
        restorePending = false;
      }
      Rect area;
      area.left = std::min(left, width);
      area.top = std::min(top, height);
      area.right = std::min(left + imageWidth, width);
      area.bottom = std::min(top + imageHeight, height);
      const unsigned imageDisposal = disposal;
      disposal = 0;
      if (imageDisposal == 2 || imageDisposal == 3) {
        saved = PixelBuffer(static_cast<size_t>(area.width() * area.height()));
        for (int64_t y = 0; y < area.height(); ++y)
          std::copy_n(screen.data() + (area.top + y) * width + area.left, area.width(),
                      saved.data() + y * area.width());
        savedRect = area;
        restorePending = true;
      }

      const ImageDraw draw{screen.data(), width,       height,  area.left, area.top,
                           imageWidth,    imageHeight, (packed & 0x40) != 0, colours,
                           transparent};
      if (!DecodeImageData(data, size, pos, draw)) break;
      screenHoldsFrame = true;
      screenDelay = delayWord == 0 ? 50 : static_cast<int32_t>(delayWord) * 10;
    }
    if (screenHoldsFrame) {
      ImageFrame frame;
      frame.delay = screenDelay;
      frame.pixels = std::move(screen);
      result.frames.push_back(std::move(frame));
    }
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  if (result.frames.empty()) return std::nullopt;
  return result;
}

}  // namespace

std::optional<CanvasImage> DecodeGif(const uint8_t* data, size_t size, uint32_t transparentColour,
                                     bool autoGetTransColour) {
  std::optional<GifResult> gif = ComposeGif(data, size, SIZE_MAX);
  if (!gif) return std::nullopt;
  CanvasImage image;
  image.width = static_cast<int32_t>(gif->width);
  image.height = static_cast<int32_t>(gif->height);
  image.frames = std::move(gif->frames);
  for (ImageFrame& frame : image.frames)
    frame.transparentColour = FrameTransparentColour(frame, transparentColour, autoGetTransColour);
  return image;
}

namespace detail {

// Frame 0 as DecodeGif composes it, with the parts left transparent or
// uncovered shown white: the screen starts invisible white, so dropping the
// transparency byte gives exactly that.
std::optional<StillPicture> DecodeGifFirstImage(const uint8_t* data, size_t size) {
  std::optional<GifResult> gif = ComposeGif(data, size, 1);
  if (!gif) return std::nullopt;
  StillPicture picture;
  picture.width = static_cast<int32_t>(gif->width);
  picture.height = static_cast<int32_t>(gif->height);
  picture.pixels = std::move(gif->frames.front().pixels);
  for (uint32_t& p : picture.pixels) p &= 0x00FFFFFFu;
  return picture;
}

}  // namespace detail

}  // namespace vantrel::picture
