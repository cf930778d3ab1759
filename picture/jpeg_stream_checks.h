// What our two JPEG readers (the whole picture and the band reader) make of
// the library's errors, and the check that a stream has scan data at all.
// Internal to the decoders; include after jpeglib.h.
#pragma once

#include <jerror.h>

#include <cstddef>
#include <cstdint>

#include "picture/decode.h"

namespace vantrel::picture::detail {

// The library's errors are damage, but for a few that name a size or a
// feature it will not take.
inline DecodeFailure JpegFailureOfMessage(int code) {
  switch (code) {
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE:  // more working memory than the limit allows
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
      return DecodeFailure::kTooLarge;
    case JERR_ARITH_NOTIMPL:
    case JERR_BAD_PRECISION:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_NOT_COMPILED:
    case JERR_NOTIMPL:
      return DecodeFailure::kUnsupported;
    default:
      return DecodeFailure::kDamaged;
  }
}

enum class ScanData { kFollows, kNone, kUndecided };

// Whether entropy-coded bytes follow at p, right after a scan header:
// anything before the next marker other than fill bytes and restart
// markers. Stops at the first such byte; kUndecided when [p, end) ends
// before that is known.
inline ScanData ScanDataAt(const uint8_t* p, const uint8_t* end) {
  while (p < end) {
    if (*p != 0xFF) return ScanData::kFollows;
    if (end - p < 2) return ScanData::kUndecided;
    const uint8_t next = p[1];
    if (next == 0x00) return ScanData::kFollows;  // a stuffed 0xFF data byte
    if (next == 0xFF) {
      ++p;  // a fill byte
    } else if (next >= 0xD0 && next <= 0xD7) {
      p += 2;  // a restart marker
    } else {
      return ScanData::kNone;  // a marker: the scan holds nothing
    }
  }
  return ScanData::kUndecided;
}

}  // namespace vantrel::picture::detail
