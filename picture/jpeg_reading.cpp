// The pieces of JPEG reading that the whole-picture decoder and the band
// reader share.
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>

#include "picture/jpeg_reading.h"

#include <algorithm>
#include <climits>

namespace vantrel::picture::detail {
namespace {

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void EmitMessageSilently(j_common_ptr, int) {}
void OutputMessageSilently(j_common_ptr) {}
void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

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

}  // namespace

void CreateJpegDecompressor(jpeg_decompress_struct* cinfo, jpeg_error_mgr* errors,
                            void (*errorExit)(j_common_ptr), void* clientData,
                            const DecodeLimits& limits) {
  cinfo->err = jpeg_std_error(errors);
  errors->error_exit = errorExit;
  errors->emit_message = EmitMessageSilently;
  errors->output_message = OutputMessageSilently;
  cinfo->client_data = clientData;
  jpeg_create_decompress(cinfo);
  cinfo->mem->max_memory_to_use =
      static_cast<long>(std::min<uint64_t>(limits.decoderMemory, uint64_t{LONG_MAX}));
}

void SetUpJpegSource(jpeg_source_mgr* source) {
  source->init_source = InitSource;
  source->resync_to_restart = jpeg_resync_to_restart;
  source->term_source = TermSource;
  source->next_input_byte = nullptr;
  source->bytes_in_buffer = 0;
}

bool JpegScansOverLimit(j_decompress_ptr cinfo, const DecodeLimits& limits) {
  const uint64_t scans =
      static_cast<uint64_t>(cinfo->input_scan_number > 0 ? cinfo->input_scan_number : 0);
  const uint64_t pixels = uint64_t{cinfo->image_width} * cinfo->image_height;
  return scans > limits.scans || (pixels != 0 && scans > limits.scanPixels / pixels);
}

void HandJpegEndOfImage(jpeg_source_mgr* source) {
  source->next_input_byte = kEndOfImage;
  source->bytes_in_buffer = sizeof kEndOfImage;
}

size_t SkipJpegBuffered(jpeg_source_mgr* source, long count) {
  if (count <= 0) return 0;
  const size_t n = static_cast<size_t>(count);
  if (n <= source->bytes_in_buffer) {
    source->next_input_byte += n;
    source->bytes_in_buffer -= n;
    return 0;
  }
  const size_t rest = n - source->bytes_in_buffer;
  source->bytes_in_buffer = 0;
  return rest;
}

JpegOutput ChooseJpegOutput(j_decompress_ptr cinfo) {
  switch (cinfo->num_components) {
    case 1:
    case 3:
      // libjpeg-turbo writes B, G, R, 0xFF words straight into the rows,
      // greyscale copied to all three.
      cinfo->out_color_space = JCS_EXT_BGRX;
      return JpegOutput::kBgrx;
    case 4:
      // CMYK and YCCK come out as CMYK; Adobe's files store it inverted.
      cinfo->out_color_space = JCS_CMYK;
      return cinfo->saw_Adobe_marker ? JpegOutput::kCmykInverted : JpegOutput::kCmyk;
    default:
      // Unknown colour spaces of other component counts: the first
      // component as grey.
      return JpegOutput::kFirstComponent;
  }
}

bool JpegLayoutAsChosen(j_decompress_ptr cinfo, JDIMENSION width, JDIMENSION height,
                        JpegOutput output) {
  if (cinfo->output_width != width || cinfo->output_height != height) return false;
  const int components = cinfo->output_components;
  // Four bytes per pixel (B, G, R, X or C, M, Y, K), or at least the first component.
  return output == JpegOutput::kFirstComponent ? components >= 1 : components == 4;
}

bool ReadJpegRowsInto(j_decompress_ptr cinfo, JpegOutput output, uint32_t* pixels, size_t width,
                      JDIMENSION count, JSAMPLE* scratch) {
  JSAMPROW rows[16];
  JDIMENSION done = 0;
  while (done < count) {
    if (output == JpegOutput::kBgrx) {
      JDIMENSION want = count - done;
      if (want > 16) want = 16;
      for (JDIMENSION i = 0; i < want; ++i) {
        rows[i] = reinterpret_cast<JSAMPROW>(pixels + (done + i) * width);
      }
      const JDIMENSION got = jpeg_read_scanlines(cinfo, rows, want);
      if (got == 0) return false;
      for (JDIMENSION i = 0; i < got; ++i) ClearTransparency(pixels + (done + i) * width, width);
      done += got;
    } else {
      rows[0] = scratch;
      if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return false;
      ConvertRow(scratch, cinfo->output_components, output, pixels + done * width, width);
      ++done;
    }
  }
  return true;
}

}  // namespace vantrel::picture::detail
