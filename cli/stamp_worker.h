// One worker of a batch: stamps pictures one after another, keeping its
// buffers (the band reader, the band of composed rows) from one to the
// next. An opaque background is streamed; one with transparency of its own
// goes through the whole-picture canvas as the window composes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas/cartoon_object.h"
#include "cli/memory_budget.h"
#include "cli/stamp_composition.h"
#include "cli/stamp_options.h"
#include "cli/streaming_stamp.h"
#include "picture/atomic_output_file.h"
#include "picture/jpeg_band_reader.h"
#include "picture/metadata_edit.h"
#include "picture/picture_metadata.h"

namespace vantrel::cli {

// What is stamped and how, the same for every picture of a batch.
struct StampJob {
  const canvas::CartoonObject* watermark = nullptr;
  const PreparedWatermark* prepared = nullptr;
  Placement placement;
  int32_t transparency = 50;
  OutputFormat format = OutputFormat::kBmp;
  // JPEG quality and subsampling as asked; none: the background's own.
  std::optional<int32_t> quality;
  std::optional<picture::ChromaSubsampling> subsampling;
  picture::MetadataChoice metadata;  // what outputs keep of the background's metadata
  MemoryBudget* budget = nullptr;    // null: no limit
  bool blockStamp = false;           // JPEG backgrounds: only the blocks under the watermark change
};

// How one picture went.
struct StampOutcome {
  enum class Step { kDone, kRead, kDecode, kWrite } failedAt = Step::kDone;
  std::string reason;  // why, when it failed
  // What of the background's metadata the output could not keep, one line
  // each; and whether a colour profile went because the format has no room.
  std::vector<std::string> notes;
  bool profileNotCarried = false;
  std::string note;  // for --verbose: why a JPEG background was encoded whole
  bool ok() const { return failedAt == Step::kDone; }
};

// How a picture of width x height is written: the job's quality and
// subsampling, else the background's own, else the defaults; and the
// background's metadata edited for the output (none for BMP).
picture::WriteOptions OutputWriteOptions(const StampJob& job,
                                         const picture::PictureMetadata& background, int32_t width,
                                         int32_t height, picture::OutputMetadata* metadata,
                                         StampOutcome* outcome);

class StampWorker {
 public:
  explicit StampWorker(const StampJob& job) : job_(job) {}

  // Stamps the background into out, which it opens for output (not
  // committed).
  StampOutcome Stamp(const std::string& background, const std::string& output,
                     picture::AtomicOutputFile& out);

 private:
  StampOutcome StreamJpeg(int fd, const picture::PictureMetadata& metadata,
                          const std::string& output, picture::AtomicOutputFile& out);
  StampOutcome StampDecoded(picture::PictureBytes bytes, const picture::PictureMetadata& metadata,
                            const std::string& output, picture::AtomicOutputFile& out);
  StampOutcome Write(picture::RowSource& picture, const picture::PictureMetadata& metadata,
                     const std::string& output, picture::AtomicOutputFile& out);

  const StampJob& job_;
  picture::JpegBandReader reader_;
  StreamingComposition composition_;
};

}  // namespace vantrel::cli
