// The decoding limits of the fuzz targets: small enough that no execution
// spends seconds filling a gigabyte frame, large enough for every seed.
#pragma once

#include "picture/decode.h"

namespace vantrel::fuzzing {

inline picture::DecodeLimits SmallLimits() {
  picture::DecodeLimits limits;
  limits.framePixels = uint64_t{1} << 22;      // 4 megapixels, 16 MiB of words
  limits.totalPixelWords = uint64_t{1} << 23;  // two such frames of an animation
  limits.scans = 100;
  limits.scanPixels = uint64_t{1} << 27;  // 32 scans at the frame limit
  limits.decoderMemory = uint64_t{1} << 26;
  return limits;
}

// Stops the run when a promise of the decoders does not hold.
inline void Check(bool promise) {
  if (!promise) __builtin_trap();
}

}  // namespace vantrel::fuzzing
