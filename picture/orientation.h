// Turning a decoded photograph upright as its EXIF orientation asks, the way
// every photo viewer shows it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/image.h"

namespace vantrel::picture {

// The EXIF orientation of a JPEG (APP1 "Exif") or PNG (eXIf) file, 1 to 8:
// how its stored rows lie on the picture as shown. 1 for any other kind and
// for a tag that is missing, damaged or out of range.
int32_t StoredOrientation(const uint8_t* data, size_t size);

// Turns every frame of image from orientation (1 to 8) to upright: 2
// mirrored left to right, 3 turned half round, 4 mirrored top to bottom, 5
// mirrored along the main diagonal, 6 turned a quarter clockwise, 7
// mirrored along the other diagonal, 8 turned a quarter anticlockwise.
// Orientations 5 to 8 swap width and height. False, with the image as it
// was, when there is no memory for the turned frames.
bool TurnUpright(CanvasImage& image, int32_t orientation);

// The image decoded from data turned upright as the file's orientation
// asks; the automatic transparent colour (autoGetTransColour) is then the
// upright top-left pixel's. False when there is no memory to turn it.
bool TurnUprightAsStored(CanvasImage& image, const uint8_t* data, size_t size,
                         uint32_t transparentColour, bool autoGetTransColour);

}  // namespace vantrel::picture
