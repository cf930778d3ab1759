/*
 * Composes a stamped picture in horizontal bands, so a writer can pull rows without the whole
 * result being held in memory. Prepare takes the watermark's shown frame from a canvas object,
 * Start ties it to a background and fixes its position, and WriteComposed hands the composition to
 * the encoder for the format. Each Rows call then reads the next background rows into a reused
 * buffer and blends on the part of the watermark that falls in them. Prepare must come before
 * Start, and Start before Rows.
 */
#include "cli/streaming_stamp.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "picture/blend.h"

namespace vantrel::cli {

bool PreparedWatermark::Prepare(const canvas::CartoonObject& watermark, int32_t transparency) {
  // A canvas without a client area: only the object's images are built.
  host_.SetControlSize(0, 0);
  box_ = std::make_unique<canvas::CartoonBox>(host_);
  box_->SetBorder(shared::kCanvasBorder);
  const canvas::ObjectId id = box_->CreateObject(&watermark, 0, 0);
  box_->SetObjectAlpha(id, transparency);
  box_->SetObjectLayer(id, shared::kWatermarkLayer);
  const std::optional<canvas::ObjectView> view = box_->Object(id);
  // Cleared before the checks, so after a failed call BlendOnto finds no pixels and draws nothing.
  pixels_ = nullptr;
  if (!view || !view->currentImage || !view->currentImage->usable()) return false;
  const picture::CanvasImage& image = *view->currentImage;
  const picture::ImageFrame& frame = view->shownFrame();
  // Points into the image held through box_, so the box must live as long as these pixels are
  // read.
  pixels_ = frame.pixels.data();
  width_ = image.width;
  height_ = image.height;
  alpha_ = view->alpha;
  transparentColour_ = frame.transparentColour;
  visible_ = view->visible;
  return true;
}

void PreparedWatermark::BlendOnto(uint32_t* band, int32_t pictureWidth, int32_t top, int32_t rows,
                                  int64_t x, int64_t y) const {
  if (!visible_ || !pixels_) return;
  // The object's rectangle cut to the band, as the canvas cuts it to the
  // region it composes.
  const int64_t left = std::max<int64_t>(x, 0);
  // With y = 90, a watermark 20 rows high and a band of rows 96 to 111, upper is 96 and lower is
  // 110: 14 rows are blended from watermark row 6 onto band row 0.
  const int64_t upper = std::max<int64_t>(y, top);
  const int64_t right = std::min<int64_t>(x + width_, pictureWidth);
  const int64_t lower = std::min<int64_t>(y + height_, int64_t{top} + rows);
  if (right <= left || lower <= upper) return;
  picture::BlendImage(band, pictureWidth, rows, pixels_, width_, height_,
                      static_cast<int32_t>(left), static_cast<int32_t>(upper - top),
                      static_cast<int32_t>(left - x), static_cast<int32_t>(upper - y),
                      static_cast<int32_t>(right - left), static_cast<int32_t>(lower - upper),
                      alpha_, transparentColour_);
  // The canvas clears the fourth byte of every composed word; the
  // background's words have it clear already.
  for (int64_t r = upper; r < lower; ++r) {
    uint32_t* row = band + static_cast<size_t>(r - top) * static_cast<size_t>(pictureWidth);
    for (int64_t c = left; c < right; ++c) row[c] &= 0x00FFFFFFu;
  }
}

bool DecodedRows::Read(uint32_t* rows, int32_t count) {
  // The sum is taken in 64 bits so that a large count cannot wrap past the height check.
  if (count <= 0 || int64_t{next_} + count > image_.height || image_.frames.empty()) return false;
  const size_t w = static_cast<size_t>(image_.width);
  std::memcpy(rows, image_.frames[0].pixels.data() + static_cast<size_t>(next_) * w,
              static_cast<size_t>(count) * w * sizeof(uint32_t));
  next_ += count;
  return true;
}

bool CoversOpaquely(const picture::CanvasImage& image) {
  if (!image.usable()) return false;
  const picture::ImageFrame& frame = image.frames[0];
  if (frame.transparentColour != picture::NoColour) return false;
  const size_t n = frame.pixels.size();
  if (n < static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) return false;
  const uint32_t* p = frame.pixels.data();
  uint32_t any = 0;
  // A fourth byte set in a single pixel survives the OR: 0x00FFFFFF with 0x01000000 gives a top
  // byte of 1, so the result is false.
  for (size_t i = 0; i < n; ++i) any |= p[i];
  return (any >> 24) == 0;
}

void StreamingComposition::Start(BackgroundRows& background, const PreparedWatermark& watermark,
                                 const Placement& placement) {
  // Only addresses are kept, so both objects must outlive the Rows calls that follow.
  background_ = &background;
  watermark_ = &watermark;
  width_ = background.width();
  height_ = background.height();
  next_ = 0;
  backgroundFailed_ = false;
  int32_t x = placement.x, y = placement.y;
  if (placement.anchor != Anchor::kNone)
    AnchorPosition(placement.anchor, placement.margin, width_, height_, watermark.width(),
                   watermark.height(), &x, &y);
  x_ = x;
  y_ = y;
}

const uint32_t* StreamingComposition::Rows(int32_t top, int32_t bottom) {
  // The background can only be read forwards, so a skipped or repeated band is refused.
  if (!background_ || top != next_ || bottom > height_ || top >= bottom) return nullptr;
  const size_t words = static_cast<size_t>(width_) * static_cast<size_t>(bottom - top);
  // The buffer only grows; the pointer returned below holds this band until the next call
  // overwrites it.
  if (band_.size() < words) {
    try {
      band_.resize(words);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  if (!background_->Read(band_.data(), bottom - top)) {
    backgroundFailed_ = true;
    return nullptr;
  }
  watermark_->BlendOnto(band_.data(), width_, top, bottom - top, x_, y_);
  next_ = bottom;
  return band_.data();
}

bool WriteComposed(picture::RowSource& picture, OutputFormat format,
                   const picture::WriteOptions& options, picture::AtomicOutputFile& out,
                   std::string* error) {
  // BMP goes straight to the descriptor; the other formats need a stdio stream, whose opening can
  // fail.
  if (format == OutputFormat::kBmp) return picture::WriteBmpBands(picture, out.fd(), error);
  std::FILE* file = out.stream();
  if (!file) {
    *error = std::strerror(errno);
    return false;
  }
  if (format == OutputFormat::kPng) return picture::WritePngBands(picture, file, error, options);
  return picture::WriteJpegBands(picture, file, error, options);
}

}  // namespace vantrel::cli
