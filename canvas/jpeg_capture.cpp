#include "canvas/jpeg_capture.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string>

#include "canvas/cartoon_box.h"
#include "picture/band_writers.h"
#include "picture/metadata_edit.h"
#include "picture/picture_metadata.h"

namespace vantrel::canvas {
namespace {

// Bands of a canvas rectangle, composed on demand (words B, G, R, 0).
class CanvasRows : public picture::RowSource {
 public:
  CanvasRows(CartoonBox& box, const ClientRect& rect) : box_(box), rect_(rect) {}
  int32_t width() const override { return rect_.right - rect_.left; }
  int32_t height() const override { return rect_.bottom - rect_.top; }
  const uint32_t* Rows(int32_t top, int32_t bottom) override {
    band_.reset();
    if (top < 0 || bottom > height() || top >= bottom) return nullptr;
    band_ = box_.RenderRegion(
        ClientRect{rect_.left, rect_.top + top, rect_.right, rect_.top + bottom});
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
    const bool closed = fclose(file_) == 0;
    file_ = nullptr;
    if (!closed || !data_) return {};
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(data_),
                                reinterpret_cast<const uint8_t*>(data_) + size_);
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  FILE* file_;
};

}  // namespace

std::vector<uint8_t> CaptureRegionAsJpeg(CartoonBox& box, int32_t x, int32_t y,
                                         int32_t width, int32_t height, int32_t quality,
                                         const std::string& metadataFrom) {
  const int32_t cw = box.ClientWidth(), ch = box.ClientHeight();
  ClientRect rect;
  rect.left = static_cast<int32_t>(std::clamp<int64_t>(x, 0, cw));
  rect.top = static_cast<int32_t>(std::clamp<int64_t>(y, 0, ch));
  rect.right = static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} + width, 0, cw));
  rect.bottom = static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} + height, 0, ch));
  if (rect.empty()) return {};
  try {
    CanvasRows rows(box, rect);
    MemoryFile file;
    if (!file.get()) return {};
    picture::WriteOptions options;
    options.quality = std::clamp(quality, 1, 100);
    // The pixels are upright (the decoder turned them), so is the EXIF.
    picture::OutputMetadata kept;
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

}  // namespace vantrel::canvas
