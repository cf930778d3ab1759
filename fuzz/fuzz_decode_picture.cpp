// Any bytes through DecodePicture, with both settings of AutoGetTransColor.
#include <cstddef>
#include <cstdint>

#include "picture/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel::picture;
  for (const bool autoGet : {false, true}) {
    const CanvasImage image = DecodePicture(data, size, 0, autoGet);
    if (!image.usable()) continue;
    // Every frame holds the image's size in words; touch the last one.
    for (const ImageFrame& frame : image.frames) {
      if (frame.pixels.size() != size_t(image.width) * size_t(image.height)) __builtin_trap();
      volatile uint32_t last = frame.pixels[frame.pixels.size() - 1];
      (void)last;
    }
  }
  return 0;
}
