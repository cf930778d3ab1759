// The readers behind DecodeStill, one per kind. Each takes the whole file
// and returns nothing when the bytes are not a picture it can read.
#pragma once

#include "canvas/decode.h"

namespace vantrel::canvas::detail {

std::optional<StillPicture> DecodeBmp(const uint8_t* data, size_t size);
std::optional<StillPicture> DecodeJpeg(const uint8_t* data, size_t size);
// ICO (resourceType 1) and CUR (2): the chosen entry drawn over white.
std::optional<StillPicture> DecodeIcon(const uint8_t* data, size_t size);
std::optional<StillPicture> DecodePcx(const uint8_t* data, size_t size);
// First image of a GIF, composed as DecodeGif composes frame 0, over white.
std::optional<StillPicture> DecodeGifFirstImage(const uint8_t* data, size_t size);

}  // namespace vantrel::canvas::detail
