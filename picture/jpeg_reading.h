// What our two JPEG readers (the whole picture and the band reader) share:
// the library's error and source set-up, what its errors mean, the check
// that a stream has scan data at all, the choice of output and the rows
// read into pixel words. Internal to the decoders; include after jpeglib.h.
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
    case JERR_WIDTH_OVERFLOW: return DecodeFailure::kTooLarge;
    case JERR_ARITH_NOTIMPL:
    case JERR_BAD_PRECISION:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_NOT_COMPILED:
    case JERR_NOTIMPL: return DecodeFailure::kUnsupported;
    default: return DecodeFailure::kDamaged;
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

// How the decoded samples become pixel words.
enum class JpegOutput { kBgrx, kCmyk, kCmykInverted, kFirstComponent };

// Sets up silent messages with errorExit as the way out, creates the
// decompressor (which may leave through errorExit) and caps the library's
// working memory at the limit. Call after setjmp.
void CreateJpegDecompressor(jpeg_decompress_struct* cinfo, jpeg_error_mgr* errors,
                            void (*errorExit)(j_common_ptr), void* clientData,
                            const DecodeLimits& limits);

// Fills in the source's no-op start and end and the library's resync.
void SetUpJpegSource(jpeg_source_mgr* source);

// Whether the scans read so far are more than the limits allow: each scan of
// a progressive stream passes over the whole picture, even an empty one, so
// a small hostile file of many scans would take minutes.
bool JpegScansOverLimit(j_decompress_ptr cinfo, const DecodeLimits& limits);

// Points the source at an end-of-image marker, so that a stream cut short
// decodes with what the library yields.
void HandJpegEndOfImage(jpeg_source_mgr* source);

// Skips count bytes of what the source holds; gives how many more lie past
// its buffer, to be skipped in the input itself.
size_t SkipJpegBuffered(jpeg_source_mgr* source, long count);

// Chooses the library's output colour space for the header just read and
// how its samples become pixel words.
JpegOutput ChooseJpegOutput(j_decompress_ptr cinfo);

// After jpeg_start_decompress: whether the library gives the size the header
// named and the samples per pixel the chosen output needs.
bool JpegLayoutAsChosen(j_decompress_ptr cinfo, JDIMENSION width, JDIMENSION height,
                        JpegOutput output);

// Reads the next count rows into pixel words, row after row of width words
// from pixels. scratch holds one row of samples for outputs other than
// kBgrx. False when the library gives no row. Call after setjmp.
bool ReadJpegRowsInto(j_decompress_ptr cinfo, JpegOutput output, uint32_t* pixels, size_t width,
                      JDIMENSION count, JSAMPLE* scratch);

}  // namespace vantrel::picture::detail
