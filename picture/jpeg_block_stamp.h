// Stamping a JPEG at the level of its DCT blocks: only the blocks under the
// mark are decoded, composed and encoded again with the file's own
// quantization tables and sampling factors; every other coefficient and
// every APPn and COM marker is copied as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "picture/decode.h"
#include "picture/image.h"
#include "picture/metadata_edit.h"
#include "picture/picture_metadata.h"

namespace vantrel::picture {

// A rectangle of pixels: columns [left, right), rows [top, bottom).
struct PixelRect {
  int64_t left = 0;
  int64_t top = 0;
  int64_t right = 0;
  int64_t bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// What is stamped, asked of the caller once the file's size is known.
class BlockMark {
 public:
  virtual ~BlockMark() = default;
  // The rectangle the mark covers in a width x height picture (it may reach
  // outside), or nullopt with the reason when this picture must not be
  // stamped block by block.
  virtual std::optional<PixelRect> Place(int32_t width, int32_t height, std::string* reason) = 0;
  // Composes the mark onto width x height decoded pixels (words B, G, R, 0,
  // rows top to bottom) whose first pixel is (left, top) of the picture.
  virtual void Compose(uint32_t* pixels, int32_t left, int32_t top, int32_t width,
                       int32_t height) = 0;
};

// One frame of pixels (words 0xTTRRGGBB, TT its own transparency)
// composed as the canvas composes an object: blended with the object's
// alpha and the frame's transparent colour, the fourth byte of every word
// cleared, its top-left corner placed on the upright picture. A picture
// stored turned (EXIF orientation 2 to 8) keeps its orientation: the frame
// is turned into the stored frame and goes where its upright rectangle lies
// there.
class FrameMark : public BlockMark {
 public:
  // The frame's top-left corner on the upright picture of the given size.
  using Placer =
      std::function<void(int32_t uprightWidth, int32_t uprightHeight, int64_t* x, int64_t* y)>;
  // pixels: width x height words, kept by the caller while the mark lives.
  FrameMark(const uint32_t* pixels, int32_t width, int32_t height, int32_t alpha,
            uint32_t transparentColour, int32_t orientation, Placer place);

  std::optional<PixelRect> Place(int32_t width, int32_t height, std::string* reason) override;
  void Compose(uint32_t* pixels, int32_t left, int32_t top, int32_t width, int32_t height) override;

 private:
  const uint32_t* pixels_;
  int32_t width_, height_, alpha_;
  uint32_t transparentColour_;
  int32_t orientation_;
  Placer place_;
  PixelRect stored_;
  CanvasImage turned_;  // the frame turned into the stored frame
};

struct BlockStampResult {
  bool stamped = false;  // false: nothing was made; reason says why
  std::string reason;    // one line, for a note to the user
  PixelRect blocks;      // the whole-MCU rectangle that was composed (empty: none)
  PictureBytes file;     // the stamped file when stamped
};

// Stamps mark onto the JPEG in data. Files this cannot stamp without
// changing what a decoder shows outside the mark (CMYK and YCCK, samples
// other than 8 bits, progressive files whose scans leave coefficients
// unknown, greyscale files under a mark with colour, damaged headers) give
// stamped false and the reason; the caller then composes the whole picture.
//
// Every APPn and COM marker is copied byte for byte, in its order. With
// metadata, the EXIF, XMP (main and extended) and colour profile markers are
// replaced by those it holds (none of them when it is empty), written where
// the first of them stood.
//
// limits bound it as they bound the decoders (frame size, scans, the
// library's working memory, which here holds the coefficients); a file
// with less than one bit of data for each of its blocks is left to the
// whole composition too, so a tiny file never costs the coefficient store
// of a large picture.
BlockStampResult StampJpegBlocks(const uint8_t* data, size_t size, BlockMark& mark,
                                 const OutputMetadata* metadata = nullptr,
                                 const DecodeLimits& limits = DecodeLimits{});

// What StampJpegBlocks is given as metadata for a background: nothing
// (every marker copied byte for byte) unless choice (--strip, --strip-gps)
// asks for less or the EXIF holds a thumbnail, which would show the
// photograph without the mark; then the EXIF, XMP and colour profile edited
// as every output's are, the orientation kept (the pixels stay as stored).
// The colour profile is kept whatever its colour space, the output being in
// the background's.
std::optional<OutputMetadata> MetadataForBlockStamp(const uint8_t* data, size_t size,
                                                    const PictureMetadata& background,
                                                    const MetadataChoice& choice);

// The stored width and height a JPEG's header gives; false when it cannot
// be read.
bool JpegStoredSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height);

// The orientation that undoes orientation (1 to 8): a quarter turn one
// way (6) is undone by one the other way (8); mirrors and the half turn
// undo themselves.
int32_t InverseOrientation(int32_t orientation);

// Where rect of the upright picture lies in the stored one, for a picture
// stored storedWidth x storedHeight with the EXIF orientation (1 to 8) that
// turns it upright.
PixelRect StoredRect(const PixelRect& rect, int32_t orientation, int64_t storedWidth,
                     int64_t storedHeight);

// The pixels of rect (inside the picture) exactly as libjpeg's default full
// decode to B, G, R, 0 words gives them there, decoding only the whole MCUs
// around it. For tests and the stamp itself; nullopt when the file cannot
// be read this way.
std::optional<PixelBuffer> DecodeJpegRect(const uint8_t* data, size_t size, const PixelRect& rect,
                                          const DecodeLimits& limits = DecodeLimits{});

}  // namespace vantrel::picture
