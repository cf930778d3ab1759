// Writing a stamped picture: BMP exactly as the canvas captures it, PNG
// (8-bit RGB, lossless) and JPEG of the same pixels. The picture is
// rendered and written in bands, so no whole-picture buffer is ever held.
#pragma once

#include <cstdint>
#include <string>

#include "cli/atomic_output.h"
#include "cli/stamp_composition.h"
#include "cli/stamp_options.h"

namespace vantrel::cli {

// Words per rendered band: 1 MB, small enough to stay in the cache from
// composition to the write, large enough to keep writes few.
inline constexpr int64_t kBandWords = int64_t{1} << 18;

// Writes the picture into out (not yet committed). On failure: false and
// the reason.
bool WriteStampedPicture(StampComposition& picture, OutputFormat format, int32_t quality,
                         AtomicOutputFile& out, std::string* error);

}  // namespace vantrel::cli
