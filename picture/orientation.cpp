/*
 * Turns decoded frames upright according to the EXIF orientation of the file they came from.
 * StoredOrientation finds the value, WalkFor translates it into a start index and two steps
 * through the stored pixels, and TurnFrame copies each frame along them. TurnUpright replaces the
 * frames only after all are turned, and TurnUprightAsStored then works out each frame's
 * transparent colour again.
 */
#include "picture/orientation.h"

#include <algorithm>
#include <new>
#include <vector>

#include "picture/decode.h"
#include "picture/metadata_edit.h"
#include "picture/picture_metadata.h"
#include "picture/pixel_memory.h"
#include "picture/still_decoders.h"

namespace vantrel::picture {
namespace {

// Copies in square tiles so that the column-wise side of a quarter turn
// stays in the cache.
constexpr int32_t kTile = 64;

// Where the stored pixel of upright (0, 0) lies, and how far the stored
// index moves for one step right and one step down in the upright picture.
struct Walk {
  int64_t start, right, down;
};

// w and h are the stored sizes, not the upright ones. With w = 3, h = 2 and orientation 6 the walk
// is {3, -3, 1}: the upright rows read stored pixels 3 0, 4 1 and 5 2, a quarter turn clockwise.
Walk WalkFor(int32_t orientation, int64_t w, int64_t h) {
  switch (orientation) {
    case 2: return {w - 1, -1, w};
    case 3: return {h * w - 1, -1, -w};
    case 4: return {(h - 1) * w, 1, -w};
    case 5: return {0, w, 1};
    case 6: return {(h - 1) * w, -w, 1};
    case 7: return {h * w - 1, -w, -1};
    case 8: return {w - 1, w, -1};
    default: return {0, 1, w};
  }
}

void TurnFrame(const uint32_t* stored, uint32_t* upright, int32_t uprightW, int32_t uprightH,
               const Walk& walk) {
  for (int32_t ty = 0; ty < uprightH; ty += kTile) {
    // The last tile is cut at the edge: a height of 100 gives rows 0 to 63 and 64 to 99.
    const int32_t yEnd = std::min(uprightH, ty + kTile);
    for (int32_t tx = 0; tx < uprightW; tx += kTile) {
      const int32_t xEnd = std::min(uprightW, tx + kTile);
      for (int32_t y = ty; y < yEnd; ++y) {
        // Each tile row starts from its own computed index, in 64 bits, and the inner loop only
        // adds the step to the right.
        int64_t from = walk.start + walk.down * y + walk.right * tx;
        uint32_t* to = upright + static_cast<int64_t>(y) * uprightW;
        for (int32_t x = tx; x < xEnd; ++x, from += walk.right) to[x] = stored[from];
      }
    }
  }
}

}  // namespace

int32_t StoredOrientation(const uint8_t* data, size_t size) {
  const bool jpeg = data && size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
  if (!jpeg && !detail::HasPngSignature(data, size)) return 1;
  return ExifOrientation(ReadPictureMetadata(data, size).exif);
}

bool TurnUpright(CanvasImage& image, int32_t orientation) {
  // Orientation 1, a value out of range and an unusable image all count as success with nothing to
  // do.
  if (orientation < 2 || orientation > 8 || !image.usable()) return true;
  const bool swap = orientation >= 5;
  const int32_t w = image.width, h = image.height;
  const int32_t uprightW = swap ? h : w, uprightH = swap ? w : h;
  const Walk walk = WalkFor(orientation, w, h);
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::vector<PixelBuffer> turned;
  try {
    turned.reserve(image.frames.size());
    for (const ImageFrame& frame : image.frames) {
      // The walk's indexes hold only for frames of exactly w * h pixels. Returning here leaves the
      // whole image unturned, since the frames done so far are only in turned.
      if (frame.pixels.size() != count) return true;  // not a frame of this picture's size
      PixelBuffer out(count);
      AdviseLargePixelBlock(out.data(), count * sizeof(uint32_t));
      TurnFrame(frame.pixels.data(), out.data(), uprightW, uprightH, walk);
      turned.push_back(std::move(out));
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Nothing in image changes before this point, so running out of memory above leaves it whole.
  // The price is that stored and turned pixels of all frames exist at once.
  for (size_t i = 0; i < turned.size(); ++i) image.frames[i].pixels = std::move(turned[i]);
  image.width = uprightW;
  image.height = uprightH;
  return true;
}

bool TurnUprightAsStored(CanvasImage& image, const uint8_t* data, size_t size,
                         uint32_t transparentColour, bool autoGetTransColour) {
  const int32_t orientation = StoredOrientation(data, size);
  if (orientation == 1) return true;
  if (!TurnUpright(image, orientation)) return false;
  // Turning moves another pixel into the top-left corner, so a colour taken from there before no
  // longer fits.
  for (ImageFrame& frame : image.frames)
    frame.transparentColour = FrameTransparentColour(frame, transparentColour, autoGetTransColour);
  return true;
}

}  // namespace vantrel::picture
