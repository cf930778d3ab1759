// Blending an image block onto a composition buffer with the object's
// alpha, the pixels' own transparency and the frame's transparent colour.
#pragma once

#include <cstdint>

namespace vantrel::picture {

// Draws the width x height block of the frame at (srcX, srcY) onto dest at
// (destX, destY). Nothing is drawn unless the block lies inside the frame;
// what falls outside dest is cut. alpha is percent (not clamped),
// transparentColour a colour value or NoColour.
void BlendImage(uint32_t* dest, int32_t destWidth, int32_t destHeight, const uint32_t* frame,
                int32_t frameWidth, int32_t frameHeight, int32_t destX, int32_t destY, int32_t srcX,
                int32_t srcY, int32_t width, int32_t height, int32_t alpha,
                uint32_t transparentColour);

// The per-pixel rule on its own, for reference and tests: a is
// MulDivRound(alpha, 255, 100); returns the new destination word.
uint32_t BlendPixel(uint32_t dest, uint32_t src, int64_t a, bool hasTransparent,
                    uint32_t transparentPixel);

}  // namespace vantrel::picture
