// JPEG through libjpeg(-turbo), read from memory. The library's errors come
// back by longjmp; the functions that call setjmp hold only plain data (the
// job below and pointers into buffers the caller owns), so nothing with a
// destructor is skipped when the library jumps back.
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <new>
#include <vector>

#include "picture/jpeg_stream_checks.h"
#include "picture/pixel_memory.h"
#include "picture/still_decoders.h"

namespace vantrel::picture::detail {
namespace {

// Bytes handed to the library per fill of its input buffer.
constexpr size_t kJpegPieceSize = 4096;
// The scan limits of DecodeLimits matter because each scan of a progressive
// stream passes over the whole picture, even an empty one, so a small
// hostile file of many scans would take minutes.

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// How the decoded samples become pixel words.
enum class JpegOutput { kBgrx, kCmyk, kCmykInverted, kFirstComponent };

struct JpegJob {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errorManager;
  jpeg_source_mgr source;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  const uint8_t* data;
  size_t size;
  size_t pos;        // first byte not yet handed to the library
  bool handedPiece;  // at least one piece of the file has been handed over
  bool handedEnd;    // the bytes are spent and the end marker was handed over
  bool created;
  const DecodeLimits* limits;
  DecodeFailure failure;  // the reason when a step gives false
  JpegOutput output;
  JDIMENSION width;
  JDIMENSION height;
};

JpegJob* JobOf(j_common_ptr cinfo) { return static_cast<JpegJob*>(cinfo->client_data); }

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  JpegJob* job = JobOf(cinfo);
  job->failure = JpegFailureOfMessage(cinfo->err->msg_code);
  std::longjmp(job->jump, 1);
}
// Our own refusal, with its reason.
[[noreturn]] void FailWith(j_common_ptr cinfo, DecodeFailure failure) {
  JpegJob* job = JobOf(cinfo);
  job->failure = failure;
  std::longjmp(job->jump, 1);
}
void EmitMessageSilently(j_common_ptr, int) {}
void OutputMessageSilently(j_common_ptr) {}

void LimitScans(j_common_ptr cinfo) {
  auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
  const uint64_t scans = static_cast<uint64_t>(dinfo->input_scan_number > 0 ? dinfo->input_scan_number : 0);
  const uint64_t pixels = uint64_t{dinfo->image_width} * dinfo->image_height;
  const DecodeLimits& limits = *JobOf(cinfo)->limits;
  if (scans > limits.scans || (pixels != 0 && scans > limits.scanPixels / pixels))
    FailWith(cinfo, DecodeFailure::kTooLarge);
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// The next piece of the file; once the bytes are spent, an end-of-image
// marker so that a stream cut short decodes with what the library yields.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
  JpegJob* job = JobOf(reinterpret_cast<j_common_ptr>(cinfo));
  if (job->pos < job->size) {
    const size_t n = job->size - job->pos < kJpegPieceSize ? job->size - job->pos : kJpegPieceSize;
    job->source.next_input_byte = job->data + job->pos;
    job->source.bytes_in_buffer = n;
    job->pos += n;
    job->handedPiece = true;
    return TRUE;
  }
  if (!job->handedPiece) FailWith(reinterpret_cast<j_common_ptr>(cinfo), DecodeFailure::kDamaged);
  job->handedEnd = true;
  job->source.next_input_byte = kEndOfImage;
  job->source.bytes_in_buffer = sizeof kEndOfImage;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  JpegJob* job = JobOf(reinterpret_cast<j_common_ptr>(cinfo));
  if (count <= 0) return;
  size_t n = static_cast<size_t>(count);
  if (n <= job->source.bytes_in_buffer) {
    job->source.next_input_byte += n;
    job->source.bytes_in_buffer -= n;
    return;
  }
  n -= job->source.bytes_in_buffer;
  job->source.bytes_in_buffer = 0;
  // Skip in the file itself; past its end the next fill supplies the marker.
  job->pos += n < job->size - job->pos ? n : job->size - job->pos;
}

// Whether the first scan, whose header the library has just read, holds
// any data in the file.
bool FirstScanHasData(const JpegJob* job) {
  if (job->handedEnd) return false;
  const uint8_t* next = job->source.next_input_byte;
  // The library's buffer is a piece of the file; the rest of it follows.
  if (next == nullptr || job->source.bytes_in_buffer == 0) next = job->data + job->pos;
  return ScanDataAt(next, job->data + job->size) == ScanData::kFollows;
}

// Creates the decompressor, reads the header and chooses the output.
// Returns false, with the reason in the job, on a library error, a picture
// over the limits or a file that ends before its scan data.
bool ReadJpegHeader(JpegJob* job) {
  if (setjmp(job->jump)) return false;
  job->cinfo.err = jpeg_std_error(&job->errorManager);
  job->errorManager.error_exit = ErrorExit;
  job->errorManager.emit_message = EmitMessageSilently;
  job->errorManager.output_message = OutputMessageSilently;
  job->cinfo.client_data = job;
  job->created = true;  // destroying a half-created decompressor is safe
  jpeg_create_decompress(&job->cinfo);
  job->cinfo.mem->max_memory_to_use = static_cast<long>(
      std::min<uint64_t>(job->limits->decoderMemory, uint64_t{LONG_MAX}));

  job->source.init_source = InitSource;
  job->source.fill_input_buffer = FillInputBuffer;
  job->source.skip_input_data = SkipInputData;
  job->source.resync_to_restart = jpeg_resync_to_restart;
  job->source.term_source = TermSource;
  job->source.next_input_byte = nullptr;
  job->source.bytes_in_buffer = 0;
  job->cinfo.src = &job->source;
  job->progress.progress_monitor = LimitScans;
  job->cinfo.progress = &job->progress;

  jpeg_read_header(&job->cinfo, TRUE);
  job->width = job->cinfo.image_width;
  job->height = job->cinfo.image_height;
  job->failure = FrameSizeFailure(job->width, job->height, *job->limits);
  if (job->failure != DecodeFailure::kNone) return false;
  // A file that ends before any scan data is damaged: it would give a
  // picture of nothing but grey, and cost its whole size in memory and time.
  job->failure = DecodeFailure::kDamaged;
  if (!FirstScanHasData(job)) return false;
  job->failure = DecodeFailure::kNone;

  switch (job->cinfo.num_components) {
    case 1:
    case 3:
      // libjpeg-turbo writes B, G, R, 0xFF words straight into the rows,
      // greyscale copied to all three.
      job->cinfo.out_color_space = JCS_EXT_BGRX;
      job->output = JpegOutput::kBgrx;
      break;
    case 4:
      // CMYK and YCCK come out as CMYK; Adobe's files store it inverted.
      job->cinfo.out_color_space = JCS_CMYK;
      job->output = job->cinfo.saw_Adobe_marker ? JpegOutput::kCmykInverted : JpegOutput::kCmyk;
      break;
    default:
      // Unknown colour spaces of other component counts: the first
      // component as grey.
      job->output = JpegOutput::kFirstComponent;
      break;
  }
  return true;
}

// Clears the 0xFF that the library writes as the fourth byte (TT 0).
void ClearTransparency(uint32_t* row, size_t width) {
  for (size_t x = 0; x < width; ++x) row[x] &= 0x00FFFFFFu;
}

uint32_t RoundedProduct(uint32_t a, uint32_t b) { return (a * b + 127) / 255; }

// One row of CMYK (or other) samples to pixel words.
void ConvertRow(const JSAMPLE* samples, int components, JpegOutput output, uint32_t* row,
                size_t width) {
  for (size_t x = 0; x < width; ++x, samples += components) {
    uint32_t r, g, b;
    if (output == JpegOutput::kFirstComponent) {
      r = g = b = samples[0];
    } else {
      uint32_t c = samples[0], m = samples[1], y = samples[2], k = samples[3];
      if (output == JpegOutput::kCmyk) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
      }
      // Inverted values: 255 means no ink.
      r = RoundedProduct(c, k);
      g = RoundedProduct(m, k);
      b = RoundedProduct(y, k);
    }
    row[x] = (r << 16) | (g << 8) | b;
  }
}

// Decodes every row into the caller's pixel words. scratch holds one row of
// samples for outputs the library cannot write as words.
bool ReadJpegRows(JpegJob* job, uint32_t* pixels, JSAMPLE* scratch) {
  if (setjmp(job->jump)) return false;
  jpeg_start_decompress(&job->cinfo);
  job->failure = DecodeFailure::kUnsupported;  // a layout the library should not give
  if (job->cinfo.output_width != job->width || job->cinfo.output_height != job->height) {
    return false;
  }
  const size_t width = job->width;
  const int components = job->cinfo.output_components;
  // Four bytes per pixel (B, G, R, X or C, M, Y, K), or at least the first component.
  if (job->output == JpegOutput::kFirstComponent ? components < 1 : components != 4) return false;
  job->failure = DecodeFailure::kDamaged;
  JSAMPROW rows[16];
  while (job->cinfo.output_scanline < job->height) {
    const JDIMENSION y = job->cinfo.output_scanline;
    if (job->output == JpegOutput::kBgrx) {
      JDIMENSION want = job->height - y;
      if (want > 16) want = 16;
      for (JDIMENSION i = 0; i < want; ++i) {
        rows[i] = reinterpret_cast<JSAMPROW>(pixels + (y + i) * width);
      }
      const JDIMENSION got = jpeg_read_scanlines(&job->cinfo, rows, want);
      if (got == 0) return false;
      for (JDIMENSION i = 0; i < got; ++i) ClearTransparency(pixels + (y + i) * width, width);
    } else {
      rows[0] = scratch;
      if (jpeg_read_scanlines(&job->cinfo, rows, 1) != 1) return false;
      ConvertRow(scratch, components, job->output, pixels + y * width, width);
    }
  }
  return true;
}

}  // namespace

std::optional<StillPicture> DecodeJpeg(const uint8_t* data, size_t size, DecodeFailure* failure,
                                       const DecodeLimits& limits) {
  auto* job = new (std::nothrow) JpegJob{};
  if (!job) return Fail(failure, DecodeFailure::kTooLarge);
  job->data = data;
  job->size = data ? size : 0;
  job->limits = &limits;
  job->failure = DecodeFailure::kDamaged;
  std::optional<StillPicture> result;
  if (ReadJpegHeader(job)) {
    try {
      StillPicture picture;
      picture.width = static_cast<int32_t>(job->width);
      picture.height = static_cast<int32_t>(job->height);
      picture.pixels = PixelBuffer(size_t{job->width} * job->height);
      AdviseLargePixelBlock(picture.pixels.data(), picture.pixels.size() * sizeof(uint32_t));
      std::vector<JSAMPLE> scratch;
      if (job->output != JpegOutput::kBgrx) {
        scratch.resize(size_t{job->width} * static_cast<size_t>(job->cinfo.num_components));
      }
      if (ReadJpegRows(job, picture.pixels.data(), scratch.data())) result = std::move(picture);
    } catch (const std::bad_alloc&) {
      result.reset();
      job->failure = DecodeFailure::kTooLarge;
    }
  }
  if (job->created) jpeg_destroy_decompress(&job->cinfo);
  const DecodeFailure reason = job->failure;
  delete job;
  if (!result) return Fail(failure, reason);
  return result;
}

}  // namespace vantrel::picture::detail
