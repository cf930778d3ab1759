// One worker of a batch: stamps pictures one after another, keeping its
// buffers (the band reader, the band of composed rows) from one to the
// next. An opaque background is streamed; one with transparency of its own
// goes through the whole-picture canvas as the window composes it.
#pragma once

#include <cstdint>
#include <string>

#include "canvas/cartoon_object.h"
#include "picture/atomic_output_file.h"
#include "cli/stamp_composition.h"
#include "cli/stamp_options.h"
#include "cli/streaming_stamp.h"
#include "picture/jpeg_band_reader.h"

namespace vantrel::cli {

// What is stamped and how, the same for every picture of a batch.
struct StampJob {
  const canvas::CartoonObject* watermark = nullptr;
  const PreparedWatermark* prepared = nullptr;
  Placement placement;
  int32_t transparency = 50;
  OutputFormat format = OutputFormat::kBmp;
  int32_t quality = 92;
};

// How one picture went.
struct StampOutcome {
  enum class Step { kDone, kRead, kDecode, kWrite } failedAt = Step::kDone;
  std::string reason;  // why, when it failed
  bool ok() const { return failedAt == Step::kDone; }
};

class StampWorker {
 public:
  explicit StampWorker(const StampJob& job) : job_(job) {}

  // Stamps the background into out, which it opens for output (not
  // committed).
  StampOutcome Stamp(const std::string& background, const std::string& output, picture::AtomicOutputFile& out);

 private:
  StampOutcome StreamJpeg(int fd, const std::string& output, picture::AtomicOutputFile& out);
  StampOutcome StampDecoded(picture::PictureBytes bytes, const std::string& output,
                            picture::AtomicOutputFile& out);
  StampOutcome Write(picture::RowSource& picture, const std::string& output, picture::AtomicOutputFile& out);

  const StampJob& job_;
  picture::JpegBandReader reader_;
  StreamingComposition composition_;
};

}  // namespace vantrel::cli
