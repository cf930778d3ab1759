/*
 * Puts a watermark into a JPEG's stored blocks and writes the result to an output that the caller
 * still has to commit. The file variant reads the whole file into memory and hands it to the
 * in-memory one, which reads the metadata, builds the mark for the stored orientation, stamps, and
 * only then opens the output. Every fallback is decided before that opening, so the caller can
 * still compose the whole picture into the same output.
 */
#include "cli/jpeg_block_stamping.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include "picture/jpeg_block_stamp.h"
#include "picture/picture_metadata.h"

namespace vantrel::cli {

std::unique_ptr<picture::BlockMark> MakeWatermarkBlocks(const PreparedWatermark& watermark,
                                                        const Placement& placement,
                                                        int32_t orientation) {
  // Placed as the whole composition places it, the anchor measured against
  // the picture as shown.
  auto place = [&watermark, placement](int32_t width, int32_t height, int64_t* x, int64_t* y) {
    // Captures the watermark by reference, so the watermark must outlive every call of this
    // function. Explicit coordinates pass through unchanged; with an anchor, AnchorPosition sets
    // them from the width and height given here.
    int32_t px = placement.x, py = placement.y;
    if (placement.anchor != Anchor::kNone)
      AnchorPosition(placement.anchor, placement.margin, width, height, watermark.width(),
                     watermark.height(), &px, &py);
    *x = px;
    *y = py;
  };
  // A watermark that is not visible gives null pixels but keeps its size.
  const uint32_t* pixels = watermark.visible() ? watermark.pixels() : nullptr;
  return std::make_unique<picture::FrameMark>(pixels, watermark.width(), watermark.height(),
                                              watermark.alpha(), watermark.transparentColour(),
                                              orientation, place);
}

bool WantsBlockStamp(const StampOptions& options, OutputFormat format) {
  return format == OutputFormat::kJpeg && !options.reencode && !options.quality &&
         !options.subsampling;
}

BlockStampAttempt StampJpegBlocksInto(const picture::PictureBytes& bytes,
                                      const PreparedWatermark& watermark,
                                      const Placement& placement,
                                      const picture::MetadataChoice& choice,
                                      const std::string& output, picture::AtomicOutputFile& out) {
  // Starts as kFallBack, so the early returns below need to set only the note.
  BlockStampAttempt attempt;
  const picture::PictureMetadata background =
      picture::ReadPictureMetadata(bytes.data(), bytes.size());
  const int32_t orientation = picture::ExifOrientation(background.exif);
  // The blocks stay in the stored frame, which only the EXIF orientation
  // turns upright; --strip keeps no EXIF, so a photograph stored turned is
  // composed upright and encoded whole instead of coming out sideways.
  if (choice.strip && orientation != 1) {
    attempt.note =
        "composed and encoded whole: --strip leaves no orientation tag to show it upright";
    return attempt;
  }
  const std::unique_ptr<picture::BlockMark> mark =
      MakeWatermarkBlocks(watermark, placement, orientation);
  const std::optional<picture::OutputMetadata> edited =
      picture::MetadataForBlockStamp(bytes.data(), bytes.size(), background, choice);
  // Copied before stamping, so an attempt that falls back below carries these notes too.
  if (edited) attempt.notes = edited->notes;
  // The stamped file is built in memory first; a refusal here leaves the output untouched.
  picture::BlockStampResult stamped =
      picture::StampJpegBlocks(bytes.data(), bytes.size(), *mark, edited ? &*edited : nullptr);
  if (!stamped.stamped) {
    attempt.note = "composed and encoded whole: " + stamped.reason;
    return attempt;
  }
  std::string error;
  // The two failures report differently: Open fills in error itself, while a failed WriteAll
  // leaves its reason in errno. That is read before Discard, whose own system calls could
  // overwrite it.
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
                                      const Placement& placement,
                                      const picture::MetadataChoice& choice,
                                      const std::string& output, picture::AtomicOutputFile& out) {
  BlockStampAttempt attempt;
  picture::PictureBytes bytes;
  // Running out of memory for the file's bytes becomes a fallback for this picture instead of an
  // exception that leaves the function.
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    attempt.note = "composed and encoded whole: no memory for the file";
    return attempt;
  }
  size_t have = 0;
  // pread may return less than asked, so the loop continues at the offset reached: with 6 of 10
  // bytes read, it asks for 4 more from offset 6. An interrupted call is repeated; end of file or
  // another error stops the loop, and the length check below catches the shortfall.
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
