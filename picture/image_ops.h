// Operations on whole images used when an object's current image is built.
#pragma once

#include "picture/image.h"

namespace vantrel::picture {

// Nearest-neighbour resampling of every frame to nw x nh (below 1 counts as
// 1) with the fixed-point steps (positions in 64 bits) into a new image, the
// source left as it is; frames keep their transparent colour. An unusable
// source, a result over the frame limits or a failed allocation give the
// empty image.
CanvasImage ResampledNearest(const CanvasImage& source, int32_t nw, int32_t nh);
// turnType 1 mirrors left-right, 2 top-bottom, 3 both; others do nothing.
void FlipImage(CanvasImage& image, int32_t turnType);
// Each channel moves toward trendColour (0x00BBGGRR) by depth percent.
void TrendImage(CanvasImage& image, uint32_t trendColour, int32_t depth);
// Each channel c becomes c + c * light / 100, held within 0..255.
void LightImage(CanvasImage& image, int32_t light);
// Nearest-neighbour rotation by angle degrees about the centre into the
// rotated bounding box; positive angles turn counter-clockwise on screen,
// multiples of 90 exactly; uncovered pixels are 0xFFFFFFFF (invisible).
void RotateImage(CanvasImage& image, int32_t angle);

}  // namespace vantrel::picture
