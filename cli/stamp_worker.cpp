#include "cli/stamp_worker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "cli/batch_runner.h"
#include "picture/picture_file.h"

namespace vantrel::cli {
namespace {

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

StampOutcome StampWorker::Stamp(const std::string& background, const std::string& output,
                                picture::AtomicOutputFile& out) {
  // Opened without blocking, so a FIFO without a writer cannot hang the batch.
  const int fd = open(background.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Failed(StampOutcome::Step::kRead, std::strerror(errno));
  FdCloser closer{fd};
  struct stat st;
  if (fstat(fd, &st) != 0) return Failed(StampOutcome::Step::kRead, std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return Failed(StampOutcome::Step::kRead, "it is a folder");
  if (S_ISREG(st.st_mode)) {
    uint8_t start[6];
    const ssize_t n = pread(fd, start, sizeof start, 0);
    if (n == static_cast<ssize_t>(sizeof start) && picture::LooksLikeJpeg(start, sizeof start) &&
        static_cast<uint64_t>(st.st_size) <= picture::kMaxPictureFileBytes)
      return StreamJpeg(fd, output, out);
  }
  std::string error;
  std::optional<picture::PictureBytes> bytes = picture::ReadPictureFile(background, &error);
  if (!bytes) return Failed(StampOutcome::Step::kRead, error);
  return StampDecoded(std::move(*bytes), output, out);
}

StampOutcome StampWorker::StreamJpeg(int fd, const std::string& output, picture::AtomicOutputFile& out) {
  if (!reader_.OpenFile(fd)) return Failed(StampOutcome::Step::kDecode, DecodeReason(reader_.failure()));
  JpegRows rows(reader_);
  composition_.Start(rows, *job_.prepared, job_.placement);
  StampOutcome outcome = Write(composition_, output, out);
  const picture::DecodeFailure failure = reader_.failure();
  reader_.Finish();
  if (composition_.backgroundFailed()) return Failed(StampOutcome::Step::kDecode, DecodeReason(failure));
  return outcome;
}

StampOutcome StampWorker::StampDecoded(picture::PictureBytes bytes, const std::string& output,
                                       picture::AtomicOutputFile& out) {
  const std::unique_ptr<canvas::CartoonObject> background = MakeBackgroundTemplate(std::move(bytes));
  const picture::CanvasImage& image = background->TemplateImage();
  if (!image.usable())
    return Failed(StampOutcome::Step::kDecode, DecodeReason(background->PictureFailure()));
  if (CoversOpaquely(image)) {
    DecodedRows rows(image);
    composition_.Start(rows, *job_.prepared, job_.placement);
    StampOutcome outcome = Write(composition_, output, out);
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
                      std::to_string(kMaxCanvasPicture) + " x " + std::to_string(kMaxCanvasPicture) +
                      ": it would be cut");
  StampComposition picture;
  if (!picture.Build(*background, *job_.watermark, job_.placement, job_.transparency))
    return Failed(StampOutcome::Step::kDecode, "");
  return Write(picture, output, out);
}

StampOutcome StampWorker::Write(picture::RowSource& picture, const std::string& output,
                                picture::AtomicOutputFile& out) {
  std::string error;
  if (!out.Open(output, &error) || !WriteComposed(picture, job_.format, job_.quality, out, &error)) {
    out.Discard();
    return Failed(StampOutcome::Step::kWrite, error);
  }
  return StampOutcome{};
}

}  // namespace vantrel::cli
