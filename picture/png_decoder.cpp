// PNG through libpng, read from memory. libpng reports errors by longjmp;
// the functions that call setjmp hold only plain data (the job below and
// pointers into buffers the caller owns), so nothing with a destructor is
// skipped when the library jumps back.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "picture/decode.h"
#include "picture/pixel_memory.h"

namespace vantrel::picture {
namespace {

// The widest or tallest picture libpng may announce; the pixel count limit
// (FrameSizeAllowed) does the real work right after the header.
constexpr png_uint_32 kMaxPngSide = png_uint_32{1} << 20;

struct PngJob {
  const uint8_t* data;
  size_t size;
  size_t pos;
  png_structp png;
  png_infop info;
  png_uint_32 width;
  png_uint_32 height;
  int passes;
  int channels;  // of the decoded rows: 3 (RGB) or 4 (RGBA, or the words themselves)
  const DecodeLimits* limits;
  DecodeFailure failure;       // the reason when a step gives false
  bool flattenOntoBackground;  // composite onto the bKGD colour when there is one
};

// libpng's errors are damage, but for its refusal of a side over our limit,
// which it announces in a warning just before the error.
void PngErrorSilently(png_structp png, png_const_charp) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  if (job->failure != DecodeFailure::kTooLarge) job->failure = DecodeFailure::kDamaged;
  png_longjmp(png, 1);
}

void PngWarningSilently(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  if (std::strstr(message, "user limit")) job->failure = DecodeFailure::kTooLarge;
}

// libpng's memory comes from operator new like the decoders' own, so a
// replaced allocator (the tests' recorder among them) sees all of a decode.
// No memory is a picture too large.
png_voidp PngAllocate(png_structp png, png_alloc_size_t bytes) {
  void* p = ::operator new(bytes, std::nothrow);
  if (!p && png) static_cast<PngJob*>(png_get_mem_ptr(png))->failure = DecodeFailure::kTooLarge;
  return p;
}
void PngFree(png_structp, png_voidp p) { ::operator delete(p); }

// Copies the next bytes of the file; a read past its end is a library error.
void ReadFromMemory(png_structp png, png_bytep out, size_t count) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (job->size - job->pos < count) png_error(png, "read Error");
  std::memcpy(out, job->data + job->pos, count);
  job->pos += count;
}

// Creates the library structures, reads the header chunks and sets up the
// transformations so that every row comes out as 8-bit RGB or RGBA (or, for
// interlaced images, as the words B, G, R, TT themselves).
// Returns false on any library error.
bool ReadPngHeader(PngJob* job) {
  job->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, job, PngErrorSilently,
                                      PngWarningSilently, job, PngAllocate, PngFree);
  job->failure = DecodeFailure::kTooLarge;  // no memory for the library's structures
  if (!job->png) return false;
  job->info = png_create_info_struct(job->png);
  if (!job->info) return false;
  job->failure = DecodeFailure::kDamaged;
  if (setjmp(png_jmpbuf(job->png))) return false;

  png_set_user_limits(job->png, kMaxPngSide, kMaxPngSide);
  // Text, colour profiles, suggested palettes and the like do not change the
  // pixels; libpng skips them unread instead of allocating what their
  // lengths claim (a 200-byte file may claim a text of 2 GB).
  static const png_byte kSkipped[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0pCAL\0sCAL\0hIST";
  png_set_keep_unknown_chunks(job->png, PNG_HANDLE_CHUNK_NEVER, kSkipped,
                              static_cast<int>(sizeof kSkipped / 5));
  png_set_read_fn(job->png, job, ReadFromMemory);
  png_read_info(job->png, job->info);

  job->width = png_get_image_width(job->png, job->info);
  job->height = png_get_image_height(job->png, job->info);
  job->failure = FrameSizeFailure(job->width, job->height, *job->limits);
  if (job->failure != DecodeFailure::kNone) return false;

  const int colourType = png_get_color_type(job->png, job->info);
  png_color_16p background = nullptr;
  if (job->flattenOntoBackground && png_get_bKGD(job->png, job->info, &background) && background) {
    // Composite onto the file's background colour, given in the file's own
    // format (palette index, grey level); no gamma correction is asked for.
    png_set_background_fixed(job->png, background, PNG_BACKGROUND_GAMMA_FILE, 1, PNG_FP_1);
  }
  // Palette to RGB, grey below 8 bits to 8 bits, tRNS to an alpha channel.
  png_set_expand(job->png);
  png_set_strip_16(job->png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(job->png);
  }
  const bool interlaced = png_get_interlace_type(job->png, job->info) != PNG_INTERLACE_NONE;
  if (interlaced) {
    // The passes are combined in the final rows, so libpng itself writes
    // the words: B, G, R, then 0 for rows without alpha (the filler is not
    // alpha and is not inverted) or the inverted alpha.
    png_set_bgr(job->png);
    png_set_filler(job->png, 0x00, PNG_FILLER_AFTER);
    png_set_invert_alpha(job->png);
  }
  job->passes = png_set_interlace_handling(job->png);
  png_read_update_info(job->png, job->info);

  job->channels = png_get_channels(job->png, job->info);
  job->failure = DecodeFailure::kUnsupported;  // a layout the transformations do not give
  if (png_get_bit_depth(job->png, job->info) != 8) return false;
  if (interlaced ? job->channels != 4 : job->channels != 3 && job->channels != 4) return false;
  return png_get_rowbytes(job->png, job->info) == size_t{job->width} * job->channels;
}

// R, G, B or R, G, B, A samples to words B, G, R, TT in one pass.
void ConvertRow(const uint8_t* s, int channels, uint32_t* out, size_t width) {
  if (channels == 3) {
    for (size_t x = 0; x < width; ++x, s += 3) {
      out[x] = (uint32_t{s[0]} << 16) | (uint32_t{s[1]} << 8) | s[2];
    }
  } else {
    for (size_t x = 0; x < width; ++x, s += 4) {
      out[x] = (uint32_t{uint8_t(255 - s[3])} << 24) | (uint32_t{s[0]} << 16) |
               (uint32_t{s[1]} << 8) | s[2];
    }
  }
}

// Reads every row into the caller's pixel words: an interlaced image all
// passes straight into the words, any other row by row through scratch (one
// row of samples) and one conversion pass while the row is in the cache.
bool ReadPngRows(PngJob* job, uint32_t* pixels, uint8_t* scratch) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  const size_t width = job->width;
  if (job->passes > 1) {
    for (int pass = 0; pass < job->passes; ++pass) {
      for (png_uint_32 y = 0; y < job->height; ++y) {
        png_read_row(job->png, reinterpret_cast<png_bytep>(pixels + y * width), nullptr);
      }
    }
    return true;
  }
  for (png_uint_32 y = 0; y < job->height; ++y) {
    png_read_row(job->png, scratch, nullptr);
    ConvertRow(scratch, job->channels, pixels + y * width, width);
  }
  return true;
}

// The chunks after the rows; an error here no longer matters.
void ReadPngEnd(PngJob* job) {
  if (setjmp(png_jmpbuf(job->png))) return;
  png_read_end(job->png, nullptr);
}

}  // namespace

std::optional<CanvasImage> DecodePng(const uint8_t* data, size_t size, uint32_t transparentColour,
                                     bool autoGetTransColour, DecodeFailure* failure,
                                     const DecodeLimits& limits, OwnTransparency own) {
  PngJob job{};
  job.data = data;
  job.size = data ? size : 0;
  job.limits = &limits;
  job.failure = DecodeFailure::kNone;
  job.flattenOntoBackground = own == OwnTransparency::kFlattenOntoBackground;
  std::optional<CanvasImage> result;
  if (ReadPngHeader(&job)) {
    try {
      ImageFrame frame;
      frame.pixels = PixelBuffer(size_t{job.width} * job.height);
      AdviseLargePixelBlock(frame.pixels.data(), frame.pixels.size() * sizeof(uint32_t));
      std::vector<uint8_t> scratch(job.passes > 1 ? 0 : size_t{job.width} * job.channels);
      if (ReadPngRows(&job, frame.pixels.data(), scratch.data())) {
        ReadPngEnd(&job);
        CanvasImage image;
        image.width = static_cast<int32_t>(job.width);
        image.height = static_cast<int32_t>(job.height);
        image.frames.push_back(std::move(frame));
        SetTransparentColours(image, transparentColour, autoGetTransColour, own);
        result = std::move(image);
      }
    } catch (const std::bad_alloc&) {
      result.reset();
      job.failure = DecodeFailure::kTooLarge;
    }
  }
  if (job.png) png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
  if (failure) *failure = result ? DecodeFailure::kNone : job.failure;
  return result;
}

}  // namespace vantrel::picture
