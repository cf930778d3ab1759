#include "cli/jpeg_block_stamping.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include "picture/blend.h"
#include "picture/jpeg_block_stamp.h"
#include "picture/orientation.h"
#include "picture/picture_metadata.h"

namespace vantrel::cli {
namespace {

// The watermark as a block mark: placed as the whole composition places it
// on the upright picture (the anchor measured against the picture as
// shown), and blended as it blends it. A photograph stored turned (EXIF
// orientation other than 1) keeps its orientation: the watermark is turned
// into the stored frame and goes where the upright rectangle lies there.
class WatermarkBlocks : public picture::BlockMark {
 public:
  WatermarkBlocks(const PreparedWatermark& watermark, const Placement& placement, int32_t orientation)
      : watermark_(watermark), placement_(placement), orientation_(orientation) {}

  std::optional<picture::PixelRect> Place(int32_t width, int32_t height, std::string* reason) override {
    const bool swapped = orientation_ >= 5;
    const int32_t uprightW = swapped ? height : width, uprightH = swapped ? width : height;
    int32_t x = placement_.x, y = placement_.y;
    if (placement_.anchor != Anchor::kNone)
      AnchorPosition(placement_.anchor, placement_.margin, uprightW, uprightH, watermark_.width(),
                     watermark_.height(), &x, &y);
    const picture::PixelRect upright{x, y, int64_t{x} + watermark_.width(), int64_t{y} + watermark_.height()};
    stored_ = picture::StoredRect(upright, orientation_, width, height);
    if (!watermark_.visible() || !watermark_.pixels()) return picture::PixelRect{};  // nothing shows
    frame_.width = watermark_.width();
    frame_.height = watermark_.height();
    frame_.frames.assign(1, picture::ImageFrame{});
    picture::ImageFrame& f = frame_.frames[0];
    f.transparentColour = watermark_.transparentColour();
    const size_t count = static_cast<size_t>(frame_.width) * static_cast<size_t>(frame_.height);
    f.pixels = picture::PixelBuffer(count);
    std::copy(watermark_.pixels(), watermark_.pixels() + count, f.pixels.data());
    if (!picture::TurnUpright(frame_, picture::InverseOrientation(orientation_))) {
      *reason = "no memory to turn the watermark into the stored frame";
      return std::nullopt;
    }
    return stored_;
  }

  void Compose(uint32_t* pixels, int32_t left, int32_t top, int32_t width, int32_t height) override {
    const picture::ImageFrame& f = frame_.frames[0];
    picture::BlendImage(pixels, width, height, f.pixels.data(), frame_.width, frame_.height,
                        static_cast<int32_t>(stored_.left - left), static_cast<int32_t>(stored_.top - top),
                        0, 0, frame_.width, frame_.height, watermark_.alpha(), f.transparentColour);
    // The composition clears the fourth byte of every word it composes.
    for (size_t i = 0, n = static_cast<size_t>(width) * static_cast<size_t>(height); i < n; ++i)
      pixels[i] &= 0x00FFFFFFu;
  }

 private:
  const PreparedWatermark& watermark_;
  const Placement placement_;
  int32_t orientation_;
  picture::PixelRect stored_;
  picture::CanvasImage frame_;  // the shown frame, turned into the stored frame
};

}  // namespace

std::unique_ptr<picture::BlockMark> MakeWatermarkBlocks(const PreparedWatermark& watermark,
                                                        const Placement& placement,
                                                        int32_t orientation) {
  return std::make_unique<WatermarkBlocks>(watermark, placement, orientation);
}

bool WantsBlockStamp(const StampOptions& options, OutputFormat format) {
  return format == OutputFormat::kJpeg && !options.reencode && !options.quality && !options.subsampling;
}

BlockStampAttempt StampJpegBlocksInto(const picture::PictureBytes& bytes,
                                      const PreparedWatermark& watermark,
                                      const Placement& placement, const picture::MetadataChoice& choice,
                                      const std::string& output, picture::AtomicOutputFile& out) {
  BlockStampAttempt attempt;
  const picture::PictureMetadata background = picture::ReadPictureMetadata(bytes.data(), bytes.size());
  WatermarkBlocks mark(watermark, placement, picture::ExifOrientation(background.exif));
  // Every marker is copied byte for byte, unless --strip or --strip-gps
  // ask for less or the EXIF holds a thumbnail, which would show the
  // photograph without the mark: then the EXIF, XMP and profile are edited
  // as every output's are, the orientation kept (the pixels stay as
  // stored). The colour profile fits the output whatever its colour space,
  // for the output is in the background's.
  std::optional<picture::OutputMetadata> edited;
  int32_t width = 0, height = 0;
  if ((choice.strip || choice.stripGps || picture::ExifHasThumbnail(background.exif)) &&
      picture::JpegStoredSize(bytes.data(), bytes.size(), &width, &height)) {
    picture::PictureMetadata withoutProfile = background;
    withoutProfile.icc.clear();
    edited = picture::EditMetadataForOutput(withoutProfile, choice, width, height, true);
    if (!choice.strip) edited->icc = background.icc;
    attempt.notes = edited->notes;
  }
  picture::BlockStampResult stamped =
      picture::StampJpegBlocks(bytes.data(), bytes.size(), mark, edited ? &*edited : nullptr);
  if (!stamped.stamped) {
    attempt.note = "composed and encoded whole: " + stamped.reason;
    return attempt;
  }
  std::string error;
  const bool opened = out.Open(output, &error);
  if (!opened || !out.WriteAll(stamped.file.data(), stamped.file.size())) {
    if (opened) error = std::strerror(errno);
    out.Discard();
    attempt.result = BlockStampAttempt::Result::kWriteFailed;
    attempt.note = error;
    return attempt;
  }
  attempt.result = BlockStampAttempt::Result::kStamped;
  return attempt;
}

BlockStampAttempt StampJpegFileBlocks(int fd, uint64_t size, const PreparedWatermark& watermark,
                                      const Placement& placement, const picture::MetadataChoice& choice,
                                      const std::string& output, picture::AtomicOutputFile& out) {
  BlockStampAttempt attempt;
  picture::PictureBytes bytes;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    attempt.note = "composed and encoded whole: no memory for the file";
    return attempt;
  }
  size_t have = 0;
  while (have < bytes.size()) {
    const ssize_t n = pread(fd, bytes.data() + have, bytes.size() - have, static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  if (have != bytes.size()) {
    // Shorter than it was a moment ago, or unreadable: the whole
    // composition reads it again and reports what it finds.
    attempt.note = "composed and encoded whole: the file changed while it was read";
    return attempt;
  }
  return StampJpegBlocksInto(bytes, watermark, placement, choice, output, out);
}

}  // namespace vantrel::cli
