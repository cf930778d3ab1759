/*
 * Encodes PNG and JPEG files into memory from fixture descriptions, and reads JPEGs back as
 * pixels, coefficients or markers. The exported functions own the result vectors and pass pointers
 * to inner functions that make the libpng or libjpeg calls. Those libraries report errors by
 * longjmp; the inner function lands in its setjmp branch, destroys the library object and returns
 * false, and the outer one returns an empty file, pixel buffer, marker list or component list. The
 * JPEG reads share one decompression frame with a callback before the header and one after it.
 */
#include "tests/support/picture_writers.h"

#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace vantrel::testing {
namespace {

// libpng calls this repeatedly with pieces of the file; the io pointer is the output vector that
// WritePngInto registered.
void AppendPngBytes(png_structp png, png_bytep data, size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}
// Passing null instead would select libpng's default flush, which takes the io pointer for a
// FILE*.
void FlushNothing(png_structp) {}
void PngQuietWarning(png_structp, png_const_charp) {}

png_color_16 ToPng(const PngColour16& c) {
  png_color_16 p{};
  p.index = c.index;
  p.red = c.red;
  p.green = c.green;
  p.blue = c.blue;
  p.gray = c.grey;
  return p;
}

// Only plain data lives here: libpng may longjmp back to the setjmp.
bool WritePngInto(const PngFixture* fixture, png_bytep* rows, std::vector<uint8_t>* out) {
  // The null error callback keeps libpng's default handler, which ends in the longjmp caught
  // below.
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, PngQuietWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // The short circuit keeps setjmp from running without an info struct. Both pointers are set
  // before setjmp and not changed until the final destroy, so they are still valid after a jump.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, out, AppendPngBytes, FlushNothing);
  png_set_check_for_invalid_index(png, 0);  // tests write indices past the palette
  // Has to come before the other setters, since libpng checks the palette against the colour type
  // and bit depth recorded here.
  png_set_IHDR(png, info, fixture->width, fixture->height, fixture->bitDepth, fixture->colourType,
               fixture->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!fixture->palette.empty()) {
    png_color palette[256];
    // A trailing partial entry is dropped: 7 bytes give 2 entries. The copy stops at 256 to stay
    // inside the array, but the full count goes to libpng, which refuses one too large.
    const int n = static_cast<int>(fixture->palette.size() / 3);
    for (int i = 0; i < n && i < 256; ++i) {
      palette[i].red = fixture->palette[3 * i];
      palette[i].green = fixture->palette[3 * i + 1];
      palette[i].blue = fixture->palette[3 * i + 2];
    }
    png_set_PLTE(png, info, palette, n);
  }
  if (!fixture->paletteAlpha.empty()) {
    png_set_tRNS(png, info, fixture->paletteAlpha.data(),
                 static_cast<int>(fixture->paletteAlpha.size()), nullptr);
  } else if (fixture->transparent) {
    png_color_16 t = ToPng(*fixture->transparent);
    png_set_tRNS(png, info, nullptr, 0, &t);
  }
  if (fixture->background) {
    png_color_16 b = ToPng(*fixture->background);
    png_set_bKGD(png, info, &b);
  }
  if (fixture->writeGamma) {
    png_set_gAMA(png, info, 1.0 / 2.2);
    // Pairs of x and y for white, red, green and blue, in that order.
    png_set_cHRM(png, info, 0.3127, 0.329, 0.64, 0.33, 0.3, 0.6, 0.15, 0.06);
  }
  const FixtureMetadata& m = fixture->metadata;
  if (!m.exif.empty())
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(m.exif.size()),
                   const_cast<png_bytep>(m.exif.data()));
  png_text xmp{};
  if (!m.xmp.empty()) {
    // This value also picks the chunk type, iTXt rather than tEXt. The language fields stay null
    // from the zeroed struct, which libpng writes as empty.
    xmp.compression = PNG_ITXT_COMPRESSION_NONE;
    xmp.key = const_cast<png_charp>("XML:com.adobe.xmp");
    xmp.text = const_cast<png_charp>(m.xmp.c_str());
    xmp.itxt_length = m.xmp.size();
    png_set_text(png, info, &xmp, 1);
  }
  if (!m.icc.empty())
    png_set_iCCP(png, info, "fixture", 0, m.icc.data(), static_cast<png_uint_32>(m.icc.size()));
  png_write_info(png, info);
  // Runs the Adam7 passes itself when interlacing is on, so rows holds the full picture either
  // way.
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Declared ahead because Quiet needs its address, while its body needs the complete JpegErrorJump.
[[noreturn]] void JpegJumpBack(j_common_ptr cinfo);
// Replacing the default handler also means that libjpeg's warning count is not raised.
void JpegQuiet(j_common_ptr, int) {}

// The library's errors jump back to jump, its warnings are dropped.
struct JpegErrorJump {
  // Must stay the first member: JpegJumpBack casts the pointer to it back to the whole struct.
  jpeg_error_mgr pub;
  std::jmp_buf jump;

  jpeg_error_mgr* Quiet() {
    // Fills the whole table, so the two overrides have to follow it.
    jpeg_std_error(&pub);
    pub.error_exit = JpegJumpBack;
    pub.emit_message = JpegQuiet;
    return &pub;
  }
};
// libjpeg requires that error_exit does not return. The frame that called setjmp must still be
// active.
[[noreturn]] void JpegJumpBack(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrorJump*>(cinfo->err)->jump, 1);
}

bool WriteJpegInto(const JpegFixture* fixture, unsigned char** buffer, unsigned long* size) {
  jpeg_compress_struct cinfo;
  JpegErrorJump error;
  cinfo.err = error.Quiet();
  // Set before jpeg_create_compress so that an error during creation is caught as well.
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, buffer, size);
  cinfo.image_width = fixture->width;
  cinfo.image_height = fixture->height;
  cinfo.input_components = fixture->components;
  // Counts other than 1 and 4 are declared as RGB, so 2 components make jpeg_start_compress fail.
  cinfo.in_color_space = fixture->components == 1   ? JCS_GRAYSCALE
                         : fixture->components == 4 ? JCS_CMYK
                                                    : JCS_RGB;
  // Reads in_color_space, so that is set first, and resets quality, restart interval, arithmetic
  // coding and sampling, so those are set afterwards.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, fixture->quality, TRUE);
  cinfo.restart_interval = fixture->restartInterval;
  cinfo.arith_code = fixture->arithmetic ? TRUE : FALSE;
  if (fixture->progressive) jpeg_simple_progression(&cinfo);
  if (fixture->components == 4) cinfo.write_Adobe_marker = fixture->adobeMarker ? TRUE : FALSE;
  if (fixture->components == 3) {
    // Only luma changes, chroma keeps its default 1 x 1: 2 x 2 gives 4:2:0, 2 x 1 gives 4:2:2.
    cinfo.comp_info[0].h_samp_factor = fixture->lumaH;
    cinfo.comp_info[0].v_samp_factor = fixture->lumaV;
  }
  jpeg_start_compress(&cinfo, TRUE);
  const FixtureMetadata& m = fixture->metadata;
  if (!m.exif.empty()) {
    // The 6 extra bytes are the "Exif" prefix with its two zeros. libjpeg adds the length field
    // itself and raises an error above 65533 bytes, so the block can have at most 65527.
    jpeg_write_m_header(&cinfo, JPEG_APP0 + 1, static_cast<unsigned>(m.exif.size() + 6));
    for (char c : {'E', 'x', 'i', 'f', '\0', '\0'}) jpeg_write_m_byte(&cinfo, c);
    for (uint8_t b : m.exif) jpeg_write_m_byte(&cinfo, b);
  }
  if (!m.xmp.empty()) {
    static const char kXmp[] = "http://ns.adobe.com/xap/1.0/";
    // sizeof counts the terminating zero, which the loop below writes too, as it separates the
    // identifier from the packet: 28 + 1 = 29 bytes.
    jpeg_write_m_header(&cinfo, JPEG_APP0 + 1, static_cast<unsigned>(m.xmp.size() + sizeof kXmp));
    for (char c : kXmp) jpeg_write_m_byte(&cinfo, c);
    for (char c : m.xmp) jpeg_write_m_byte(&cinfo, c);
  }
  if (!m.icc.empty())
    jpeg_write_icc_profile(&cinfo, m.icc.data(), static_cast<unsigned>(m.icc.size()));
  for (const auto& [code, bytes] : fixture->markers)
    jpeg_write_marker(&cinfo, code, bytes.data(), static_cast<unsigned>(bytes.size()));
  // samples must cover stride * height bytes, since the rows are read from it in place.
  const size_t stride = size_t{fixture->width} * fixture->components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(fixture->samples.data() + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// Opens a decompressor with quiet errors on the file's bytes; prepare sets it
// up before the header is read, read takes what it needs afterwards. False
// when libjpeg stops with an error. The callbacks hold nothing with a
// destructor, so a jump out of them skips nothing.
template <typename Prepare, typename Read>
bool ReadJpegFile(const std::vector<uint8_t>* file, Prepare prepare, Read read) {
  jpeg_decompress_struct cinfo;
  JpegErrorJump error;
  cinfo.err = error.Quiet();
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file->data(), file->size());
  // Runs before the header because markers are kept or discarded while jpeg_read_header parses
  // them.
  prepare(&cinfo);
  jpeg_read_header(&cinfo, TRUE);
  read(&cinfo);
  // Frees the coefficient arrays and saved markers too, so read must have copied what it wants to
  // keep.
  jpeg_destroy_decompress(&cinfo);
  return true;
}

void NothingBeforeTheHeader(j_decompress_ptr) {}

bool ReadJpegRgbInto(const std::vector<uint8_t>* file, std::vector<uint8_t>* out, uint32_t* width,
                     uint32_t* height) {
  return ReadJpegFile(file, NothingBeforeTheHeader, [&](j_decompress_ptr cinfo) {
    // jpeg_read_header sets a default output space, so the choice has to come after it. libjpeg
    // expands grey to RGB but has no conversion from CMYK, which ends as a failure.
    cinfo->out_color_space = JCS_RGB;
    jpeg_start_decompress(cinfo);
    *width = cinfo->output_width;
    *height = cinfo->output_height;
    out->resize(size_t{cinfo->output_width} * cinfo->output_height * 3);
    while (cinfo->output_scanline < cinfo->output_height) {
      JSAMPROW row = out->data() + size_t{cinfo->output_scanline} * cinfo->output_width * 3;
      jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
  });
}

bool ReadCoefficientsInto(const std::vector<uint8_t>* file, JpegCoefficients* out) {
  return ReadJpegFile(file, NothingBeforeTheHeader, [&](j_decompress_ptr cinfo) {
    // Takes the place of jpeg_start_decompress: the entropy-coded data is decoded, with no
    // dequantizing or inverse DCT.
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(cinfo);
    out->width = cinfo->image_width;
    out->height = cinfo->image_height;
    out->maxH = cinfo->max_h_samp_factor;
    out->maxV = cinfo->max_v_samp_factor;
    out->components.resize(static_cast<size_t>(cinfo->num_components));
    for (int c = 0; c < cinfo->num_components; ++c) {
      JpegCoefficients::Component& comp = out->components[static_cast<size_t>(c)];
      const jpeg_component_info& info = cinfo->comp_info[c];
      comp.blocksAcross = info.width_in_blocks;
      comp.blocksDown = info.height_in_blocks;
      comp.h = info.h_samp_factor;
      comp.v = info.v_samp_factor;
      // A component of 3 x 2 blocks gets 3 * 2 * 64 = 384 values.
      comp.values.resize(size_t{comp.blocksAcross} * comp.blocksDown * 64);
      for (JDIMENSION r = 0; r < info.height_in_blocks; ++r) {
        // Asks for one block row at a time, as the array need not be in memory as a whole; FALSE
        // means read only.
        JBLOCKARRAY row = cinfo->mem->access_virt_barray(reinterpret_cast<j_common_ptr>(cinfo),
                                                         arrays[c], r, 1, FALSE);
        // Library rows can be padded to whole MCUs, so only blocksAcross blocks are copied. A
        // JBLOCK is 64 consecutive 16-bit coefficients, which matches values.
        std::memcpy(comp.values.data() + size_t{r} * comp.blocksAcross * 64, row[0],
                    size_t{comp.blocksAcross} * sizeof(JBLOCK));
      }
    }
    jpeg_finish_decompress(cinfo);
  });
}

bool ReadMarkersInto(const std::vector<uint8_t>* file,
                     std::vector<std::pair<int, std::vector<uint8_t>>>* out) {
  const auto saveMarkers = [](j_decompress_ptr cinfo) {
    // libjpeg drops these markers unless told to save them. The limit of 0xFFFF exceeds the
    // longest possible marker, so none is cut short.
    jpeg_save_markers(cinfo, JPEG_COM, 0xFFFF);
    for (int m = 0; m < 16; ++m) jpeg_save_markers(cinfo, JPEG_APP0 + m, 0xFFFF);
  };
  return ReadJpegFile(file, saveMarkers, [&](j_decompress_ptr cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
      out->emplace_back(m->marker, std::vector<uint8_t>(m->data, m->data + m->data_length));
  });
}

}  // namespace

JpegCoefficients ReadJpegCoefficients(const std::vector<uint8_t>& file) {
  JpegCoefficients out;
  // Width and height may already be filled in on failure, so callers should test components.
  if (!ReadCoefficientsInto(&file, &out)) out.components.clear();
  return out;
}

std::vector<std::pair<int, std::vector<uint8_t>>> JpegMarkers(const std::vector<uint8_t>& file) {
  std::vector<std::pair<int, std::vector<uint8_t>>> out;
  // A file without such markers and an unreadable one both give an empty list.
  if (!ReadMarkersInto(&file, &out)) out.clear();
  return out;
}

std::vector<uint8_t> WritePng(const PngFixture& fixture) {
  const int channels = fixture.colourType == 2   ? 3
                       : fixture.colourType == 4 ? 2
                       : fixture.colourType == 6 ? 4
                                                 : 1;
  // Rounds up to whole bytes: 5 one-bit grey pixels take (5 + 7) / 8 = 1 byte, 3 RGB pixels of 16
  // bits take 151 / 8 = 18.
  const size_t stride = (size_t{fixture.width} * channels * fixture.bitDepth + 7) / 8;
  std::vector<uint8_t> rows = fixture.rows;
  // Short input is filled with zeros and excess is cut, so each row pointer covers a full stride.
  // rows must not be resized once the pointers are taken.
  rows.resize(stride * fixture.height);
  std::vector<png_bytep> pointers(fixture.height);
  for (uint32_t y = 0; y < fixture.height; ++y) pointers[y] = rows.data() + y * stride;
  std::vector<uint8_t> out;
  if (!WritePngInto(&fixture, pointers.data(), &out)) out.clear();
  return out;
}

std::vector<uint8_t> WriteJpeg(const JpegFixture& fixture) {
  // Null makes jpeg_mem_dest allocate the buffer with malloc, hence std::free below.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> out;
  if (WriteJpegInto(&fixture, &buffer, &size)) out.assign(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// width and height are written only once decompression has started; an earlier failure leaves the
// caller's values.
std::vector<uint8_t> ReferenceJpegRgb(const std::vector<uint8_t>& file, uint32_t* width,
                                      uint32_t* height) {
  std::vector<uint8_t> out;
  if (!ReadJpegRgbInto(&file, &out, width, height)) out.clear();
  return out;
}

}  // namespace vantrel::testing
