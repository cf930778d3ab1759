#include "cli/stamp_worker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "cli/batch_runner.h"
#include "cli/jpeg_block_stamping.h"
#include "picture/declared_size.h"
#include "picture/picture_file.h"

namespace vantrel::cli {
namespace {

// What a streamed picture holds besides its decoder: the band of composed
// rows, the file pieces, the encoders' buffers.
constexpr uint64_t kStreamingBytes = uint64_t{4} << 20;

StampOutcome Failed(StampOutcome::Step step, std::string reason) {
  StampOutcome o;
  o.failedAt = step;
  o.reason = std::move(reason);
  return o;
}

// The reason a background did not decode, as vantrel-stamp names it.
std::string DecodeReason(picture::DecodeFailure failure) {
  return failure == picture::DecodeFailure::kNone ? "" : picture::DecodeFailureText(failure);
}

// Closes a descriptor when it goes.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

picture::WriteOptions OutputWriteOptions(const StampJob& job,
                                         const picture::PictureMetadata& background, int32_t width,
                                         int32_t height, picture::OutputMetadata* metadata,
                                         StampOutcome* outcome) {
  picture::WriteOptions options;
  options.quality = job.quality.value_or(background.jpegQuality.value_or(kDefaultQuality));
  options.subsampling =
      job.subsampling.value_or(background.jpegSubsampling.value_or(picture::kSubsampling420));
  if (job.format == OutputFormat::kBmp) {
    outcome->profileNotCarried = !job.metadata.strip && !background.icc.empty();
    return options;
  }
  *metadata = picture::EditMetadataForOutput(background, job.metadata, width, height);
  outcome->notes = metadata->notes;
  options.metadata = metadata;
  return options;
}

StampOutcome StampWorker::Stamp(const std::string& background, const std::string& output,
                                picture::AtomicOutputFile& out) {
  // Opened without blocking, so a FIFO without a writer cannot hang the batch.
  const int fd = open(background.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Failed(StampOutcome::Step::kRead, std::strerror(errno));
  FdCloser closer{fd};
  struct stat st;
  if (fstat(fd, &st) != 0) return Failed(StampOutcome::Step::kRead, std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return Failed(StampOutcome::Step::kRead, "it is a folder");
  std::string note;  // why a JPEG background is not stamped block by block
  if (S_ISREG(st.st_mode)) {
    uint8_t start[6];
    const ssize_t n = pread(fd, start, sizeof start, 0);
    if (n == static_cast<ssize_t>(sizeof start) && picture::LooksLikeJpeg(start, sizeof start) &&
        static_cast<uint64_t>(st.st_size) <= picture::kMaxPictureFileBytes) {
      if (job_.blockStamp) {
        // The file's bytes, the stamped file and the coefficient store: at
        // most six bytes a pixel (4:4:4, two bytes a coefficient), one and
        // a half times what the decoded image would take.
        std::vector<uint8_t> head(
            std::min<size_t>(static_cast<size_t>(st.st_size), picture::kPictureHeadBytes));
        const ssize_t got = pread(fd, head.data(), head.size(), 0);
        const std::optional<picture::DeclaredSize> declared =
            got > 0 ? picture::ReadDeclaredSize(head.data(), static_cast<size_t>(got))
                    : std::nullopt;
        const uint64_t coefficients = declared ? picture::DecodedBytesBound(*declared) / 2 * 3 : 0;
        Admission admission(job_.budget,
                            2 * static_cast<uint64_t>(st.st_size) + coefficients + kStreamingBytes);
        BlockStampAttempt blocks =
            StampJpegFileBlocks(fd, static_cast<uint64_t>(st.st_size), *job_.prepared,
                                job_.placement, job_.metadata, output, out);
        if (blocks.result == BlockStampAttempt::Result::kStamped) {
          StampOutcome done;
          done.notes = std::move(blocks.notes);
          return done;
        }
        if (blocks.result == BlockStampAttempt::Result::kWriteFailed)
          return Failed(StampOutcome::Step::kWrite, blocks.note);
        note = std::move(blocks.note);
      }
      const picture::PictureMetadata metadata = picture::ReadPictureFileMetadata(fd);
      // The band reader gives the rows as stored, top row first; a picture
      // stored any other way than upright is decoded whole and turned.
      if (picture::ExifOrientation(metadata.exif) == 1) {
        StampOutcome outcome = StreamJpeg(fd, metadata, output, out);
        outcome.note = std::move(note);
        return outcome;
      }
    }
  }
  // Whole-picture decoding: first the file's bytes (held twice while the
  // decoder's template takes its copy), then what its header declares.
  Admission admission(job_.budget, 2 * static_cast<uint64_t>(st.st_size) + kStreamingBytes);
  std::string error;
  std::optional<picture::PictureBytes> bytes = picture::ReadPictureFile(background, &error);
  if (!bytes) return Failed(StampOutcome::Step::kRead, error);
  const picture::PictureMetadata metadata =
      picture::ReadPictureMetadata(bytes->data(), bytes->size());
  const std::optional<picture::DeclaredSize> declared =
      picture::ReadDeclaredSize(bytes->data(), bytes->size());
  // The decoded image, and as much again for the canvas's surface and the
  // conversions of the decoders.
  const uint64_t decoded = declared ? picture::DecodedBytesBound(*declared) : 0;
  if (decoded > 0) {
    admission.Reset();  // never wait while holding a share
    admission = Admission(job_.budget, 2 * bytes->size() + 2 * decoded + kStreamingBytes);
  }
  StampOutcome outcome = StampDecoded(std::move(*bytes), metadata, output, out);
  outcome.note = std::move(note);
  return outcome;
}

StampOutcome StampWorker::StreamJpeg(int fd, const picture::PictureMetadata& metadata,
                                     const std::string& output, picture::AtomicOutputFile& out) {
  if (!reader_.OpenFile(fd))
    return Failed(StampOutcome::Step::kDecode, DecodeReason(reader_.failure()));
  // Admitted by what the header says the decoder will take, before it takes it.
  const Admission admission(job_.budget, kStreamingBytes + reader_.WorkingBytesBound());
  if (!reader_.Begin()) return Failed(StampOutcome::Step::kDecode, DecodeReason(reader_.failure()));
  JpegRows rows(reader_);
  composition_.Start(rows, *job_.prepared, job_.placement);
  StampOutcome outcome = Write(composition_, metadata, output, out);
  const picture::DecodeFailure failure = reader_.failure();
  reader_.Finish();
  if (composition_.backgroundFailed())
    return Failed(StampOutcome::Step::kDecode, DecodeReason(failure));
  return outcome;
}

StampOutcome StampWorker::StampDecoded(picture::PictureBytes bytes,
                                       const picture::PictureMetadata& metadata,
                                       const std::string& output, picture::AtomicOutputFile& out) {
  const std::unique_ptr<canvas::CartoonObject> background =
      MakeBackgroundTemplate(std::move(bytes));
  const picture::CanvasImage& image = background->TemplateImage();
  if (!image.usable())
    return Failed(StampOutcome::Step::kDecode, DecodeReason(background->PictureFailure()));
  if (CoversOpaquely(image)) {
    DecodedRows rows(image);
    composition_.Start(rows, *job_.prepared, job_.placement);
    StampOutcome outcome = Write(composition_, metadata, output, out);
    if (composition_.backgroundFailed()) return Failed(StampOutcome::Step::kDecode, "");
    return outcome;
  }
  // Where the background lets the canvas's own surface show, only the canvas
  // composes it, and the canvas holds no more than its largest client area.
  if (image.width > kMaxCanvasPicture || image.height > kMaxCanvasPicture)
    return Failed(StampOutcome::Step::kDecode,
                  "it is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                      " pixels with transparency of its own, and the canvas that composes such "
                      "pictures holds at most " +
                      std::to_string(kMaxCanvasPicture) + " x " +
                      std::to_string(kMaxCanvasPicture) + ": it would be cut");
  StampComposition picture;
  if (!picture.Build(*background, *job_.watermark, job_.placement, job_.transparency))
    return Failed(StampOutcome::Step::kDecode, "");
  return Write(picture, metadata, output, out);
}

StampOutcome StampWorker::Write(picture::RowSource& picture,
                                const picture::PictureMetadata& metadata, const std::string& output,
                                picture::AtomicOutputFile& out) {
  StampOutcome outcome;
  picture::OutputMetadata kept;
  const picture::WriteOptions options =
      OutputWriteOptions(job_, metadata, picture.width(), picture.height(), &kept, &outcome);
  std::string error;
  if (!out.Open(output, &error) || !WriteComposed(picture, job_.format, options, out, &error)) {
    out.Discard();
    return Failed(StampOutcome::Step::kWrite, error);
  }
  return outcome;
}

}  // namespace vantrel::cli
