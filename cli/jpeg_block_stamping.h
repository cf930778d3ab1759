// JPEG to JPEG without re-encoding the photograph: vantrel-stamp's use of
// the block-level stamp, with the watermark placed and blended exactly as
// the composition of the whole picture places and blends it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/stamp_composition.h"
#include "cli/stamp_options.h"
#include "cli/streaming_stamp.h"
#include "picture/atomic_output_file.h"
#include "picture/image.h"
#include "picture/jpeg_block_stamp.h"
#include "picture/metadata_edit.h"

namespace vantrel::cli {

// Whether JPEG backgrounds are stamped block by block: JPEG output, and no
// --reencode, --quality or --subsampling, which ask for the whole picture
// to be encoded anew.
bool WantsBlockStamp(const StampOptions& options, OutputFormat format);

struct BlockStampAttempt {
  enum class Result {
    kStamped,     // out holds the stamped file (not committed)
    kFallBack,    // nothing written; note says why the whole picture is composed instead
    kWriteFailed  // the output could not be written; note says why
  } result = Result::kFallBack;
  std::string note;
  std::vector<std::string> notes;  // what of the metadata was not kept (--strip-gps)
};

// The watermark as the block stamp places and composes it on a picture
// stored with the given EXIF orientation (1 to 8): placed on the upright
// picture, turned into the stored frame.
std::unique_ptr<picture::BlockMark> MakeWatermarkBlocks(const PreparedWatermark& watermark,
                                                        const Placement& placement,
                                                        int32_t orientation);

// Stamps the JPEG file open as fd (size bytes long; read with pread, so
// the descriptor's offset stays) into out, opened here for output.
// Its markers are copied byte for byte, except that with --strip or
// --strip-gps (choice), or an EXIF thumbnail (it would show the photograph
// without the mark), the EXIF, XMP and colour profile are edited as every
// output's are, the orientation kept.
BlockStampAttempt StampJpegFileBlocks(int fd, uint64_t size, const PreparedWatermark& watermark,
                                      const Placement& placement,
                                      const picture::MetadataChoice& choice,
                                      const std::string& output, picture::AtomicOutputFile& out);

// The same for a JPEG in memory.
BlockStampAttempt StampJpegBlocksInto(const picture::PictureBytes& bytes,
                                      const PreparedWatermark& watermark,
                                      const Placement& placement,
                                      const picture::MetadataChoice& choice,
                                      const std::string& output, picture::AtomicOutputFile& out);

}  // namespace vantrel::cli
