// The banded JPEG reader. The library's errors come back by longjmp; the
// functions that call setjmp hold only plain data (the job and pointers into
// buffers the caller owns), so nothing with a destructor is skipped.
#include "picture/jpeg_band_reader.h"

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <new>
#include <vector>

#include "picture/image.h"
#include "picture/jpeg_reading.h"

namespace vantrel::picture {

namespace {

// The limits and input pieces of the whole-picture decoder: its default
// limits, bytes handed to the library per fill from memory.
constexpr DecodeLimits kLimits{};
constexpr size_t kMemoryPiece = 4096;
// Bytes read from a file per fill.
constexpr size_t kFilePiece = size_t{64} << 10;

using detail::JpegOutput;

}  // namespace

struct JpegBandJob {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errorManager;
  jpeg_source_mgr source;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  bool created = false;
  bool started = false;  // between a successful header and Finish
  bool begun = false;    // decompression started
  // Memory input.
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  // File input.
  int fd = -1;
  JOCTET* piece = nullptr;  // kFilePiece bytes, kept across pictures
  bool handedPiece = false;
  bool fileEnded = false;
  DecodeFailure failure = DecodeFailure::kNone;  // why the last Open or ReadRows gave false
  JpegOutput output = JpegOutput::kBgrx;
  JDIMENSION width = 0;
  JDIMENSION height = 0;
  JSAMPLE* scratch = nullptr;  // one row of samples for non-word outputs
  size_t scratchSize = 0;
};

namespace {

JpegBandJob* JobOf(j_common_ptr cinfo) { return static_cast<JpegBandJob*>(cinfo->client_data); }
JpegBandJob* JobOf(j_decompress_ptr cinfo) { return JobOf(reinterpret_cast<j_common_ptr>(cinfo)); }

[[noreturn]] void FailWith(j_common_ptr cinfo, DecodeFailure failure) {
  JobOf(cinfo)->failure = failure;
  std::longjmp(JobOf(cinfo)->jump, 1);
}
[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  FailWith(cinfo, detail::JpegFailureOfMessage(cinfo->err->msg_code));
}

void LimitScans(j_common_ptr cinfo) {
  if (detail::JpegScansOverLimit(reinterpret_cast<j_decompress_ptr>(cinfo), kLimits))
    FailWith(cinfo, DecodeFailure::kTooLarge);
}

// Once the bytes are spent: an end-of-image marker, so a stream cut short
// decodes with what the library yields; a stream with no bytes at all is an
// error.
boolean EndOfInput(j_decompress_ptr cinfo) {
  JpegBandJob* job = JobOf(cinfo);
  if (!job->handedPiece) FailWith(reinterpret_cast<j_common_ptr>(cinfo), DecodeFailure::kDamaged);
  detail::HandJpegEndOfImage(&job->source);
  return TRUE;
}

boolean FillFromMemory(j_decompress_ptr cinfo) {
  JpegBandJob* job = JobOf(cinfo);
  if (job->pos < job->size) {
    const size_t n = job->size - job->pos < kMemoryPiece ? job->size - job->pos : kMemoryPiece;
    job->source.next_input_byte = job->data + job->pos;
    job->source.bytes_in_buffer = n;
    job->pos += n;
    job->handedPiece = true;
    return TRUE;
  }
  return EndOfInput(cinfo);
}

void SkipInMemory(j_decompress_ptr cinfo, long count) {
  JpegBandJob* job = JobOf(cinfo);
  size_t n = detail::SkipJpegBuffered(&job->source, count);
  job->pos += n < job->size - job->pos ? n : job->size - job->pos;
}

// Reads up to want bytes; 0 at the end of the file or on a read error (the
// data then ends there, as a file cut short).
size_t ReadPiece(JpegBandJob* job, JOCTET* into, size_t want) {
  if (job->fileEnded) return 0;
  for (;;) {
    const ssize_t n = read(job->fd, into, want);
    if (n > 0) return static_cast<size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    job->fileEnded = true;
    return 0;
  }
}

boolean FillFromFile(j_decompress_ptr cinfo) {
  JpegBandJob* job = JobOf(cinfo);
  const size_t n = ReadPiece(job, job->piece, kFilePiece);
  if (n > 0) {
    job->source.next_input_byte = job->piece;
    job->source.bytes_in_buffer = n;
    job->handedPiece = true;
    return TRUE;
  }
  return EndOfInput(cinfo);
}

void SkipInFile(j_decompress_ptr cinfo, long count) {
  JpegBandJob* job = JobOf(cinfo);
  size_t n = detail::SkipJpegBuffered(&job->source, count);
  // Pieces are read and dropped: the descriptor need not be seekable.
  while (n > 0) {
    const size_t got = ReadPiece(job, job->piece, n < kFilePiece ? n : kFilePiece);
    if (got == 0) return;
    n -= got;
  }
}

bool CreateDecompressor(JpegBandJob* job) {
  if (setjmp(job->jump)) return false;
  job->created = true;  // destroying a half-created decompressor is safe
  detail::CreateJpegDecompressor(&job->cinfo, &job->errorManager, ErrorExit, job, kLimits);
  detail::SetUpJpegSource(&job->source);
  job->cinfo.src = &job->source;
  job->progress.progress_monitor = LimitScans;
  job->cinfo.progress = &job->progress;
  return true;
}

// Reads the header and chooses the output as the whole-picture decoder does.
bool ReadHeader(JpegBandJob* job) {
  if (setjmp(job->jump)) return false;
  job->source.next_input_byte = nullptr;
  job->source.bytes_in_buffer = 0;
  jpeg_read_header(&job->cinfo, TRUE);
  job->width = job->cinfo.image_width;
  job->height = job->cinfo.image_height;
  job->failure = FrameSizeFailure(job->width, job->height, kLimits);
  if (job->failure != DecodeFailure::kNone) return false;
  // A stream that ends before any scan data is damaged, as in the
  // whole-picture decoder. The check looks no further than the library's
  // buffer (refilled once when empty); a file piece that ends undecided is
  // taken to go on with data.
  job->failure = DecodeFailure::kDamaged;
  if (job->source.bytes_in_buffer == 0) job->source.fill_input_buffer(&job->cinfo);
  const uint8_t* next = job->source.next_input_byte;
  const uint8_t* end = next + job->source.bytes_in_buffer;
  if (job->data && next >= job->data && next <= job->data + job->size) end = job->data + job->size;
  if (detail::ScanDataAt(next, end) == detail::ScanData::kNone) return false;
  job->output = detail::ChooseJpegOutput(&job->cinfo);
  return true;
}

bool StartDecompress(JpegBandJob* job) {
  if (setjmp(job->jump)) return false;
  jpeg_start_decompress(&job->cinfo);
  job->failure = DecodeFailure::kUnsupported;  // a layout the library should not give
  if (!detail::JpegLayoutAsChosen(&job->cinfo, job->width, job->height, job->output)) return false;
  job->failure = DecodeFailure::kNone;
  return true;
}

bool ReadJobRows(JpegBandJob* job, uint32_t* pixels, JDIMENSION count) {
  if (setjmp(job->jump)) return false;
  return detail::ReadJpegRowsInto(&job->cinfo, job->output, pixels, job->width, count,
                                  job->scratch);
}

}  // namespace

bool LooksLikeJpeg(const uint8_t* data, size_t size) {
  return data && size >= 6 && data[0] == 0xFF && data[1] == 0xD8;
}

JpegBandReader::JpegBandReader() = default;

JpegBandReader::~JpegBandReader() {
  if (!job_) return;
  if (job_->created) jpeg_destroy_decompress(&job_->cinfo);
  delete[] job_->piece;
  delete[] job_->scratch;
  delete job_;
}

void JpegBandReader::Finish() {
  if (job_ && job_->created && job_->started) jpeg_abort_decompress(&job_->cinfo);
  if (job_) {
    job_->started = false;
    job_->begun = false;
    job_->data = nullptr;
    job_->fd = -1;
  }
}

bool JpegBandReader::Start() {
  job_->failure = DecodeFailure::kDamaged;
  job_->handedPiece = false;
  job_->fileEnded = false;
  job_->pos = 0;
  job_->started = true;
  if (!ReadHeader(job_)) {
    Finish();
    return false;
  }
  return true;
}

uint64_t JpegBandReader::WorkingBytesBound() const {
  if (!job_ || !job_->started) return 0;
  // One row group of samples per component, and the whole coefficient
  // store (64 coefficients of 2 bytes per 8 x 8 block) for several scans.
  const uint64_t w = job_->width, h = job_->height;
  const uint64_t components = static_cast<uint64_t>(std::max(job_->cinfo.num_components, 1));
  uint64_t bytes = components * w * 16 * 2;
  if (jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&job_->cinfo)))
    bytes += components * ((w + 7) / 8) * ((h + 7) / 8) * 128;
  return bytes;
}

bool JpegBandReader::Begin() {
  if (!job_ || !job_->started) return false;
  if (job_->begun) return true;
  if (!StartDecompress(job_)) {
    Finish();
    return false;
  }
  job_->begun = true;
  const size_t need =
      job_->output == JpegOutput::kBgrx
          ? 0
          : size_t{job_->width} * static_cast<size_t>(job_->cinfo.output_components);
  if (need > job_->scratchSize) {
    delete[] job_->scratch;
    job_->scratch = new (std::nothrow) JSAMPLE[need];
    job_->scratchSize = job_->scratch ? need : 0;
    if (!job_->scratch) {
      job_->failure = DecodeFailure::kTooLarge;
      Finish();
      return false;
    }
  }
  return true;
}

// Each picture gets a fresh decompressor (the reader's buffers stay): the
// library keeps the quantisation and Huffman tables of one stream for the
// next, for streams that leave them out, so a reused one would decode a
// stream without tables with the previous picture's, and the words of a
// file would depend on the picture read before it.
bool JpegBandReader::Renew() {
  if (!job_) {
    job_ = new (std::nothrow) JpegBandJob{};
    if (!job_) return false;
  }
  if (job_->created) {
    jpeg_destroy_decompress(&job_->cinfo);
    job_->created = false;
  }
  job_->failure = DecodeFailure::kTooLarge;  // no memory for the library's structures
  return CreateDecompressor(job_);
}

bool JpegBandReader::OpenMemory(const uint8_t* data, size_t size) {
  Finish();
  if (!Renew()) return false;
  job_->data = data;
  job_->size = data ? size : 0;
  job_->source.fill_input_buffer = FillFromMemory;
  job_->source.skip_input_data = SkipInMemory;
  return Start();
}

bool JpegBandReader::OpenFile(int fd) {
  Finish();
  if (!Renew()) return false;
  if (!job_->piece) {
    job_->piece = new (std::nothrow) JOCTET[kFilePiece];
    if (!job_->piece) return false;
  }
  job_->fd = fd;
  job_->source.fill_input_buffer = FillFromFile;
  job_->source.skip_input_data = SkipInFile;
  return Start();
}

DecodeFailure JpegBandReader::failure() const {
  return job_ ? job_->failure : DecodeFailure::kTooLarge;  // no memory for the reader itself
}

int32_t JpegBandReader::width() const {
  return job_ && job_->started ? static_cast<int32_t>(job_->width) : 0;
}
int32_t JpegBandReader::height() const {
  return job_ && job_->started ? static_cast<int32_t>(job_->height) : 0;
}
int32_t JpegBandReader::nextRow() const {
  return job_ && job_->begun ? static_cast<int32_t>(job_->cinfo.output_scanline) : 0;
}

bool JpegBandReader::ReadRows(uint32_t* rows, int32_t count) {
  if (!job_ || !job_->started || count <= 0 || !rows || !Begin()) return false;
  if (static_cast<uint64_t>(job_->cinfo.output_scanline) + static_cast<uint64_t>(count) >
      job_->height)
    return false;
  job_->failure = DecodeFailure::kDamaged;
  if (!ReadJobRows(job_, rows, static_cast<JDIMENSION>(count))) {
    Finish();
    return false;
  }
  job_->failure = DecodeFailure::kNone;
  return true;
}

}  // namespace vantrel::picture
