// Turning picture bytes into images. The kind is decided by content only.
#pragma once

#include <optional>

#include "picture/image.h"

namespace vantrel::picture {

// Intermediate result of DecodeStill: opaque pixel words 0x00RRGGBB.
struct StillPicture {
  int32_t width = 0;
  int32_t height = 0;
  PixelBuffer pixels;  // width * height words, rows top to bottom, TT 0
};

// Any accepted kind; GIF keeps all frames, PNG its alpha. Failure: empty image.
CanvasImage DecodePicture(const uint8_t* data, size_t size, uint32_t transparentColour,
                          bool autoGetTransColour);
inline CanvasImage DecodePicture(const PictureBytes& bytes, uint32_t transparentColour,
                                 bool autoGetTransColour) {
  return DecodePicture(bytes.data(), bytes.size(), transparentColour, autoGetTransColour);
}

// All frames of a GIF; nullopt on failure.
std::optional<CanvasImage> DecodeGif(const uint8_t* data, size_t size, uint32_t transparentColour,
                                     bool autoGetTransColour);
// One frame of a PNG; nullopt on failure.
std::optional<CanvasImage> DecodePng(const uint8_t* data, size_t size, uint32_t transparentColour,
                                     bool autoGetTransColour);
// BMP, JPEG, ICO, CUR, GIF (first image), PCX; nullopt for anything else.
std::optional<StillPicture> DecodeStill(const uint8_t* data, size_t size);

// The transparent colour of a frame: its top-left pixel's colour when
// autoGetTransColour, else transparentColour as given.
uint32_t FrameTransparentColour(const ImageFrame& frame, uint32_t transparentColour,
                                bool autoGetTransColour);

}  // namespace vantrel::picture
