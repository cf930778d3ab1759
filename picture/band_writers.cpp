#include "picture/band_writers.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "picture/bmp_writer.h"

#include <jpeglib.h>
#include <png.h>

namespace vantrel::picture {
namespace {

int32_t RowsPerBand(int32_t width) {
  return static_cast<int32_t>(std::max<int64_t>(1, kBandWords / std::max(width, 1)));
}

constexpr const char* kNotComposed = "the picture could not be composed";
constexpr const char* kEmpty = "the picture is empty";

// Hands the picture to write band by band, top band first, as pointers to
// the rows' B, G, R, 0 words; stops at the first band write refuses. False
// when a band could not be composed (then *composed is false) or write
// refused.
template <typename WriteRows>
bool WriteBandsTopDown(RowSource& picture, bool* composed, WriteRows write) {
  const int32_t w = picture.width(), h = picture.height();
  const int32_t band = RowsPerBand(w);
  std::vector<unsigned char*> rowPointers;
  *composed = true;
  for (int32_t top = 0; top < h; top += band) {
    const int32_t bottom = std::min(h, top + band);
    const uint32_t* rows = picture.Rows(top, bottom);
    if (!rows) {
      *composed = false;
      return false;
    }
    const int32_t count = bottom - top;
    rowPointers.resize(static_cast<size_t>(count));
    for (int32_t r = 0; r < count; ++r)
      rowPointers[r] = reinterpret_cast<unsigned char*>(
          const_cast<uint32_t*>(rows + static_cast<size_t>(r) * w));
    if (!write(rowPointers.data(), count)) return false;
  }
  return true;
}

// Writes the rows of a band, last row first, at offset with gathered
// positioned writes, straight from the composed buffer.
bool WriteRowsBottomUpAt(int fd, off_t offset, const uint32_t* words, int32_t width, int32_t rows) {
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  constexpr int kMaxIov = 512;
  iovec iov[kMaxIov];
  int32_t next = rows - 1;
  while (next >= 0) {
    int count = 0;
    for (; count < kMaxIov && next >= 0; ++count, --next) {
      iov[count].iov_base = const_cast<uint32_t*>(words + static_cast<size_t>(next) * width);
      iov[count].iov_len = rowBytes;
    }
    int first = 0;
    while (first < count) {
      const ssize_t n = pwritev(fd, iov + first, count - first, offset);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (n == 0) {
        errno = EIO;
        return false;
      }
      offset += n;
      size_t done = static_cast<size_t>(n);
      while (first < count && done >= iov[first].iov_len) done -= iov[first++].iov_len;
      if (first < count) {
        iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + done;
        iov[first].iov_len -= done;
      }
    }
  }
  return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteBmpBands(RowSource& picture, int fd, std::string* error) {
  const int32_t w = picture.width(), h = picture.height();
  if (w <= 0 || h <= 0) {
    *error = kEmpty;
    return false;
  }
  uint8_t header[kBmp32HeaderBytes];
  WriteBmp32Header(header, w, h);
  if (!WriteAll(fd, header, sizeof header)) {
    *error = std::strerror(errno);
    return false;
  }
  // Bands are asked top band first, the order in which a picture decoded
  // as it streams can give them, and each goes to its place in the file,
  // where rows are stored bottom row first.
  const int32_t band = RowsPerBand(w);
  const uint64_t rowBytes = uint64_t{4} * static_cast<uint32_t>(w);
  for (int32_t top = 0; top < h; top += band) {
    const int32_t bottom = std::min(h, top + band);
    const uint32_t* rows = picture.Rows(top, bottom);
    if (!rows) {
      *error = kNotComposed;
      return false;
    }
    const off_t offset =
        static_cast<off_t>(kBmp32HeaderBytes + rowBytes * static_cast<uint32_t>(h - bottom));
    if (!WriteRowsBottomUpAt(fd, offset, rows, w, bottom - top)) {
      *error = std::strerror(errno);
      return false;
    }
  }
  return true;
}

namespace {

// libpng and libjpeg report errors by longjmp into the functions below,
// which hold nothing with a destructor.
struct PngState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[200] = "";
};

void PngError(png_structp png, png_const_charp message) {
  auto* s = static_cast<PngState*>(png_get_error_ptr(png));
  std::snprintf(s->message, sizeof s->message, "%s", message);
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

constexpr char kPngXmpKeyword[] = "XML:com.adobe.xmp";
constexpr char kPngProfileName[] = "ICC profile";

// The chunks before the picture data: eXIf, iTXt with the XMP packet and
// iCCP. libpng checks the profile; one it refuses (benign errors come as
// warnings) is left out.
void PngSetMetadata(PngState* s, const OutputMetadata& m, png_text* xmpText) {
  png_set_benign_errors(s->png, 1);
  if (!m.exif.empty() && m.exif.size() <= PNG_UINT_31_MAX)
    png_set_eXIf_1(s->png, s->info, static_cast<png_uint_32>(m.exif.size()),
                   const_cast<png_bytep>(m.exif.data()));
  if (!m.xmp.empty()) {
    xmpText->compression = PNG_ITXT_COMPRESSION_NONE;
    xmpText->key = const_cast<png_charp>(kPngXmpKeyword);
    xmpText->text = const_cast<png_charp>(m.xmp.data());
    xmpText->text_length = 0;
    xmpText->itxt_length = m.xmp.size();
    xmpText->lang = nullptr;
    xmpText->lang_key = nullptr;
    png_set_text(s->png, s->info, xmpText, 1);
  }
  if (!m.icc.empty() && m.icc.size() <= PNG_UINT_31_MAX)
    png_set_iCCP(s->png, s->info, kPngProfileName, PNG_COMPRESSION_TYPE_BASE, m.icc.data(),
                 static_cast<png_uint_32>(m.icc.size()));
}

bool PngBegin(PngState* s, std::FILE* file, int32_t w, int32_t h, const OutputMetadata* metadata,
              png_text* xmpText) {
  s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, s, PngError, PngWarning);
  if (!s->png) return false;
  s->info = png_create_info_struct(s->png);
  if (!s->info) return false;
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_init_io(s->png, file);
  png_set_compression_level(s->png, 3);
  png_set_IHDR(s->png, s->info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (metadata) PngSetMetadata(s, *metadata, xmpText);
  png_write_info(s->png, s->info);
  // Rows arrive as B, G, R, 0 words: swap to RGB and drop the fourth byte.
  png_set_bgr(s->png);
  png_set_filler(s->png, 0, PNG_FILLER_AFTER);
  return true;
}

bool PngRows(PngState* s, png_bytepp rows, png_uint_32 count) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_write_rows(s->png, rows, count);
  return true;
}

bool PngEnd(PngState* s) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_write_end(s->png, nullptr);
  return true;
}

}  // namespace

bool WritePngBands(RowSource& picture, std::FILE* file, std::string* error,
                   const WriteOptions& options) {
  if (picture.width() <= 0 || picture.height() <= 0) {
    *error = kEmpty;
    return false;
  }
  PngState state;
  png_text xmpText{};
  bool composed = true;
  bool ok = PngBegin(&state, file, picture.width(), picture.height(), options.metadata, &xmpText) &&
            WriteBandsTopDown(picture, &composed,
                              [&](png_bytepp rows, int32_t count) {
                                return PngRows(&state, rows, static_cast<png_uint_32>(count));
                              }) &&
            PngEnd(&state);
  if (!composed)
    *error = kNotComposed;
  else if (!ok)
    *error = state.message[0] ? state.message : "PNG writing failed";
  png_destroy_write_struct(state.png ? &state.png : nullptr, state.info ? &state.info : nullptr);
  return ok;
}

namespace {

struct JpegState {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  std::jmp_buf jump;
  bool created = false;
  char message[JMSG_LENGTH_MAX] = "";
};

void JpegErrorExit(j_common_ptr cinfo) {
  auto* s =
      reinterpret_cast<JpegState*>(reinterpret_cast<char*>(cinfo) - offsetof(JpegState, cinfo));
  (*cinfo->err->format_message)(cinfo, s->message);
  std::longjmp(s->jump, 1);
}
void JpegOutputMessage(j_common_ptr) {}

bool JpegBegin(JpegState* s, std::FILE* file, int32_t w, int32_t h, const WriteOptions* options) {
  s->cinfo.err = jpeg_std_error(&s->err);
  s->err.error_exit = JpegErrorExit;
  s->err.output_message = JpegOutputMessage;
  if (setjmp(s->jump)) return false;
  jpeg_create_compress(&s->cinfo);
  s->created = true;
  jpeg_stdio_dest(&s->cinfo, file);
  s->cinfo.image_width = static_cast<JDIMENSION>(w);
  s->cinfo.image_height = static_cast<JDIMENSION>(h);
  // The rendered words B, G, R, 0 go in as they are.
  s->cinfo.input_components = 4;
  s->cinfo.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&s->cinfo);
  jpeg_set_quality(&s->cinfo, options->quality, TRUE);
  // Luma at the asked factors, both chroma components at 1 x 1.
  s->cinfo.comp_info[0].h_samp_factor = options->subsampling.horizontal;
  s->cinfo.comp_info[0].v_samp_factor = options->subsampling.vertical;
  for (int c = 1; c < 3; ++c)
    s->cinfo.comp_info[c].h_samp_factor = s->cinfo.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&s->cinfo, TRUE);
  if (options->metadata) WriteJpegMetadataMarkers(&s->cinfo, *options->metadata);
  return true;
}

bool JpegRows(JpegState* s, JSAMPARRAY rows, JDIMENSION count) {
  if (setjmp(s->jump)) return false;
  // The stdio destination never suspends, so every row is taken at once.
  return jpeg_write_scanlines(&s->cinfo, rows, count) == count;
}

bool JpegEnd(JpegState* s) {
  if (setjmp(s->jump)) return false;
  jpeg_finish_compress(&s->cinfo);
  return true;
}

}  // namespace

bool WriteJpegBands(RowSource& picture, std::FILE* file, std::string* error,
                    const WriteOptions& options) {
  if (picture.width() <= 0 || picture.height() <= 0) {
    *error = kEmpty;
    return false;
  }
  auto state = std::make_unique<JpegState>();
  bool composed = true;
  bool ok = JpegBegin(state.get(), file, picture.width(), picture.height(), &options) &&
            WriteBandsTopDown(picture, &composed,
                              [&](JSAMPARRAY rows, int32_t count) {
                                return JpegRows(state.get(), rows, static_cast<JDIMENSION>(count));
                              }) &&
            JpegEnd(state.get());
  if (!composed)
    *error = kNotComposed;
  else if (!ok)
    *error = state->message[0] ? state->message : "JPEG writing failed";
  if (state->created) jpeg_destroy_compress(&state->cinfo);
  return ok;
}

}  // namespace vantrel::picture
