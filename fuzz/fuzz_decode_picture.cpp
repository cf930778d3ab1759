// Any bytes through DecodePicture, with both settings of AutoGetTransColor:
// an image is usable exactly when no reason is given, and every frame holds
// the image's size in words.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_limits.h"
#include "picture/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel::picture;
  using vantrel::fuzzing::Check;
  const DecodeLimits limits = vantrel::fuzzing::SmallLimits();
  for (const bool autoGet : {false, true}) {
    DecodeFailure failure = DecodeFailure::kNone;
    const CanvasImage image = DecodePicture(data, size, 0, autoGet, &failure, limits);
    Check(image.usable() == (failure == DecodeFailure::kNone));
    if (!image.usable()) {
      Check(image.width == 0 && image.height == 0 && image.frames.empty());
      continue;
    }
    Check(uint64_t(image.width) * uint64_t(image.height) <= limits.framePixels);
    for (const ImageFrame& frame : image.frames) {
      Check(frame.pixels.size() == size_t(image.width) * size_t(image.height));
      volatile uint32_t last = frame.pixels[frame.pixels.size() - 1];
      (void)last;
    }
  }
  return 0;
}
