// Fuzzed JPEGs stamped block by block with a fuzzed mark: its place, size
// and transparency from the first bytes, the file from the rest. Whatever
// the file, the stamp ends in a file or a reason without a fault, a mark
// outside the picture composes nothing, and a stamped file that decodes has
// the background's size.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_limits.h"
#include "picture/blend.h"
#include "picture/decode.h"
#include "picture/jpeg_block_stamp.h"

namespace {

using namespace vantrel::picture;
using vantrel::fuzzing::Check;

class FuzzMark : public BlockMark {
 public:
  FuzzMark(int64_t x, int64_t y, int32_t w, int32_t h, int32_t alpha, uint32_t seed)
      : x_(x),
        y_(y),
        w_(w),
        h_(h),
        alpha_(alpha),
        frame_(static_cast<size_t>(w) * static_cast<size_t>(h)) {
    for (uint32_t& p : frame_) {
      seed = seed * 1103515245u + 12345u;
      p = seed;
    }
  }
  std::optional<PixelRect> Place(int32_t width, int32_t height, std::string*) override {
    width_ = width;
    height_ = height;
    return PixelRect{x_, y_, x_ + w_, y_ + h_};
  }
  void Compose(uint32_t* pixels, int32_t left, int32_t top, int32_t width,
               int32_t height) override {
    // The block lies inside the picture, and the mark reaches into it.
    Check(left >= 0 && top >= 0 && width > 0 && height > 0);
    Check(int64_t{left} + width <= width_ && int64_t{top} + height <= height_);
    Check(x_ < int64_t{left} + width && x_ + w_ > left && y_ < int64_t{top} + height &&
          y_ + h_ > top);
    ++composed;
    BlendImage(pixels, width, height, frame_.data(), w_, h_, static_cast<int32_t>(x_ - left),
               static_cast<int32_t>(y_ - top), 0, 0, w_, h_, alpha_, 0x000000);
  }
  int composed = 0;
  int32_t width_ = 0, height_ = 0;

 private:
  int64_t x_, y_;
  int32_t w_, h_, alpha_;
  std::vector<uint32_t> frame_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHead = 8;
  if (size < kHead) return 0;
  int16_t x, y;
  std::memcpy(&x, data, 2);
  std::memcpy(&y, data + 2, 2);
  const int32_t w = 1 + data[4] % 96, h = 1 + data[5] % 64;
  const int32_t alpha = data[6] % 101;
  FuzzMark mark(x, y, w, h, alpha, data[7]);
  const DecodeLimits limits = vantrel::fuzzing::SmallLimits();
  const BlockStampResult result =
      StampJpegBlocks(data + kHead, size - kHead, mark, nullptr, limits);
  if (!result.stamped) {
    Check(result.file.empty() && !result.reason.empty());
    return 0;
  }
  const bool inside = x < mark.width_ && x + w > 0 && y < mark.height_ && y + h > 0;
  Check(mark.composed == (inside ? 1 : 0));
  Check(result.blocks.empty() == !inside);
  DecodeFailure failure = DecodeFailure::kNone;
  const std::optional<StillPicture> out =
      DecodeStill(result.file.data(), result.file.size(), &failure, limits);
  if (out) Check(out->width == mark.width_ && out->height == mark.height_);
  return 0;
}
