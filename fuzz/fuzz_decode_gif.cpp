// Any bytes as a GIF (the signature is put in front, so no execution is
// spent on other kinds): all frames and the first image alone must agree.
// The first image is frame 0 with the uncovered and transparent parts white,
// and it decodes exactly when the animation has a frame.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_limits.h"
#include "picture/decode.h"
#include "picture/still_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel::picture;
  using vantrel::fuzzing::Check;
  std::vector<uint8_t> file = {'G', 'I', 'F', '8', '9', 'a'};
  if (size >= 6 && std::memcmp(data, "GIF8", 4) == 0) file.clear();
  file.insert(file.end(), data, data + size);
  const DecodeLimits limits = vantrel::fuzzing::SmallLimits();

  DecodeFailure failure = DecodeFailure::kNone;
  const std::optional<CanvasImage> gif =
      DecodeGif(file.data(), file.size(), 0, false, &failure, limits);
  Check(gif.has_value() == (failure == DecodeFailure::kNone));
  DecodeFailure firstFailure = DecodeFailure::kNone;
  const std::optional<StillPicture> first =
      detail::DecodeGifFirstImage(file.data(), file.size(), &firstFailure, limits);
  Check(first.has_value() == gif.has_value());
  if (!gif) return 0;
  Check(gif->usable());
  uint64_t words = 0;
  for (const ImageFrame& frame : gif->frames) {
    Check(frame.pixels.size() == size_t(gif->width) * size_t(gif->height));
    Check(frame.delay >= 10);  // 50 for a delay word of 0, else ten times it
    words += frame.pixels.size();
  }
  Check(words <= limits.totalPixelWords);
  Check(first->width == gif->width && first->height == gif->height);
  const PixelBuffer& frame0 = gif->frames.front().pixels;
  for (size_t i = 0; i < frame0.size(); ++i) Check(first->pixels[i] == (frame0[i] & 0x00FFFFFFu));
  return 0;
}
