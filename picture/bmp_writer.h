// The file image of an uncompressed 32-bit BMP with a 54-byte header, rows
// stored bottom row first, the fourth byte of every pixel 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/image.h"

namespace vantrel::picture {

inline constexpr size_t kBmp32HeaderBytes = 54;

// The 54 header bytes of a width x height file (width, height above 0 and
// the file within 4 GiB): signature, sizes, one plane, 32 bits, no
// compression, zero resolutions and colour counts.
void WriteBmp32Header(uint8_t* header, int32_t width, int32_t height);

// pixels: width x height words, rows top to bottom. Empty for a zero size.
PictureBytes WriteBmp32(const uint32_t* pixels, int32_t width, int32_t height);

}  // namespace vantrel::picture
