/*
 * Makes JPEG bytes from a canvas in two ways. CaptureRegionAsJpeg renders: the band writer pulls
 * rows from CanvasRows as it needs them, and its output gathers in a MemoryFile.
 * StampJpegBlocksOnCanvas renders nothing: it compares the canvas with the background JPEG, then
 * passes that file's bytes and the watermark's pixels to the block stamper. Both return an empty
 * vector when they cannot give a file.
 */
#include "canvas/jpeg_capture.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string>

#include "canvas/cartoon_box.h"
#include "picture/band_writers.h"
#include "picture/jpeg_block_stamp.h"
#include "picture/metadata_edit.h"
#include "picture/orientation.h"
#include "picture/picture_metadata.h"

namespace vantrel::canvas {
namespace {

// Bands of a canvas rectangle, composed on demand (words B, G, R, 0).
class CanvasRows : public picture::RowSource {
 public:
  CanvasRows(CartoonBox& box, const ClientRect& rect) : box_(box), rect_(rect) {}
  int32_t width() const override { return rect_.right - rect_.left; }
  int32_t height() const override { return rect_.bottom - rect_.top; }
  // Rows count from the top of the rectangle, bottom excluded: with rect_.top 40, Rows(16, 32)
  // renders canvas rows 56 to 71. The pointer lasts until the next call, which drops the old band
  // before composing the new one, so two bands are not held at once.
  const uint32_t* Rows(int32_t top, int32_t bottom) override {
    band_.reset();
    if (top < 0 || bottom > height() || top >= bottom) return nullptr;
    band_ =
        box_.RenderRegion(ClientRect{rect_.left, rect_.top + top, rect_.right, rect_.top + bottom});
    if (!band_ || band_->width != width() || band_->height != bottom - top) return nullptr;
    return band_->pixels.data();
  }

 private:
  CartoonBox& box_;
  ClientRect rect_;
  std::optional<RegionBuffer> band_;
};

// A memory stream the writer writes into; the bytes are kept when it closes.
class MemoryFile {
 public:
  MemoryFile() : file_(open_memstream(&data_, &size_)) {}
  // The stream is closed before the buffer is freed, because fclose still flushes into it. After
  // Take only the buffer is left to free.
  ~MemoryFile() {
    if (file_) fclose(file_);
    free(data_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  FILE* get() const { return file_; }
  // Closes the stream and hands its bytes out; empty when it failed.
  std::vector<uint8_t> Take() {
    if (!file_) return {};
    // data_ and size_ are final only once fclose has flushed, so they are read after it. Clearing
    // file_ keeps the destructor from closing the stream again and makes a second Take return
    // empty.
    const bool closed = fclose(file_) == 0;
    file_ = nullptr;
    if (!closed || !data_) return {};
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(data_),
                                reinterpret_cast<const uint8_t*>(data_) + size_);
  }

 private:
  // These two must stay declared before file_: members are initialised in this order, and
  // open_memstream is given their addresses, so later initialisers would overwrite what it stored.
  char* data_ = nullptr;
  size_t size_ = 0;
  FILE* file_;
};

}  // namespace

std::vector<uint8_t> CaptureRegionAsJpeg(CartoonBox& box, int32_t x, int32_t y, int32_t width,
                                         int32_t height, int32_t quality,
                                         const std::string& metadataFrom) {
  const int32_t cw = box.ClientWidth(), ch = box.ClientHeight();
  const ClientRect rect = ClipToClient(x, y, width, height, cw, ch);
  if (rect.empty()) return {};
  try {
    CanvasRows rows(box, rect);
    MemoryFile file;
    if (!file.get()) return {};
    picture::WriteOptions options;
    // Out-of-range qualities are pulled to the nearest end: 0 becomes 1 and 250 becomes 100.
    options.quality = std::clamp(quality, 1, 100);
    // The pixels are upright (the decoder turned them), so is the EXIF.
    picture::OutputMetadata kept;
    // kept lives outside this block because options points at it until the writer returns. The
    // size passed on is that of the clipped rectangle, which can be smaller than the one
    // requested.
    if (!metadataFrom.empty()) {
      kept = picture::EditMetadataForOutput(picture::ReadPictureFileMetadata(metadataFrom), {},
                                            rows.width(), rows.height());
      options.metadata = &kept;
    }
    std::string error;
    if (!picture::WriteJpegBands(rows, file.get(), &error, options)) return {};
    return file.Take();
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::vector<uint8_t> StampJpegBlocksOnCanvas(canvas::CartoonBox& box,
                                             const std::vector<uint8_t>& background,
                                             int32_t backgroundId, int32_t watermarkId) {
  // The save is the client area: it must be the background picture, whole,
  // at natural size, at the corner.
  const std::optional<canvas::ObjectView> bg = box.Object(backgroundId);
  if (!bg || !bg->visible || !bg->currentImage || !bg->currentImage->usable()) return {};
  const picture::CanvasImage& shown = *bg->currentImage;
  if (bg->x != 0 || bg->y != 0 || box.ClientWidth() != shown.width ||
      box.ClientHeight() != shown.height)
    return {};
  const int32_t orientation = picture::StoredOrientation(background.data(), background.size());
  int32_t storedW = 0, storedH = 0;
  if (!picture::JpegStoredSize(background.data(), background.size(), &storedW, &storedH)) return {};
  // EXIF orientations 5 to 8 exchange the sides: a JPEG stored as 4000 x 3000 with orientation 6
  // must be shown as 3000 x 4000 to pass the next check.
  const bool swapped = orientation >= 5;
  if ((swapped ? storedH : storedW) != shown.width || (swapped ? storedW : storedH) != shown.height)
    return {};

  // The watermark as the canvas draws it over the background.
  const uint32_t* pixels = nullptr;
  int32_t w = 0, h = 0, alpha = 0;
  uint32_t transparentColour = picture::NoColour;
  int64_t x = 0, y = 0;
  const std::optional<canvas::ObjectView> wm =
      watermarkId != 0 ? box.Object(watermarkId) : std::optional<canvas::ObjectView>();
  // A missing, hidden or unusable watermark is no failure: pixels stays null with size 0 x 0, and
  // the stamping goes ahead with that empty mark.
  if (wm && wm->visible && wm->currentImage && wm->currentImage->usable()) {
    if (wm->layer <= bg->layer) return {};  // under the background, or drawn in creation order
    const picture::CanvasImage& image = *wm->currentImage;
    const picture::ImageFrame& frame = wm->shownFrame();
    pixels = frame.pixels.data();
    w = image.width;
    h = image.height;
    alpha = wm->alpha;
    transparentColour = frame.transparentColour;
    x = static_cast<int64_t>(wm->x);
    y = static_cast<int64_t>(wm->y);
  }
  // The position callback ignores its arguments and gives the watermark's canvas position, which
  // is also its position in the upright picture, since the background sits at 0, 0.
  picture::FrameMark mark(pixels, w, h, alpha, transparentColour, orientation,
                          [x, y](int32_t, int32_t, int64_t* px, int64_t* py) {
                            *px = x;
                            *py = y;
                          });
  const picture::PictureMetadata metadata =
      picture::ReadPictureMetadata(background.data(), background.size());
  const std::optional<picture::OutputMetadata> edited = picture::MetadataForBlockStamp(
      background.data(), background.size(), metadata, picture::MetadataChoice{});
  picture::BlockStampResult stamped = picture::StampJpegBlocks(background.data(), background.size(),
                                                               mark, edited ? &*edited : nullptr);
  if (!stamped.stamped) return {};
  return std::move(stamped.file);
}

}  // namespace vantrel::canvas
