// Any bytes through DecodeStill, the readers behind the canvas background:
// a picture exactly when no reason is given, opaque words of its size.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_limits.h"
#include "picture/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel::picture;
  using vantrel::fuzzing::Check;
  const DecodeLimits limits = vantrel::fuzzing::SmallLimits();
  DecodeFailure failure = DecodeFailure::kNone;
  const std::optional<StillPicture> still = DecodeStill(data, size, &failure, limits);
  Check(still.has_value() == (failure == DecodeFailure::kNone));
  if (still) {
    Check(still->width > 0 && still->height > 0 &&
          still->pixels.size() == size_t(still->width) * size_t(still->height));
    Check(uint64_t(still->width) * uint64_t(still->height) <= limits.framePixels);
    for (const uint32_t p : still->pixels) Check((p >> 24) == 0);
  }
  return 0;
}
