/*
 * Picks a frame's transparent colour: pixel 0 in automatic mode, otherwise, or without pixels, the
 * given colour.
 */
#include "canvas/decode.h"

namespace vantrel::canvas {

uint32_t FrameTransparentColour(const ImageFrame& frame, uint32_t transparentColour,
                                bool autoGetTransColour) {
  if (autoGetTransColour && !frame.pixels.empty()) return PixelToColour(frame.pixels[0]);
  return transparentColour;
}

}  // namespace vantrel::canvas
