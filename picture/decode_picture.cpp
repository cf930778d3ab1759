// The kind of a picture is decided by its first bytes, never by a file name.
#include <new>

#include "picture/decode.h"
#include "picture/dib_rows.h"
#include "picture/orientation.h"
#include "picture/still_decoders.h"

namespace vantrel::picture {
namespace {

using detail::HasGifSignature;
using detail::HasPngSignature;

// Picks the reader by signature, testing the shortest signatures first so that no byte past size
// is read. It leaves *failure alone on a match, so DecodeStill sets kNone beforehand, and it lets
// std::bad_alloc through for DecodeStill to turn into kTooLarge.
std::optional<StillPicture> DecodeStillKind(const uint8_t* data, size_t size,
                                            DecodeFailure* failure, const DecodeLimits& limits) {
  if (!data || size < 2) return detail::Fail(failure, DecodeFailure::kUnknownKind);
  if (data[0] == 'B' && data[1] == 'M') return detail::DecodeBmp(data, size, failure, limits);
  if (data[0] == 0xFF && data[1] == 0xD8) return detail::DecodeJpeg(data, size, failure, limits);
  // The tests below read as far as data[5], the high byte of the icon's entry count, so a shorter
  // file must stop here.
  if (size < 6) return detail::Fail(failure, DecodeFailure::kUnknownKind);
  // Icon directory: reserved 0, resource type 1 (icon) or 2 (cursor), entries.
  const unsigned resourceType = detail::ReadLe16(data + 2);
  // For example 00 00 01 00 02 00 is an icon with two entries. With an entry count of 0 the file
  // falls through and ends as kUnknownKind.
  if (detail::ReadLe16(data) == 0 && (resourceType == 1 || resourceType == 2) &&
      detail::ReadLe16(data + 4) != 0) {
    return detail::DecodeIcon(data, size, failure, limits);
  }
  // DecodePicture sends GIF files to DecodeGif before it tries DecodeStill, so only direct callers
  // of DecodeStill get the first image alone.
  if (HasGifSignature(data, size)) return detail::DecodeGifFirstImage(data, size, failure, limits);
  // PCX header: manufacturer 0x0A, version, encoding, bits per pixel.
  if (data[0] == 0x0A && data[1] <= 5 && data[2] == 1 && data[3] == 8) {
    return detail::DecodePcx(data, size, failure, limits);
  }
  // One bit per pixel is taken with version 3 only, while the 8-bit test above takes versions 0 to
  // 5.
  if (data[0] == 0x0A && data[1] == 3 && data[2] == 1 && data[3] == 1) {
    return detail::DecodePcx(data, size, failure, limits);
  }
  return detail::Fail(failure, DecodeFailure::kUnknownKind);
}

// A still picture as the one opaque frame of an image.
CanvasImage StillAsImage(StillPicture still, uint32_t transparentColour, bool autoGetTransColour) {
  CanvasImage image;
  // Both sides are widened before multiplying, since 65536 x 65536 would overflow int32_t. A
  // mismatch returns an image without frames.
  if (still.width <= 0 || still.height <= 0 ||
      still.pixels.size() != size_t(still.width) * size_t(still.height)) {
    return image;
  }
  ImageFrame frame;
  frame.delay = 0;
  frame.pixels = std::move(still.pixels);  // TT is already 0
  // Has to follow the move above, because the automatic choice reads frame.pixels[0].
  frame.transparentColour = FrameTransparentColour(frame, transparentColour, autoGetTransColour);
  image.width = still.width;
  image.height = still.height;
  image.frames.push_back(std::move(frame));
  return image;
}

}  // namespace

uint32_t FrameTransparentColour(const ImageFrame& frame, uint32_t transparentColour,
                                bool autoGetTransColour) {
  if (autoGetTransColour && !frame.pixels.empty()) return PixelToColour(frame.pixels[0]);
  return transparentColour;
}

void SetTransparentColours(CanvasImage& image, uint32_t transparentColour, bool autoGetTransColour,
                           OwnTransparency own) {
  if (own == OwnTransparency::kKeep) {
    // The OR of all pixels has a top byte above 0 exactly when some pixel has one: 0x00123456 |
    // 0x80000000 gives 0x80123456, and shifting by 24 leaves 0x80.
    uint32_t any = 0;
    for (const ImageFrame& frame : image.frames)
      for (uint32_t p : frame.pixels) any |= p;
    if ((any >> 24) != 0) {
      for (ImageFrame& frame : image.frames) frame.transparentColour = NoColour;
      return;
    }
  }
  for (ImageFrame& frame : image.frames)
    frame.transparentColour = FrameTransparentColour(frame, transparentColour, autoGetTransColour);
}

const char* DecodeFailureText(DecodeFailure failure) {
  switch (failure) {
    case DecodeFailure::kNone: return "decoded";
    case DecodeFailure::kUnknownKind: return "not a picture of a kind we read";
    case DecodeFailure::kDamaged: return "damaged or cut short";
    case DecodeFailure::kTooLarge: return "larger than the limit";
    case DecodeFailure::kUnsupported: return "a variant we do not read";
  }
  // Reached only by a value outside the enumerators. Without a default case, compilers can warn
  // when a new reason is not handled above.
  return "damaged or cut short";
}

std::optional<StillPicture> DecodeStill(const uint8_t* data, size_t size, DecodeFailure* failure,
                                        const DecodeLimits& limits) {
  if (failure) *failure = DecodeFailure::kNone;
  try {
    return DecodeStillKind(data, size, failure, limits);
  } catch (const std::bad_alloc&) {
    return detail::Fail(failure, DecodeFailure::kTooLarge);
  }
}

CanvasImage DecodePicture(const uint8_t* data, size_t size, uint32_t transparentColour,
                          bool autoGetTransColour, DecodeFailure* failure,
                          const DecodeLimits& limits, OwnTransparency own) {
  // Kept locally so that the decoders have somewhere to write even when the caller passes no
  // failure, and so that later steps can replace it.
  DecodeFailure reason = DecodeFailure::kNone;
  CanvasImage image;
  try {
    if (!data || size == 0) {
      reason = DecodeFailure::kUnknownKind;
    } else if (HasGifSignature(data, size)) {
      if (std::optional<CanvasImage> gif =
              DecodeGif(data, size, transparentColour, autoGetTransColour, &reason, limits, own))
        image = std::move(*gif);
    } else if (HasPngSignature(data, size)) {
      if (std::optional<CanvasImage> png =
              DecodePng(data, size, transparentColour, autoGetTransColour, &reason, limits, own))
        image = std::move(*png);
    } else if (std::optional<StillPicture> still = DecodeStill(data, size, &reason, limits)) {
      image = StillAsImage(std::move(*still), transparentColour, autoGetTransColour);
    }
    // Turned upright as the file asks; no memory to turn it is too large.
    if (image.usable() &&
        !TurnUprightAsStored(image, data, size, transparentColour, autoGetTransColour)) {
      image = CanvasImage{};
      reason = DecodeFailure::kTooLarge;
    }
    // Set again for the picture as turned (the top-left pixel may differ).
    if (image.usable()) SetTransparentColours(image, transparentColour, autoGetTransColour, own);
  } catch (const std::bad_alloc&) {
    image = CanvasImage{};
    reason = DecodeFailure::kTooLarge;
  }
  if (!image.usable()) {
    image = CanvasImage{};
    // Reached, for instance, when StillAsImage rejects a pixel count after a decode that reported
    // success. The caller thus never gets kNone together with an unusable image.
    if (reason == DecodeFailure::kNone) reason = DecodeFailure::kDamaged;
  }
  if (failure) *failure = reason;
  return image;
}

}  // namespace vantrel::picture
