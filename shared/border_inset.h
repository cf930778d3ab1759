// The inset each border value takes from every side of a control: the
// window's controls draw these edges, the canvas subtracts them to get its
// client size, and the editor adds them back when it sizes the canvas.
#pragma once

#include <cstdint>

namespace vantrel::shared {

// Border values 0..5: none, sunken 3-D edge, raised frame, thin sunken
// edge, sunken edge inside a raised frame, single flat line.
inline constexpr int32_t kBorderInsets[] = {0, 2, 3, 1, 5, 1};
inline constexpr int32_t kBorderCount = 6;
static_assert(sizeof(kBorderInsets) / sizeof(kBorderInsets[0]) == kBorderCount);

// Inset on each side for a border value; values outside 0..5 count as no
// border.
constexpr int32_t BorderInset(int32_t border) {
  return border >= 0 && border < kBorderCount ? kBorderInsets[border] : 0;
}

}  // namespace vantrel::shared
