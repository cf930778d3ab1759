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

std::optional<StillPicture> DecodeStillKind(const uint8_t* data, size_t size) {
  if (!data || size < 6) return std::nullopt;
  if (data[0] == 'B' && data[1] == 'M') return detail::DecodeBmp(data, size);
  if (data[0] == 0xFF && data[1] == 0xD8) return detail::DecodeJpeg(data, size);
  // Icon directory: reserved 0, resource type 1 (icon) or 2 (cursor), entries.
  const unsigned resourceType = detail::ReadLe16(data + 2);
  if (detail::ReadLe16(data) == 0 && (resourceType == 1 || resourceType == 2) &&
      detail::ReadLe16(data + 4) != 0) {
    return detail::DecodeIcon(data, size);
  }
  if (HasGifSignature(data, size)) return detail::DecodeGifFirstImage(data, size);
  // PCX header: manufacturer 0x0A, version, encoding, bits per pixel.
  if (data[0] == 0x0A && data[1] <= 5 && data[2] == 1 && data[3] == 8) {
    return detail::DecodePcx(data, size);
  }
  if (data[0] == 0x0A && data[1] == 3 && data[2] == 1 && data[3] == 1) {
    return detail::DecodePcx(data, size);
  }
  return std::nullopt;
}

}  // namespace

uint32_t FrameTransparentColour(const ImageFrame& frame, uint32_t transparentColour,
                                bool autoGetTransColour) {
  if (autoGetTransColour && !frame.pixels.empty()) return PixelToColour(frame.pixels[0]);
  return transparentColour;
}

std::optional<StillPicture> DecodeStill(const uint8_t* data, size_t size) {
  try {
    return DecodeStillKind(data, size);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

CanvasImage DecodePicture(const uint8_t* data, size_t size, uint32_t transparentColour,
                          bool autoGetTransColour) {
  if (!data || size == 0) return CanvasImage{};
  try {
    std::optional<CanvasImage> image;
    if (HasGifSignature(data, size)) {
      image = DecodeGif(data, size, transparentColour, autoGetTransColour);
    } else if (HasPngSignature(data, size)) {
      image = DecodePng(data, size, transparentColour, autoGetTransColour);
    } else if (std::optional<StillPicture> still = DecodeStill(data, size)) {
      if (still->width > 0 && still->height > 0 &&
          still->pixels.size() == size_t(still->width) * size_t(still->height)) {
        ImageFrame frame;
        frame.delay = 0;
        frame.pixels = std::move(still->pixels);  // TT is already 0
        frame.transparentColour =
            FrameTransparentColour(frame, transparentColour, autoGetTransColour);
        image.emplace();
        image->width = still->width;
        image->height = still->height;
        image->frames.push_back(std::move(frame));
      }
    }
    if (image && image->usable() &&
        TurnUprightAsStored(*image, data, size, transparentColour, autoGetTransColour)) {
      return std::move(*image);
    }
  } catch (const std::bad_alloc&) {
  }
  return CanvasImage{};
}

}  // namespace vantrel::picture
