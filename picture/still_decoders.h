// The readers behind DecodeStill, one per kind. Each takes the whole file
// and returns nothing, with the reason in failure, when the bytes are not a
// picture it can read within the limits.
#pragma once

#include <cstring>
#include <new>

#include "picture/decode.h"

namespace vantrel::picture::detail {

// "GIF87a" or "GIF89a".
inline bool HasGifSignature(const uint8_t* data, size_t size) {
  return size >= 6 && std::memcmp(data, "GIF8", 4) == 0 && (data[4] == '7' || data[4] == '9') &&
         data[5] == 'a';
}

// The eight bytes every PNG file starts with.
inline bool HasPngSignature(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  return size >= 8 && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

// The empty result with its reason: `return Fail(failure, DecodeFailure::kDamaged);`.
inline std::nullopt_t Fail(DecodeFailure* failure, DecodeFailure reason) {
  if (failure) *failure = reason;
  return std::nullopt;
}

// A picture of width x height pixels (a size FrameSizeAllowed accepts) for
// a reader to fill; nothing when there is no memory for it.
inline std::optional<StillPicture> AllocateStillPicture(int64_t width, int64_t height) {
  StillPicture picture;
  try {
    picture.pixels = PixelBuffer(static_cast<size_t>(width * height));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  picture.width = static_cast<int32_t>(width);
  picture.height = static_cast<int32_t>(height);
  return picture;
}

// Each sets *failure (when given) only when it gives nothing.
std::optional<StillPicture> DecodeBmp(const uint8_t* data, size_t size,
                                      DecodeFailure* failure = nullptr,
                                      const DecodeLimits& limits = DecodeLimits{});
std::optional<StillPicture> DecodeJpeg(const uint8_t* data, size_t size,
                                       DecodeFailure* failure = nullptr,
                                       const DecodeLimits& limits = DecodeLimits{});
// ICO (resourceType 1) and CUR (2): the chosen entry drawn over white.
std::optional<StillPicture> DecodeIcon(const uint8_t* data, size_t size,
                                       DecodeFailure* failure = nullptr,
                                       const DecodeLimits& limits = DecodeLimits{});
std::optional<StillPicture> DecodePcx(const uint8_t* data, size_t size,
                                      DecodeFailure* failure = nullptr,
                                      const DecodeLimits& limits = DecodeLimits{});
// First image of a GIF, composed as DecodeGif composes frame 0, over white.
std::optional<StillPicture> DecodeGifFirstImage(const uint8_t* data, size_t size,
                                                DecodeFailure* failure = nullptr,
                                                const DecodeLimits& limits = DecodeLimits{});

}  // namespace vantrel::picture::detail
