// Any bytes as a PNG (the signature is put in front): one frame of the
// header's size, the same words whichever transparent colour rule is asked.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_limits.h"
#include "picture/decode.h"

// Decodes each input twice, first with NoColour and then with the automatic transparent colour,
// and traps through Check when the two results disagree; an input the first pass refuses ends
// there.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel::picture;
  using vantrel::fuzzing::Check;
  static const uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> file(kSignature, kSignature + 8);
  // Input that brings its own signature is used as it is, since a second one would stand where the
  // first chunk belongs; the size test keeps memcmp within short input.
  if (size >= 8 && std::memcmp(data, kSignature, 8) == 0) file.clear();
  file.insert(file.end(), data, data + size);
  const DecodeLimits limits = vantrel::fuzzing::SmallLimits();

  DecodeFailure failure = DecodeFailure::kNone;
  const std::optional<CanvasImage> png =
      DecodePng(file.data(), file.size(), NoColour, false, &failure, limits);
  Check(png.has_value() == (failure == DecodeFailure::kNone));
  if (!png) return 0;
  Check(png->usable() && png->frameCount() == 1);
  const ImageFrame& frame = png->frames.front();
  Check(frame.pixels.size() == size_t(png->width) * size_t(png->height));
  Check(frame.transparentColour == NoColour);
  const std::optional<CanvasImage> again =
      DecodePng(file.data(), file.size(), 0, true, nullptr, limits);
  Check(again && again->frames.front().pixels == frame.pixels);
  // The automatic rule must override the 0 passed in and take the first pixel's colour.
  Check(again->frames.front().transparentColour == PixelToColour(frame.pixels[0]));
  return 0;
}
