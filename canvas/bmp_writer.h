// The file image of an uncompressed 32-bit BMP with a 54-byte header, rows
// stored bottom row first, the fourth byte of every pixel 0.
#pragma once

#include <cstdint>

#include "canvas/image.h"

namespace vantrel::canvas {

// pixels: width x height words, rows top to bottom. Empty for a zero size.
PictureBytes WriteBmp32(const uint32_t* pixels, int32_t width, int32_t height);

}  // namespace vantrel::canvas
