// JPEG through libjpeg(-turbo), read from memory. The library's errors come
// back by longjmp; the functions that call setjmp hold only plain data (the
// job below and pointers into buffers the caller owns), so nothing with a
// destructor is skipped when the library jumps back.
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>

#include <csetjmp>
#include <new>
#include <vector>

#include "picture/jpeg_reading.h"
#include "picture/pixel_memory.h"
#include "picture/still_decoders.h"

namespace vantrel::picture::detail {
namespace {

// Bytes handed to the library per fill of its input buffer.
constexpr size_t kJpegPieceSize = 4096;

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

void LimitScans(j_common_ptr cinfo) {
  if (JpegScansOverLimit(reinterpret_cast<j_decompress_ptr>(cinfo), *JobOf(cinfo)->limits))
    FailWith(cinfo, DecodeFailure::kTooLarge);
}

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
  HandJpegEndOfImage(&job->source);
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  JpegJob* job = JobOf(reinterpret_cast<j_common_ptr>(cinfo));
  const size_t n = SkipJpegBuffered(&job->source, count);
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
  job->created = true;  // destroying a half-created decompressor is safe
  CreateJpegDecompressor(&job->cinfo, &job->errorManager, ErrorExit, job, *job->limits);

  SetUpJpegSource(&job->source);
  job->source.fill_input_buffer = FillInputBuffer;
  job->source.skip_input_data = SkipInputData;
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

  job->output = ChooseJpegOutput(&job->cinfo);
  return true;
}

// Decodes every row into the caller's pixel words. scratch holds one row of
// samples for outputs the library cannot write as words.
bool ReadJpegRows(JpegJob* job, uint32_t* pixels, JSAMPLE* scratch) {
  if (setjmp(job->jump)) return false;
  jpeg_start_decompress(&job->cinfo);
  job->failure = DecodeFailure::kUnsupported;  // a layout the library should not give
  if (!JpegLayoutAsChosen(&job->cinfo, job->width, job->height, job->output)) return false;
  job->failure = DecodeFailure::kDamaged;
  return ReadJpegRowsInto(&job->cinfo, job->output, pixels, job->width, job->height, scratch);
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
