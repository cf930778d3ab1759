// Smooth area-averaging scaling of an opaque picture to an exact size, used
// by the canvas background's stretch mode.
#pragma once

#include <cstdint>

#include "picture/image.h"

namespace vantrel::picture {

// Scales the sw x sh words at src to dw x dh words at dst (rows top to
// bottom); each output pixel averages the source area it covers (box
// filter). TT of the output is 0. False, with nothing written, for an
// empty size or when there is no memory for the work rows.
bool BoxScale(const uint32_t* src, int32_t sw, int32_t sh, uint32_t* dst, int32_t dw, int32_t dh);

}  // namespace vantrel::picture
