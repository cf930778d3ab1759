// Any bytes through DecodeStill, the readers behind the canvas background.
#include <cstddef>
#include <cstdint>

#include "picture/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel::picture;
  const std::optional<StillPicture> still = DecodeStill(data, size);
  if (still) {
    if (still->width <= 0 || still->height <= 0 ||
        still->pixels.size() != size_t(still->width) * size_t(still->height)) {
      __builtin_trap();
    }
    volatile uint32_t last = still->pixels[still->pixels.size() - 1];
    (void)last;
  }
  return 0;
}
