// Turning picture bytes into images. The kind is decided by content only.
// Every decoder gives the empty result on failure and, when asked, the
// reason; the sizes it accepts come from a DecodeLimits.
#pragma once

#include <cstdint>
#include <optional>

#include "picture/image.h"

namespace vantrel::picture {

// Why a decoder gave nothing.
enum class DecodeFailure : uint8_t {
  kNone,         // decoded
  kUnknownKind,  // the first bytes are no kind we read
  kDamaged,      // a kind we read, but its bytes are wrong or end too soon
  kTooLarge,     // a size over one of the DecodeLimits, or more memory than there is
  kUnsupported,  // a variant of a kind we read that we do not decode (compressed BMP)
};

// A short English phrase for the reason, e.g. "damaged or cut short".
const char* DecodeFailureText(DecodeFailure failure);

// The most a decoder may spend on one file. The defaults take any real
// photograph; fuzz targets and tests set small ones.
struct DecodeLimits {
  // Pixels of one frame: 2^28 words is 1 GiB, still allocatable.
  uint64_t framePixels = kMaxFramePixels;
  // Pixel words all frames of one animated GIF hold together, so an
  // animation costs no more than one frame at the size limit.
  uint64_t totalPixelWords = kMaxTotalPixelWords;
  // Scans of one JPEG stream: real files have about ten.
  uint64_t scans = 1000;
  // Scans times pixels of one JPEG stream: each scan of a progressive stream
  // passes over the whole picture, even an empty one. 2^33 allows 32 scans at
  // the frame size limit and over a hundred for a 48 MP photograph.
  uint64_t scanPixels = uint64_t{1} << 33;
  // Working memory of the JPEG library (the coefficients of a progressive
  // stream): enough for a progressive 4:2:0 picture at the frame size limit.
  uint64_t decoderMemory = uint64_t{1} << 30;
};

// True when a w x h frame is within limits.framePixels (w, h above 0).
inline bool FrameSizeAllowed(int64_t w, int64_t h, const DecodeLimits& limits) {
  return w > 0 && h > 0 && w <= (int64_t{1} << 31) && h <= (int64_t{1} << 31) &&
         static_cast<uint64_t>(w) * static_cast<uint64_t>(h) <= limits.framePixels;
}
// The reason a w x h frame is refused, or kNone: a side of 0 (or less) is
// damage, a size over the limit too large.
inline DecodeFailure FrameSizeFailure(int64_t w, int64_t h, const DecodeLimits& limits) {
  if (w <= 0 || h <= 0) return DecodeFailure::kDamaged;
  return FrameSizeAllowed(w, h, limits) ? DecodeFailure::kNone : DecodeFailure::kTooLarge;
}

// Intermediate result of DecodeStill: opaque pixel words 0x00RRGGBB.
struct StillPicture {
  int32_t width = 0;
  int32_t height = 0;
  PixelBuffer pixels;  // width * height words, rows top to bottom, TT 0
};

// What a picture's own transparency (PNG alpha or tRNS, a GIF's transparent
// index or uncovered screen) does beside the transparent colour.
enum class OwnTransparency : uint8_t {
  // A PNG with a bKGD chunk is flattened onto that colour; every frame gets
  // the transparent colour. How a background is decoded.
  kFlattenOntoBackground,
  // The picture's transparency is kept as the file gives it (no bKGD
  // flattening), and a picture with any pixel of its own transparency gets
  // no transparent colour: its own transparency alone shows through, so its
  // black stays black. Pictures without any (BMP, JPEG, PCX, icons, opaque
  // PNG and GIF) get the transparent colour as with kFlattenOntoBackground.
  // How a watermark is decoded.
  kKeep,
};

// Any accepted kind; GIF keeps all frames, PNG its alpha. Failure: empty
// image, and the reason in *failure when failure is given (kNone on success).
CanvasImage DecodePicture(const uint8_t* data, size_t size, uint32_t transparentColour,
                          bool autoGetTransColour, DecodeFailure* failure = nullptr,
                          const DecodeLimits& limits = DecodeLimits{},
                          OwnTransparency own = OwnTransparency::kFlattenOntoBackground);
inline CanvasImage DecodePicture(const PictureBytes& bytes, uint32_t transparentColour,
                                 bool autoGetTransColour, DecodeFailure* failure = nullptr,
                                 const DecodeLimits& limits = DecodeLimits{},
                                 OwnTransparency own = OwnTransparency::kFlattenOntoBackground) {
  return DecodePicture(bytes.data(), bytes.size(), transparentColour, autoGetTransColour, failure,
                       limits, own);
}

// All frames of a GIF; nullopt on failure.
std::optional<CanvasImage> DecodeGif(const uint8_t* data, size_t size, uint32_t transparentColour,
                                     bool autoGetTransColour, DecodeFailure* failure = nullptr,
                                     const DecodeLimits& limits = DecodeLimits{},
                                     OwnTransparency own = OwnTransparency::kFlattenOntoBackground);
// One frame of a PNG; nullopt on failure.
std::optional<CanvasImage> DecodePng(const uint8_t* data, size_t size, uint32_t transparentColour,
                                     bool autoGetTransColour, DecodeFailure* failure = nullptr,
                                     const DecodeLimits& limits = DecodeLimits{},
                                     OwnTransparency own = OwnTransparency::kFlattenOntoBackground);
// BMP, JPEG, ICO, CUR, GIF (first image), PCX; nullopt for anything else.
std::optional<StillPicture> DecodeStill(const uint8_t* data, size_t size,
                                        DecodeFailure* failure = nullptr,
                                        const DecodeLimits& limits = DecodeLimits{});

// The transparent colour of a frame: its top-left pixel's colour when
// autoGetTransColour, else transparentColour as given.
uint32_t FrameTransparentColour(const ImageFrame& frame, uint32_t transparentColour,
                                bool autoGetTransColour);
// Gives every frame of a decoded image its transparent colour by that rule,
// or, with OwnTransparency::kKeep and a pixel of the image's own
// transparency (TT above 0) in any frame, none.
void SetTransparentColours(CanvasImage& image, uint32_t transparentColour, bool autoGetTransColour,
                           OwnTransparency own);
// Gives every frame of a decoded image its transparent colour by that rule,
// or, with OwnTransparency::kKeep and a pixel of the image's own
// transparency (TT above 0) in any frame, none.
void SetTransparentColours(CanvasImage& image, uint32_t transparentColour, bool autoGetTransColour,
                           OwnTransparency own);

}  // namespace vantrel::picture
