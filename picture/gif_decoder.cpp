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

// The LZW data of one image: its minimum code size and the bytes of its
// sub-blocks joined, so that codes are read without minding block ends.
struct ImageData {
  int minCodeSize = 0;
  std::vector<uint8_t> bytes;  // the data, then two zero bytes for the code reader
  uint64_t bits = 0;           // of data
};

// Reads the image data at pos: the minimum code size byte, then the
// sub-blocks up to their terminator (pos moves past it) or up to the end of
// the bytes (pos moves there: a file cut short after the last pixel still
// shows the image). False when the minimum code size is missing or outside
// 1..8. The joined bytes are never more than the file holds.
bool ReadImageData(const uint8_t* data, size_t size, size_t& pos, ImageData& image) {
  if (pos >= size) return false;
  image.minCodeSize = data[pos++];
  if (image.minCodeSize < 1 || image.minCodeSize > 8) return false;
  size_t total = 0;
  for (size_t p = pos; p < size;) {
    const size_t n = data[p++];
    if (n == 0) break;
    const size_t available = std::min(n, size - p);
    total += available;
    p += available;
  }
  image.bytes.resize(total + 2);
  uint8_t* out = image.bytes.data();
  while (pos < size) {
    const size_t n = data[pos++];
    if (n == 0) break;
    const size_t available = std::min(n, size - pos);
    std::copy_n(data + pos, available, out);
    out += available;
    pos += available;
  }
  image.bits = uint64_t{total} * 8;
  return true;
}

// Reads the codes of an image's data, least significant bit first.
class CodeReader {
 public:
  explicit CodeReader(const ImageData& image) : bytes_(image.bytes.data()), bits_(image.bits) {}

  // Next code of width bits (at most 12); false when the data ends first.
  bool Read(int width, unsigned& code) {
    if (bitPos_ + static_cast<uint64_t>(width) > bits_) return false;
    const uint8_t* p = bytes_ + (bitPos_ >> 3);
    const uint32_t word = uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
    code = (word >> (bitPos_ & 7)) & ((1u << width) - 1);
    bitPos_ += static_cast<uint64_t>(width);
    return true;
  }

 private:
  const uint8_t* bytes_;
  uint64_t bits_;
  uint64_t bitPos_ = 0;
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

// The string table of one image's LZW codes. Each entry keeps its length
// and first index beside its prefix and last index, so the length of a
// code's string is known without expanding it.
class LzwTable {
 public:
  explicit LzwTable(int minCodeSize)
      : minCodeSize_(minCodeSize), clearCode_(1u << minCodeSize), endCode_(clearCode_ + 1) {
    for (unsigned c = 0; c < clearCode_; ++c) {
      prefix_[c] = 0;
      suffix_[c] = static_cast<uint8_t>(c);
      first_[c] = static_cast<uint8_t>(c);
      length_[c] = 1;
    }
    Clear();
  }

  enum class Meaning { kString, kEnd, kBad };

  // Reads codes up to the next one that stands for a string (then code()
  // and length() describe it and the table holds it), the end code, a code
  // that cannot be decoded, or the end of the data (kEnd).
  Meaning Next(CodeReader& reader) {
    unsigned code = 0;
    for (;;) {
      if (!reader.Read(codeWidth_, code)) return Meaning::kEnd;
      if (code != clearCode_) break;
      Clear();
    }
    if (code == endCode_) return Meaning::kEnd;
    if (prev_ < 0) {
      if (code >= clearCode_) return Meaning::kBad;  // the first code must be a root
    } else if (code > nextFree_) {
      return Meaning::kBad;  // beyond the table
    } else if (nextFree_ < kTableSize) {
      // The entry after the previous string: it plus the first index of this
      // code's string, which for the code being defined is the previous
      // string's own first index.
      const unsigned prev = static_cast<unsigned>(prev_);
      prefix_[nextFree_] = static_cast<uint16_t>(prev);
      suffix_[nextFree_] = code == nextFree_ ? first_[prev] : first_[code];
      first_[nextFree_] = first_[prev];
      length_[nextFree_] = static_cast<uint16_t>(length_[prev] + 1);
      ++nextFree_;
      // A full table keeps 12-bit codes until the encoder sends a clear code.
      if (nextFree_ == (1u << codeWidth_) && codeWidth_ < kMaxCodeBits) ++codeWidth_;
    }
    prev_ = static_cast<int>(code);
    code_ = code;
    return Meaning::kString;
  }

  unsigned code() const { return code_; }
  size_t length() const { return length_[code_]; }
  // Writes the string of code() to out[0, length()).
  void Expand(uint8_t* out) const {
    unsigned cur = code_;
    for (size_t i = length_[code_]; i-- > 0;) {
      out[i] = suffix_[cur];
      cur = prefix_[cur];
    }
  }

 private:
  void Clear() {
    codeWidth_ = minCodeSize_ + 1;
    nextFree_ = endCode_ + 1;
    prev_ = -1;
  }

  int minCodeSize_;
  unsigned clearCode_, endCode_;
  int codeWidth_ = 0;
  unsigned nextFree_ = 0;
  int prev_ = -1;  // previous code; -1 at the start and after a clear code
  unsigned code_ = 0;
  uint16_t prefix_[kTableSize];
  uint8_t suffix_[kTableSize];
  uint8_t first_[kTableSize];
  uint16_t length_[kTableSize];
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

// Whether the image data decodes to all pixels of a width x height image.
// Only the codes are read, nothing is expanded or drawn, so this costs the
// bytes there are, never the pixels the image announces.
bool ImageDataComplete(const ImageData& data, int64_t width, int64_t height) {
  CodeReader reader(data);
  const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  uint64_t decoded = 0;
  LzwTable table(data.minCodeSize);
  while (decoded < pixels) {
    if (table.Next(reader) != LzwTable::Meaning::kString) return false;
    decoded += table.length();
  }
  return true;
}

// Decodes the image data and draws it, cut at the screen's edges (an image
// placed beyond them is decoded and not drawn). False when the codes cannot
// be decoded or end before the image is complete; codes after the last
// pixel are ignored.
bool DecodeImageData(const ImageData& data, const ImageDraw& d) {
  if (d.width <= 0 || d.height <= 0) return true;
  CodeReader reader(data);
  std::vector<uint8_t> row(static_cast<size_t>(d.width));
  uint8_t string[kTableSize];
  RowOrder order(d.height, d.interlaced);
  size_t x = 0;
  LzwTable table(data.minCodeSize);
  while (!order.done()) {
    if (table.Next(reader) != LzwTable::Meaning::kString) return false;
    const size_t length = table.length();
    if (length <= row.size() - x) {
      // The usual case: the string lies within the row.
      table.Expand(row.data() + x);
      x += length;
    } else {
      // The string goes into the rows in pieces where it crosses their ends.
      table.Expand(string);
      for (size_t done = 0; done < length && !order.done();) {
        const size_t n = std::min(length - done, row.size() - x);
        std::copy_n(string + done, n, row.data() + x);
        x += n;
        done += n;
        if (x == row.size()) {
          DrawRow(d, order.row(), row.data());
          x = 0;
          order.Next();
        }
      }
      continue;
    }
    if (x == row.size()) {
      DrawRow(d, order.row(), row.data());
      x = 0;
      order.Next();
    }
  }
  return true;
}

struct GifResult {
  int64_t width = 0, height = 0;
  std::vector<ImageFrame> frames;
};

// The logical screen and the global colour table.
struct GifHeader {
  int64_t width = 0, height = 0;
  uint32_t colours[256] = {};
  unsigned colourCount = 0;
  size_t end = 0;  // first byte after the header
};

// Graphic control settings; the disposal holds for the next image only.
struct GraphicControl {
  bool transparencyOn = false;
  unsigned transparentIndex = 0;
  unsigned delayWord = 0;
  unsigned disposal = 0;
};

// One image descriptor with its colour table.
struct GifImageHeader {
  int64_t left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  uint32_t colours[256];
  unsigned colourCount = 0;
};

DecodeFailure ReadGifHeader(const uint8_t* data, size_t size, const DecodeLimits& limits,
                            GifHeader& header) {
  if (data == nullptr || !detail::HasGifSignature(data, size)) return DecodeFailure::kUnknownKind;
  if (size < 14) return DecodeFailure::kDamaged;
  header.width = detail::ReadLe16(data + 6);
  header.height = detail::ReadLe16(data + 8);
  if (const DecodeFailure f = FrameSizeFailure(header.width, header.height, limits);
      f != DecodeFailure::kNone)
    return f;
  header.end = 13;
  if (data[10] & 0x80) {
    header.colourCount = 1u << ((data[10] & 7) + 1);
    if (header.end + 3 * header.colourCount >= size) return DecodeFailure::kDamaged;
    detail::ReadRgbPalette(data + header.end, header.colourCount, header.colours);
    header.end += 3 * header.colourCount;
  }
  return DecodeFailure::kNone;
}

// Reads the extension block at pos (its introducer 0x21 there), taking a
// graphic control's settings; false when it is cut short or unknown.
bool ReadExtension(const uint8_t* data, size_t size, size_t& pos, GraphicControl& control) {
  if (size - pos < 2) return false;
  const uint8_t label = data[pos + 1];
  pos += 2;
  if (label == 0xF9) {
    if (pos >= size) return false;
    const size_t blockSize = data[pos];
    if (blockSize >= 4 && size - pos > 4) {
      const uint8_t packed = data[pos + 1];
      control.disposal = (packed >> 2) & 7;
      control.transparencyOn = (packed & 1) != 0;
      control.delayWord = detail::ReadLe16(data + pos + 2);
      control.transparentIndex = data[pos + 4];
    }
    return SkipSubBlocks(data, size, pos);
  }
  if (label == 0x01 || label == 0xFE || label == 0xFF) return SkipSubBlocks(data, size, pos);
  return false;
}

// Reads the image descriptor at pos (its separator 0x2C there) and the
// image's colour table, or takes the global one; false when cut short.
bool ReadImageHeader(const uint8_t* data, size_t size, size_t& pos, const GifHeader& header,
                     GifImageHeader& image) {
  if (size - pos < 10) return false;
  const uint8_t* desc = data + pos + 1;
  image.left = detail::ReadLe16(desc);
  image.top = detail::ReadLe16(desc + 2);
  image.width = detail::ReadLe16(desc + 4);
  image.height = detail::ReadLe16(desc + 6);
  const uint8_t packed = desc[8];
  image.interlaced = (packed & 0x40) != 0;
  pos += 10;
  if (packed & 0x80) {
    image.colourCount = 1u << ((packed & 7) + 1);
    if (3 * image.colourCount > size - pos) return false;
    detail::ReadRgbPalette(data + pos, image.colourCount, image.colours);
    pos += 3 * image.colourCount;
  } else {
    image.colourCount = header.colourCount;
    std::copy(header.colours, header.colours + 256, image.colours);
  }
  return true;
}

// Indices beyond the table are black. While transparency is on, every
// index with the transparent index's colour is left undrawn.
void MarkTransparent(const GifImageHeader& image, const GraphicControl& control,
                     bool transparent[256]) {
  std::fill_n(transparent, 256, false);
  if (!control.transparencyOn) return;
  const unsigned t = control.transparentIndex;
  transparent[t] = true;
  if (t < image.colourCount) {
    for (unsigned i = 0; i < image.colourCount; ++i)
      if (image.colours[i] == image.colours[t]) transparent[i] = true;
  }
}

// The logical screen the images are composed on, and the frames taken from
// it. The screen is made for the first image that decodes: a file that
// announces a large screen and holds no image costs nothing. The screen
// itself holds the newest frame until the next image comes (then it is
// copied) or the walk ends (then it is moved), so the last frame costs no
// copy.
class GifScreen {
 public:
  GifScreen(int64_t width, int64_t height) : width_(width), height_(height) {}

  size_t frameCount() const { return frames_.size() + (holdsFrame_ ? 1 : 0); }

  // Draws the image from its data (already known to be complete), after
  // putting back what the previous image covered. The result becomes the
  // newest frame.
  bool Draw(const ImageData& data, const GifImageHeader& image, const GraphicControl& control) {
    if (screen_.empty())
      screen_ = PixelBuffer(static_cast<size_t>(width_ * height_), kInvisibleWhite);
    if (holdsFrame_) {
      ImageFrame frame;
      frame.delay = delay_;
      frame.pixels = screen_;
      frames_.push_back(std::move(frame));
      holdsFrame_ = false;
    }
    Rect area;
    area.left = std::min(image.left, width_);
    area.top = std::min(image.top, height_);
    area.right = std::min(image.left + image.width, width_);
    area.bottom = std::min(image.top + image.height, height_);
    // Step 1 and 2: put back what the previous image covered, then keep
    // what this one is about to cover when it is to be put back later.
    RestorePrevious();
    if (control.disposal == 2 || control.disposal == 3) Keep(area);

    bool transparent[256];
    MarkTransparent(image, control, transparent);
    const ImageDraw draw{screen_.data(), width_,      height_,      area.left,
                         area.top,       image.width, image.height, image.interlaced,
                         image.colours,  transparent};
    if (!DecodeImageData(data, draw)) return false;
    holdsFrame_ = true;
    delay_ = control.delayWord == 0 ? 50 : static_cast<int32_t>(control.delayWord) * 10;
    return true;
  }

  // All frames; the screen is given up.
  std::vector<ImageFrame> TakeFrames() {
    if (holdsFrame_) {
      ImageFrame frame;
      frame.delay = delay_;
      frame.pixels = std::move(screen_);
      frames_.push_back(std::move(frame));
      holdsFrame_ = false;
    }
    return std::move(frames_);
  }

 private:
  void RestorePrevious() {
    if (!restorePending_) return;
    for (int64_t y = 0; y < savedRect_.height(); ++y)
      std::copy_n(saved_.data() + y * savedRect_.width(), savedRect_.width(),
                  screen_.data() + (savedRect_.top + y) * width_ + savedRect_.left);
    restorePending_ = false;
  }

  void Keep(const Rect& area) {
    saved_ = PixelBuffer(static_cast<size_t>(area.width() * area.height()));
    for (int64_t y = 0; y < area.height(); ++y)
      std::copy_n(screen_.data() + (area.top + y) * width_ + area.left, area.width(),
                  saved_.data() + y * area.width());
    savedRect_ = area;
    restorePending_ = true;
  }

  int64_t width_, height_;
  PixelBuffer screen_;
  PixelBuffer saved_;  // the area under the previous image, when it is to be restored
  Rect savedRect_;
  bool restorePending_ = false;
  bool holdsFrame_ = false;
  int32_t delay_ = 0;
  std::vector<ImageFrame> frames_;
};

// Walks the blocks of a GIF and composes up to maxFrames frames. Nothing,
// with the reason in failure, when the header is bad or no image decodes.
std::optional<GifResult> ComposeGif(const uint8_t* data, size_t size, size_t maxFrames,
                                    const DecodeLimits& limits, DecodeFailure& failure) {
  GifHeader header;
  failure = ReadGifHeader(data, size, limits, header);
  if (failure != DecodeFailure::kNone) return std::nullopt;
  // All frames together stay within the budget.
  const uint64_t framePixels = static_cast<uint64_t>(header.width * header.height);
  const size_t frameLimit =
      static_cast<size_t>(std::min<uint64_t>(maxFrames, limits.totalPixelWords / framePixels));

  GifResult result;
  result.width = header.width;
  result.height = header.height;
  // Why the walk ended, should no frame come of it.
  failure = DecodeFailure::kDamaged;
  try {
    GifScreen screen(header.width, header.height);
    GraphicControl control;
    size_t pos = header.end;
    while (pos < size) {
      const uint8_t introducer = data[pos];
      if (introducer == 0x21) {
        if (!ReadExtension(data, size, pos, control)) break;
        continue;
      }
      if (introducer != 0x2C) break;  // the trailer or anything unknown ends the walk

      GifImageHeader image;
      if (!ReadImageHeader(data, size, pos, header, image)) break;
      // One more frame would pass the limit: the walk ends, earlier frames stay.
      if (screen.frameCount() >= frameLimit) {
        failure = DecodeFailure::kTooLarge;
        break;
      }
      // Nothing is allocated or drawn for an image whose data is not all there.
      ImageData imageData;
      if (!ReadImageData(data, size, pos, imageData)) break;
      if (!ImageDataComplete(imageData, image.width, image.height)) break;
      if (!screen.Draw(imageData, image, control)) break;
      control.disposal = 0;
    }
    result.frames = screen.TakeFrames();
  } catch (const std::bad_alloc&) {
    failure = DecodeFailure::kTooLarge;
    return std::nullopt;
  }
  if (result.frames.empty()) return std::nullopt;
  failure = DecodeFailure::kNone;
  return result;
}

}  // namespace

std::optional<CanvasImage> DecodeGif(const uint8_t* data, size_t size, uint32_t transparentColour,
                                     bool autoGetTransColour, DecodeFailure* failure,
                                     const DecodeLimits& limits, OwnTransparency own) {
  DecodeFailure reason = DecodeFailure::kNone;
  std::optional<GifResult> gif = ComposeGif(data, size, SIZE_MAX, limits, reason);
  if (failure) *failure = reason;
  if (!gif) return std::nullopt;
  CanvasImage image;
  image.width = static_cast<int32_t>(gif->width);
  image.height = static_cast<int32_t>(gif->height);
  image.frames = std::move(gif->frames);
  SetTransparentColours(image, transparentColour, autoGetTransColour, own);
  return image;
}

namespace detail {

// Frame 0 as DecodeGif composes it, with the parts left transparent or
// uncovered shown white: the screen starts invisible white, so dropping the
// transparency byte gives exactly that.
std::optional<StillPicture> DecodeGifFirstImage(const uint8_t* data, size_t size,
                                                DecodeFailure* failure,
                                                const DecodeLimits& limits) {
  DecodeFailure reason = DecodeFailure::kNone;
  std::optional<GifResult> gif = ComposeGif(data, size, 1, limits, reason);
  if (!gif) return Fail(failure, reason);
  StillPicture picture;
  picture.width = static_cast<int32_t>(gif->width);
  picture.height = static_cast<int32_t>(gif->height);
  picture.pixels = std::move(gif->frames.front().pixels);
  for (uint32_t& p : picture.pixels) p &= 0x00FFFFFFu;
  return picture;
}

}  // namespace detail

}  // namespace vantrel::picture
