// The editor's numeric conventions: every operand becomes a double, the
// computation runs in double precision, and the result is truncated toward
// zero into a 32-bit integer.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "shared/canvas_settings.h"

namespace vantrel::editor {

// Truncates toward zero; values beyond the int32 range saturate and NaN
// gives 0, so hostile sizes never reach an undefined conversion.
inline int32_t TruncToInt32(double value) {
  if (std::isnan(value)) return 0;
  const double t = std::trunc(value);
  if (t >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (t <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

// A natural-size coordinate shown at zoom `perMille`: trunc(value x p / 1000).
inline int32_t ScaleToZoom(int32_t value, int32_t perMille) {
  return TruncToInt32(static_cast<double>(value) * static_cast<double>(perMille) /
                      static_cast<double>(shared::kNaturalZoom));
}

// A distance seen at zoom `perMille` in natural-size pixels:
// trunc(value x 1000 / p). A zoom of 0 or less (never given by the slider's
// range) counts as natural size rather than dividing by it.
inline int32_t ScaleFromZoom(int32_t value, int32_t perMille) {
  if (perMille <= 0) return value;
  return TruncToInt32(static_cast<double>(value) * static_cast<double>(shared::kNaturalZoom) /
                      static_cast<double>(perMille));
}

// Sum of two integers in double precision, truncated back.
inline int32_t AddInt32(int32_t a, int32_t b) {
  return TruncToInt32(static_cast<double>(a) + static_cast<double>(b));
}

}  // namespace vantrel::editor
