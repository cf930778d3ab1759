// Block-level JPEG stamping through libjpeg(-turbo)'s coefficient calls.
//
// The background's coefficients are read once (jpeg_read_coefficients).
// The pixels under the mark are decoded by writing the whole MCUs around
// it, with one MCU of context on each side where chroma is subsampled (the
// smooth upsampling reads one chroma sample across an MCU edge), as a small
// JPEG of their own coefficients and decoding that with the library's
// defaults: the same inverse DCT, upsampling and colour conversion as the
// full decode, so the pixels are the full decode's there. The composed
// rectangle is encoded with the file's own tables and sampling factors, and
// its blocks replace the background's where the mark changed a pixel they
// cover. The file is then written from the coefficients with every APPn and
// COM marker copied in its order.
//
// The library's errors come back by longjmp; the functions that call setjmp
// hold only plain data (the job and pointers into buffers the caller owns).
#include "picture/jpeg_block_stamp.h"

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "picture/blend.h"
#include "picture/orientation.h"

namespace vantrel::picture {
namespace {

struct Job {
  std::jmp_buf jump;
  jpeg_error_mgr errors;
  jpeg_progress_mgr progress;
  char message[JMSG_LENGTH_MAX];
  jpeg_decompress_struct src;
  bool srcCreated;
  jvirt_barray_ptr* coefficients;
  jpeg_compress_struct enc;
  bool encCreated;
  jpeg_decompress_struct dec;
  bool decCreated;
  unsigned char* buffer;  // the memory destination's buffer (malloc'ed)
  unsigned long bufferSize;
  const DecodeLimits* limits;
  unsigned char* ownBuffer;  // one we handed it; the destination does not free it when it grows
  const OutputMetadata* metadata;  // replaces the background's EXIF, XMP and profile when set
  bool srcHitEnd;        // the background's bytes ran out (the library went on with an end marker)
  size_t headerMarkers;  // markers saved before the first scan
};

Job* JobOf(j_common_ptr cinfo) { return static_cast<Job*>(cinfo->client_data); }

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  Job* job = JobOf(cinfo);
  (*cinfo->err->format_message)(cinfo, job->message);
  std::longjmp(job->jump, 1);
}
// Warnings are not shown; the one that says the background's bytes ran out
// is noted: what the library reads after it (a marker's remaining bytes
// among them) is made up.
void EmitMessage(j_common_ptr cinfo, int level) {
  Job* job = JobOf(cinfo);
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF &&
      cinfo == reinterpret_cast<j_common_ptr>(&job->src))
    job->srcHitEnd = true;
}
void OutputMessageSilently(j_common_ptr) {}

void LimitScans(j_common_ptr cinfo) {
  if (cinfo->is_decompressor == 0) return;
  auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
  const uint64_t scans =
      static_cast<uint64_t>(dinfo->input_scan_number > 0 ? dinfo->input_scan_number : 0);
  const uint64_t pixels = uint64_t{dinfo->image_width} * dinfo->image_height;
  const DecodeLimits& limits = *JobOf(cinfo)->limits;
  if (scans > limits.scans || (pixels != 0 && scans > limits.scanPixels / pixels)) {
    std::snprintf(JobOf(cinfo)->message, JMSG_LENGTH_MAX, "too many scans");
    std::longjmp(JobOf(cinfo)->jump, 1);
  }
}

void Attach(Job* job, j_common_ptr cinfo) {
  cinfo->err = &job->errors;
  cinfo->client_data = job;
}

void FreeBuffer(Job* job) {
  if (job->ownBuffer != job->buffer) std::free(job->ownBuffer);
  std::free(job->buffer);
  job->ownBuffer = job->buffer = nullptr;
  job->bufferSize = 0;
}

void DestroyWorkObjects(Job* job) {
  if (job->encCreated) jpeg_destroy_compress(&job->enc);
  if (job->decCreated) jpeg_destroy_decompress(&job->dec);
  job->encCreated = job->decCreated = false;
  FreeBuffer(job);
}

void DestroyJob(Job* job) {
  DestroyWorkObjects(job);
  if (job->srcCreated) jpeg_destroy_decompress(&job->src);
  delete job;
}

Job* NewJob(const DecodeLimits& limits) {
  auto* job = new (std::nothrow) Job{};
  if (!job) return nullptr;
  job->limits = &limits;
  jpeg_std_error(&job->errors);
  job->errors.error_exit = ErrorExit;
  job->errors.emit_message = EmitMessage;
  job->errors.output_message = OutputMessageSilently;
  job->progress.progress_monitor = LimitScans;
  return job;
}

// Reads the header, keeping every APPn and COM marker.
bool ReadHeader(Job* job, const uint8_t* data, size_t size) {
  if (setjmp(job->jump)) return false;
  Attach(job, reinterpret_cast<j_common_ptr>(&job->src));
  job->srcCreated = true;  // destroying a half-created decompressor is safe
  jpeg_create_decompress(&job->src);
  job->src.mem->max_memory_to_use = static_cast<long>(
      std::min<uint64_t>(job->limits->decoderMemory, static_cast<uint64_t>(LONG_MAX)));
  job->src.progress = &job->progress;
  jpeg_mem_src(&job->src, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&job->src, JPEG_COM, 0xFFFF);
  for (int m = 0; m < 16; ++m) jpeg_save_markers(&job->src, JPEG_APP0 + m, 0xFFFF);
  jpeg_read_header(&job->src, TRUE);
  for (jpeg_saved_marker_ptr m = job->src.marker_list; m; m = m->next) ++job->headerMarkers;
  return true;
}

bool ReadCoefficients(Job* job) {
  if (setjmp(job->jump)) return false;
  job->coefficients = jpeg_read_coefficients(&job->src);
  return job->coefficients != nullptr;
}

// Why the file cannot be stamped block by block judging by its header, or
// null when it can.
const char* HeaderUnsuitable(const jpeg_decompress_struct& src, size_t size,
                             const DecodeLimits& limits) {
  if (!FrameSizeAllowed(src.image_width, src.image_height, limits))
    return "it is larger than the decoders' limit";
  // Every block of the picture is held at once; less than a bit of data a
  // block is a file cut short (or one only the whole decode should spend
  // that memory on).
  uint64_t blocks = 0;
  for (int c = 0; c < src.num_components; ++c)
    blocks += uint64_t{src.comp_info[c].width_in_blocks} * src.comp_info[c].height_in_blocks;
  if (blocks > uint64_t{size} * 8) return "it holds less than a bit of data for each of its blocks";
  if (src.data_precision != 8) return "its samples are not 8 bits";
  // The decoder upsamples by whole factors only; a file with others does
  // not decode at all.
  for (int c = 0; c < src.num_components; ++c)
    if (src.max_h_samp_factor % src.comp_info[c].h_samp_factor != 0 ||
        src.max_v_samp_factor % src.comp_info[c].v_samp_factor != 0)
      return "its sampling factors are not whole multiples of each other";
  if (src.num_components == 1 && src.jpeg_color_space == JCS_GRAYSCALE) return nullptr;
  if (src.num_components == 3 &&
      (src.jpeg_color_space == JCS_YCbCr || src.jpeg_color_space == JCS_RGB))
    return nullptr;
  if (src.jpeg_color_space == JCS_CMYK || src.jpeg_color_space == JCS_YCCK)
    return "it holds CMYK or YCCK, which the mark is not composed in";
  return "its colour space is not one the mark is composed in";
}

// Encoding divides by every entry of the tables the components use; a
// table with a zero (which decoding accepts) cannot encode.
bool TablesEncode(const jpeg_decompress_struct& src) {
  for (int c = 0; c < src.num_components; ++c) {
    const int slot = src.comp_info[c].quant_tbl_no;
    if (slot < 0 || slot >= NUM_QUANT_TBLS || !src.quant_tbl_ptrs[slot]) return false;
    for (int k = 0; k < DCTSIZE2; ++k)
      if (src.quant_tbl_ptrs[slot]->quantval[k] == 0) return false;
  }
  return true;
}

// The full decode smooths the blocks of a progressive file whose scans left
// low coefficients inexact, which reaches across blocks; the stamped file
// holds exact coefficients, so such a file would change everywhere.
bool FullDecodeSmooths(const jpeg_decompress_struct& src) {
  if (!src.progressive_mode || !src.coef_bits) return false;
  for (int c = 0; c < src.num_components; ++c) {
    const int* bits = src.coef_bits[c];
    if (bits[0] < 0) continue;  // no DC at all: nothing to smooth
    for (int k = 1; k < 10; ++k)
      if (bits[k] != 0) return true;
  }
  return false;
}

// Block columns and rows of component c in a w x h picture, as the library
// counts them, and rounded up to whole MCUs.
JDIMENSION BlocksAcross(const jpeg_decompress_struct& src, int c, int64_t w) {
  const int64_t unit = int64_t{src.max_h_samp_factor} * DCTSIZE;
  return static_cast<JDIMENSION>((w * src.comp_info[c].h_samp_factor + unit - 1) / unit);
}
JDIMENSION BlocksDown(const jpeg_decompress_struct& src, int c, int64_t h) {
  const int64_t unit = int64_t{src.max_v_samp_factor} * DCTSIZE;
  return static_cast<JDIMENSION>((h * src.comp_info[c].v_samp_factor + unit - 1) / unit);
}
JDIMENSION RoundUp(JDIMENSION n, int m) { return (n + m - 1) / m * m; }

// First block of component c at picture pixel (x, y), both MCU-aligned.
JDIMENSION BlockColumn(const jpeg_decompress_struct& src, int c, int64_t x) {
  return static_cast<JDIMENSION>(x / (int64_t{src.max_h_samp_factor} * DCTSIZE) *
                                 src.comp_info[c].h_samp_factor);
}
JDIMENSION BlockRow(const jpeg_decompress_struct& src, int c, int64_t y) {
  return static_cast<JDIMENSION>(y / (int64_t{src.max_v_samp_factor} * DCTSIZE) *
                                 src.comp_info[c].v_samp_factor);
}

// The small JPEG of a w x h area that DecodeArea and EncodeBlocks write
// into the job's buffer, with the background's tables and sampling, and
// the decompressor that reads it back. Called after setjmp.
jpeg_compress_struct& StartAreaEncoder(Job* job, int64_t w, int64_t h) {
  jpeg_compress_struct& c = job->enc;
  Attach(job, reinterpret_cast<j_common_ptr>(&c));
  job->encCreated = true;
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &job->buffer, &job->bufferSize);
  jpeg_copy_critical_parameters(&job->src, &c);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  return c;
}
void FinishAreaEncoder(Job* job) {
  jpeg_finish_compress(&job->enc);
  jpeg_destroy_compress(&job->enc);
  job->encCreated = false;
}
jpeg_decompress_struct& OpenAreaDecoder(Job* job) {
  jpeg_decompress_struct& d = job->dec;
  Attach(job, reinterpret_cast<j_common_ptr>(&d));
  job->decCreated = true;
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, job->buffer, job->bufferSize);
  jpeg_read_header(&d, TRUE);
  return d;
}
void CloseAreaDecoder(Job* job) {
  jpeg_finish_decompress(&job->dec);
  jpeg_destroy_decompress(&job->dec);
  job->decCreated = false;
  FreeBuffer(job);
}

// Decodes the MCU-aligned rectangle area of the background into out
// (area's width x height words) by way of a small JPEG of its blocks.
bool DecodeArea(Job* job, const PixelRect* area, uint32_t* out) {
  if (setjmp(job->jump)) return false;
  jpeg_decompress_struct& src = job->src;
  const int64_t w = area->right - area->left, h = area->bottom - area->top;
  {
    jpeg_compress_struct& c = StartAreaEncoder(job, w, h);
    jvirt_barray_ptr arrays[MAX_COMPONENTS];
    for (int ci = 0; ci < src.num_components; ++ci) {
      const jpeg_component_info& comp = src.comp_info[ci];
      arrays[ci] = c.mem->request_virt_barray(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, TRUE,
                                              RoundUp(BlocksAcross(src, ci, w), comp.h_samp_factor),
                                              RoundUp(BlocksDown(src, ci, h), comp.v_samp_factor),
                                              comp.v_samp_factor);
    }
    jpeg_write_coefficients(&c, arrays);
    for (int ci = 0; ci < src.num_components; ++ci) {
      const jpeg_component_info& comp = src.comp_info[ci];
      const JDIMENSION across = RoundUp(BlocksAcross(src, ci, w), comp.h_samp_factor);
      const JDIMENSION down = RoundUp(BlocksDown(src, ci, h), comp.v_samp_factor);
      const JDIMENSION x0 = BlockColumn(src, ci, area->left), y0 = BlockRow(src, ci, area->top);
      const JDIMENSION srcAcross = RoundUp(comp.width_in_blocks, comp.h_samp_factor);
      const JDIMENSION srcDown = RoundUp(comp.height_in_blocks, comp.v_samp_factor);
      const JDIMENSION copy = std::min(across, srcAcross > x0 ? srcAcross - x0 : 0);
      for (JDIMENSION r = 0; r < down; ++r) {
        JBLOCKARRAY to =
            c.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&c), arrays[ci], r, 1, TRUE);
        std::memset(to[0], 0, sizeof(JBLOCK) * across);
        if (y0 + r >= srcDown) continue;
        JBLOCKARRAY from = src.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&src),
                                                       job->coefficients[ci], y0 + r, 1, FALSE);
        std::memcpy(to[0], from[0] + x0, sizeof(JBLOCK) * copy);
      }
    }
    FinishAreaEncoder(job);
  }
  jpeg_decompress_struct& d = OpenAreaDecoder(job);
  d.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&d);
  if (d.output_width != static_cast<JDIMENSION>(w) ||
      d.output_height != static_cast<JDIMENSION>(h) || d.output_components != 4) {
    std::snprintf(job->message, JMSG_LENGTH_MAX, "the decoded area has the wrong size");
    return false;
  }
  JSAMPROW rows[16];
  while (d.output_scanline < d.output_height) {
    const JDIMENSION y = d.output_scanline;
    const JDIMENSION want = std::min<JDIMENSION>(16, d.output_height - y);
    for (JDIMENSION i = 0; i < want; ++i)
      rows[i] =
          reinterpret_cast<JSAMPROW>(out + static_cast<size_t>(y + i) * static_cast<size_t>(w));
    if (jpeg_read_scanlines(&d, rows, want) == 0) {
      std::snprintf(job->message, JMSG_LENGTH_MAX, "the decoded area came out short");
      return false;
    }
  }
  CloseAreaDecoder(job);
  return true;
}

// Encodes the composed w x h pixels at the MCU-aligned rectangle blocks
// with the background's tables and sampling, and puts each block whose
// pixels the mark changed (changed: one flag per pixel) in place.
bool EncodeBlocks(Job* job, const PixelRect* blocks, const uint32_t* pixels,
                  const uint8_t* changed) {
  if (setjmp(job->jump)) return false;
  jpeg_decompress_struct& src = job->src;
  const int64_t w = blocks->right - blocks->left, h = blocks->bottom - blocks->top;
  {
    jpeg_compress_struct& c = StartAreaEncoder(job, w, h);
    c.in_color_space = JCS_EXT_BGRX;
    c.input_components = 4;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(
          pixels + static_cast<size_t>(c.next_scanline) * static_cast<size_t>(w)));
      jpeg_write_scanlines(&c, &row, 1);
    }
    FinishAreaEncoder(job);
  }
  jpeg_decompress_struct& d = OpenAreaDecoder(job);
  jvirt_barray_ptr* encoded = jpeg_read_coefficients(&d);
  for (int ci = 0; ci < src.num_components; ++ci) {
    const jpeg_component_info& comp = src.comp_info[ci];
    // Pixels per block of this component.
    const int64_t bw = int64_t{DCTSIZE} * src.max_h_samp_factor / comp.h_samp_factor;
    const int64_t bh = int64_t{DCTSIZE} * src.max_v_samp_factor / comp.v_samp_factor;
    const JDIMENSION across = d.comp_info[ci].width_in_blocks;
    const JDIMENSION down = d.comp_info[ci].height_in_blocks;
    const JDIMENSION x0 = BlockColumn(src, ci, blocks->left), y0 = BlockRow(src, ci, blocks->top);
    for (JDIMENSION r = 0; r < down; ++r) {
      JBLOCKARRAY from =
          d.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&d), encoded[ci], r, 1, FALSE);
      JBLOCKARRAY to = src.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&src),
                                                   job->coefficients[ci], y0 + r, 1, TRUE);
      const int64_t py0 = r * bh, py1 = std::min<int64_t>(h, py0 + bh);
      for (JDIMENSION b = 0; b < across; ++b) {
        const int64_t px0 = b * bw, px1 = std::min<int64_t>(w, px0 + bw);
        bool touched = false;
        for (int64_t y = py0; y < py1 && !touched; ++y) {
          const uint8_t* flags = changed + y * w;
          for (int64_t x = px0; x < px1; ++x)
            if (flags[x]) {
              touched = true;
              break;
            }
        }
        if (touched) std::memcpy(to[0][x0 + b], from[0][b], sizeof(JBLOCK));
      }
    }
  }
  CloseAreaDecoder(job);
  return true;
}

bool StartsWith(const jpeg_saved_marker_ptr m, const char* text, size_t length) {
  return m->data_length >= length && std::memcmp(m->data, text, length) == 0;
}

// The markers that hold the metadata an output may edit: EXIF, XMP (main
// and extended) and the colour profile.
bool IsMetadataMarker(const jpeg_saved_marker_ptr m) {
  if (m->marker == JPEG_APP0 + 1)
    return StartsWith(m, "Exif\0\0", 6) || StartsWith(m, "http://ns.adobe.com/xap/1.0/", 29) ||
           StartsWith(m, "http://ns.adobe.com/xmp/extension/", 35);
  return m->marker == JPEG_APP0 + 2 && StartsWith(m, "ICC_PROFILE", 12);
}

// Writes the coefficients with the background's parameters and markers.
bool WriteFile(Job* job) {
  if (setjmp(job->jump)) return false;
  jpeg_decompress_struct& src = job->src;
  jpeg_compress_struct& c = job->enc;
  Attach(job, reinterpret_cast<j_common_ptr>(&c));
  job->encCreated = true;
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &job->buffer, &job->bufferSize);
  jpeg_copy_critical_parameters(&src, &c);
  if (src.progressive_mode) jpeg_simple_progression(&c);
  c.arith_code = src.arith_code;
  c.restart_interval = src.restart_interval;
  // The background's own JFIF and Adobe markers are copied below, byte for
  // byte, in their places among the others.
  c.write_JFIF_header = FALSE;
  c.write_Adobe_marker = FALSE;
  jpeg_write_coefficients(&c, job->coefficients);
  bool metadataWritten = false;
  // A file cut short keeps the markers read before its first scan; any
  // read later may hold made-up bytes.
  size_t left = job->srcHitEnd ? job->headerMarkers : SIZE_MAX;
  for (jpeg_saved_marker_ptr m = src.marker_list; m && left > 0; m = m->next, --left) {
    if (job->metadata && IsMetadataMarker(m)) {
      if (!metadataWritten) WriteJpegMetadataMarkers(&c, *job->metadata);
      metadataWritten = true;
      continue;
    }
    jpeg_write_marker(&c, m->marker, m->data, m->data_length);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  job->encCreated = false;
  return true;
}

std::string Refused(const Job* job, const char* what) {
  std::string s = what;
  if (job->message[0]) s += std::string(": ") + job->message;
  return s;
}

PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// The whole-MCU rectangle covering rect (inside the picture), and the same
// widened by one MCU each way where chroma is subsampled.
void McuRectangles(const jpeg_decompress_struct& src, const PixelRect& rect, PixelRect* blocks,
                   PixelRect* area) {
  const int64_t mw = int64_t{src.max_h_samp_factor} * DCTSIZE;
  const int64_t mh = int64_t{src.max_v_samp_factor} * DCTSIZE;
  const PixelRect picture{0, 0, src.image_width, src.image_height};
  *blocks = Intersect(picture, {rect.left / mw * mw, rect.top / mh * mh,
                                (rect.right + mw - 1) / mw * mw, (rect.bottom + mh - 1) / mh * mh});
  bool subsampled = false;
  for (int c = 0; c < src.num_components; ++c)
    subsampled |= src.comp_info[c].h_samp_factor != src.max_h_samp_factor ||
                  src.comp_info[c].v_samp_factor != src.max_v_samp_factor;
  const int64_t ex = subsampled ? mw : 0, ey = subsampled ? mh : 0;
  *area = Intersect(picture,
                    {blocks->left - ex, blocks->top - ey, blocks->right + ex, blocks->bottom + ey});
}

// Decodes blocks (MCU-aligned) into out by way of the wider area.
bool DecodeBlocks(Job* job, const PixelRect& blocks, const PixelRect& area, PixelBuffer* out) {
  const int64_t aw = area.right - area.left, ah = area.bottom - area.top;
  const int64_t bw = blocks.right - blocks.left, bh = blocks.bottom - blocks.top;
  PixelBuffer wide(static_cast<size_t>(aw * ah));
  if (!DecodeArea(job, &area, wide.data())) return false;
  *out = PixelBuffer(static_cast<size_t>(bw * bh));
  for (int64_t y = 0; y < bh; ++y) {
    const uint32_t* from =
        wide.data() + (y + blocks.top - area.top) * aw + (blocks.left - area.left);
    uint32_t* to = out->data() + y * bw;
    for (int64_t x = 0; x < bw; ++x) to[x] = from[x] & 0x00FFFFFFu;
  }
  return true;
}

bool IsGrey(uint32_t p) {
  return (p & 0xFF) == ((p >> 8) & 0xFF) && (p & 0xFF) == ((p >> 16) & 0xFF);
}

BlockStampResult Stamp(Job* job, const uint8_t* data, size_t size, BlockMark& mark) {
  BlockStampResult result;
  if (!ReadHeader(job, data, size)) {
    result.reason = Refused(job, "its header cannot be read");
    return result;
  }
  jpeg_decompress_struct& src = job->src;
  if (job->srcHitEnd) {
    result.reason = "its headers are cut short";
    return result;
  }
  if (const char* why = HeaderUnsuitable(src, size, *job->limits)) {
    result.reason = why;
    return result;
  }
  std::optional<PixelRect> placed =
      mark.Place(static_cast<int32_t>(src.image_width), static_cast<int32_t>(src.image_height),
                 &result.reason);
  if (!placed) return result;
  if (!ReadCoefficients(job)) {
    result.reason = Refused(job, "its coefficients cannot be read");
    return result;
  }
  if (FullDecodeSmooths(src)) {
    result.reason = "it is progressive and its scans leave low coefficients inexact";
    return result;
  }
  const PixelRect inside = Intersect(*placed, {0, 0, src.image_width, src.image_height});
  if (!inside.empty() && !TablesEncode(src)) {
    result.reason = "its quantization tables hold zeros, with which nothing can be encoded";
    return result;
  }
  if (!inside.empty()) {
    PixelRect blocks, area;
    McuRectangles(src, inside, &blocks, &area);
    PixelBuffer decoded;
    if (!DecodeBlocks(job, blocks, area, &decoded)) {
      DestroyWorkObjects(job);
      result.reason = Refused(job, "the blocks under the mark cannot be decoded");
      return result;
    }
    PixelBuffer composed = decoded;
    const int32_t bw = static_cast<int32_t>(blocks.right - blocks.left);
    const int32_t bh = static_cast<int32_t>(blocks.bottom - blocks.top);
    mark.Compose(composed.data(), static_cast<int32_t>(blocks.left),
                 static_cast<int32_t>(blocks.top), bw, bh);
    const bool grey = src.num_components == 1;
    std::vector<uint8_t> changed(composed.size());
    for (size_t i = 0; i < composed.size(); ++i) {
      composed[i] &= 0x00FFFFFFu;
      changed[i] = composed[i] != decoded[i];
      if (grey && changed[i] && !IsGrey(composed[i])) {
        result.reason = "the mark has colour and the file is greyscale";
        return result;
      }
    }
    if (!EncodeBlocks(job, &blocks, composed.data(), changed.data())) {
      DestroyWorkObjects(job);
      result.reason = Refused(job, "the composed blocks cannot be encoded");
      return result;
    }
    result.blocks = blocks;
  }
  // Room for about the background's size, so the memory destination rarely
  // has to grow.
  job->bufferSize = static_cast<unsigned long>(size + size / 8 + 65536);
  job->buffer = job->ownBuffer = static_cast<unsigned char*>(std::malloc(job->bufferSize));
  if (!job->buffer) job->bufferSize = 0;
  if (!WriteFile(job)) {
    DestroyWorkObjects(job);
    result.reason = Refused(job, "the stamped file cannot be written");
    result.blocks = {};
    return result;
  }
  result.file.assign(job->buffer, job->buffer + job->bufferSize);
  result.stamped = true;
  return result;
}

}  // namespace

std::optional<OutputMetadata> MetadataForBlockStamp(const uint8_t* data, size_t size,
                                                    const PictureMetadata& background,
                                                    const MetadataChoice& choice) {
  if (!choice.strip && !choice.stripGps && !ExifHasThumbnail(background.exif)) return std::nullopt;
  int32_t width = 0, height = 0;
  if (!JpegStoredSize(data, size, &width, &height)) return std::nullopt;
  PictureMetadata withoutProfile = background;
  withoutProfile.icc.clear();
  OutputMetadata edited = EditMetadataForOutput(withoutProfile, choice, width, height, true);
  if (!choice.strip) edited.icc = background.icc;
  return edited;
}

bool JpegStoredSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height) {
  const DecodeLimits limits;
  Job* job = NewJob(limits);
  if (!job) return false;
  const bool ok =
      ReadHeader(job, data, size) && FrameSizeAllowed(job->src.image_width, job->src.image_height);
  if (ok) {
    *width = static_cast<int32_t>(job->src.image_width);
    *height = static_cast<int32_t>(job->src.image_height);
  }
  DestroyJob(job);
  return ok;
}

FrameMark::FrameMark(const uint32_t* pixels, int32_t width, int32_t height, int32_t alpha,
                     uint32_t transparentColour, int32_t orientation, Placer place)
    : pixels_(pixels),
      width_(width),
      height_(height),
      alpha_(alpha),
      transparentColour_(transparentColour),
      orientation_(orientation),
      place_(std::move(place)) {}

std::optional<PixelRect> FrameMark::Place(int32_t width, int32_t height, std::string* reason) {
  const bool swapped = orientation_ >= 5 && orientation_ <= 8;
  int64_t x = 0, y = 0;
  place_(swapped ? height : width, swapped ? width : height, &x, &y);
  stored_ = StoredRect({x, y, x + width_, y + height_}, orientation_, width, height);
  if (!pixels_ || width_ <= 0 || height_ <= 0) return PixelRect{};  // nothing shows
  turned_.width = width_;
  turned_.height = height_;
  turned_.frames.assign(1, ImageFrame{});
  ImageFrame& f = turned_.frames[0];
  f.transparentColour = transparentColour_;
  const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  f.pixels = PixelBuffer(count);
  std::memcpy(f.pixels.data(), pixels_, count * sizeof(uint32_t));
  if (!TurnUpright(turned_, InverseOrientation(orientation_))) {
    *reason = "no memory to turn the watermark into the stored frame";
    return std::nullopt;
  }
  return stored_;
}

void FrameMark::Compose(uint32_t* pixels, int32_t left, int32_t top, int32_t width,
                        int32_t height) {
  const ImageFrame& f = turned_.frames[0];
  BlendImage(pixels, width, height, f.pixels.data(), turned_.width, turned_.height,
             static_cast<int32_t>(stored_.left - left), static_cast<int32_t>(stored_.top - top), 0,
             0, turned_.width, turned_.height, alpha_, f.transparentColour);
  for (size_t i = 0, n = static_cast<size_t>(width) * static_cast<size_t>(height); i < n; ++i)
    pixels[i] &= 0x00FFFFFFu;
}

int32_t InverseOrientation(int32_t orientation) {
  if (orientation == 6) return 8;
  if (orientation == 8) return 6;
  return orientation;
}

PixelRect StoredRect(const PixelRect& r, int32_t orientation, int64_t sw, int64_t sh) {
  // Upright column u and row v lie at stored column s and row t:
  // 2: s = sw-1-u; 3: s = sw-1-u, t = sh-1-v; 4: t = sh-1-v; 5: s = v, t = u;
  // 6: s = v, t = sh-1-u; 7: s = sw-1-v, t = sh-1-u; 8: s = sw-1-v, t = u.
  switch (orientation) {
    case 2: return {sw - r.right, r.top, sw - r.left, r.bottom};
    case 3: return {sw - r.right, sh - r.bottom, sw - r.left, sh - r.top};
    case 4: return {r.left, sh - r.bottom, r.right, sh - r.top};
    case 5: return {r.top, r.left, r.bottom, r.right};
    case 6: return {r.top, sh - r.right, r.bottom, sh - r.left};
    case 7: return {sw - r.bottom, sh - r.right, sw - r.top, sh - r.left};
    case 8: return {sw - r.bottom, r.left, sw - r.top, r.right};
    default: return r;
  }
}

BlockStampResult StampJpegBlocks(const uint8_t* data, size_t size, BlockMark& mark,
                                 const OutputMetadata* metadata, const DecodeLimits& limits) {
  BlockStampResult result;
  Job* job = NewJob(limits);
  if (!job) {
    result.reason = "no memory";
    return result;
  }
  job->metadata = metadata;
  try {
    result = Stamp(job, data, size, mark);
  } catch (const std::bad_alloc&) {
    result = BlockStampResult{};
    result.reason = "no memory";
  }
  DestroyJob(job);
  return result;
}

std::optional<PixelBuffer> DecodeJpegRect(const uint8_t* data, size_t size, const PixelRect& rect,
                                          const DecodeLimits& limits) {
  Job* job = NewJob(limits);
  if (!job) return std::nullopt;
  std::optional<PixelBuffer> out;
  try {
    if (ReadHeader(job, data, size) && !HeaderUnsuitable(job->src, size, limits) &&
        ReadCoefficients(job) && !FullDecodeSmooths(job->src)) {
      const PixelRect inside = Intersect(rect, {0, 0, job->src.image_width, job->src.image_height});
      if (!inside.empty() && inside == rect) {
        PixelRect blocks, area;
        McuRectangles(job->src, inside, &blocks, &area);
        PixelBuffer decoded;
        if (DecodeBlocks(job, blocks, area, &decoded)) {
          const int64_t bw = blocks.right - blocks.left;
          const int64_t w = rect.right - rect.left, h = rect.bottom - rect.top;
          PixelBuffer cut(static_cast<size_t>(w * h));
          for (int64_t y = 0; y < h; ++y)
            std::memcpy(
                cut.data() + y * w,
                decoded.data() + (y + rect.top - blocks.top) * bw + (rect.left - blocks.left),
                static_cast<size_t>(w) * sizeof(uint32_t));
          out = std::move(cut);
        }
      }
    }
  } catch (const std::bad_alloc&) {
    out.reset();
  }
  DestroyJob(job);
  return out;
}

}  // namespace vantrel::picture
