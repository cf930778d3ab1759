// Reading a picture's metadata through libjpeg-turbo (saved APP1 and APP2
// markers, jpeg_read_icc_profile, the quantization tables and sampling
// factors of the header) and libpng (iCCP, eXIf, iTXt before the picture
// data). The libraries' errors come back by longjmp into functions that hold
// only plain data; what was read before an error is kept.
#include "picture/picture_metadata.h"

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "picture/still_decoders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::picture {
namespace {

// ---- quality estimate ------------------------------------------------------

// What ImageMagick compares a file's tables with: for each quality from 1 to
// 100, the sum of libjpeg's standard tables at that quality (forced to
// baseline, as every encoder writes them) and four of their entries.
struct ReferenceTables {
  std::array<uint64_t, 100> sumBoth{}, sumLuma{};
  std::array<uint32_t, 100> keyBoth{}, keyLuma{};
};

struct QuietJpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void JumpOnError(j_common_ptr cinfo) {
  std::longjmp(static_cast<QuietJpegError*>(cinfo->client_data)->jump, 1);
}
void NoMessage(j_common_ptr) {}
void NoEmit(j_common_ptr, int) {}

void UseQuietErrors(j_common_ptr cinfo, QuietJpegError* error) {
  cinfo->err = jpeg_std_error(&error->manager);
  error->manager.error_exit = JumpOnError;
  error->manager.output_message = NoMessage;
  error->manager.emit_message = NoEmit;
  cinfo->client_data = error;
}

uint32_t KeyEntries(const uint16_t* luma, const uint16_t* chroma) {
  return uint32_t{luma[2]} + luma[53] + (chroma ? uint32_t{chroma[0]} + chroma[63] : 0);
}

struct CompressJob {
  jpeg_compress_struct cinfo;
  QuietJpegError error;
  bool created;
};

bool MakeReferenceTables(CompressJob* job, ReferenceTables* out) {
  if (setjmp(job->error.jump)) return false;
  UseQuietErrors(reinterpret_cast<j_common_ptr>(&job->cinfo), &job->error);
  jpeg_create_compress(&job->cinfo);
  job->created = true;
  job->cinfo.in_color_space = JCS_RGB;
  job->cinfo.input_components = 3;
  jpeg_set_defaults(&job->cinfo);
  for (int q = 1; q <= 100; ++q) {
    jpeg_set_quality(&job->cinfo, q, TRUE);
    const UINT16* luma = job->cinfo.quant_tbl_ptrs[0]->quantval;
    const UINT16* chroma = job->cinfo.quant_tbl_ptrs[1]->quantval;
    uint64_t sumLuma = 0, sumChroma = 0;
    for (int i = 0; i < DCTSIZE2; ++i) {
      sumLuma += luma[i];
      sumChroma += chroma[i];
    }
    out->sumLuma[q - 1] = sumLuma;
    out->sumBoth[q - 1] = sumLuma + sumChroma;
    out->keyLuma[q - 1] = KeyEntries(luma, nullptr);
    out->keyBoth[q - 1] = KeyEntries(luma, chroma);
  }
  return true;
}

const ReferenceTables* References() {
  static const std::unique_ptr<ReferenceTables> tables = [] {
    auto t = std::make_unique<ReferenceTables>();
    CompressJob job{};
    const bool ok = MakeReferenceTables(&job, t.get());
    if (job.created) jpeg_destroy_compress(&job.cinfo);
    return ok ? std::move(t) : nullptr;
  }();
  return tables.get();
}

// ---- JPEG ------------------------------------------------------------------

constexpr char kExifHeader[] = "Exif\0";                       // 6 bytes with the final NUL
constexpr char kXmpHeader[] = "http://ns.adobe.com/xap/1.0/";  // 29 with the NUL
constexpr char kExtendedXmpHeader[] = "http://ns.adobe.com/xmp/extension/";

bool StartsWith(const jpeg_marker_struct* m, const char* header, size_t length) {
  return m->data_length >= length && std::memcmp(m->data, header, length) == 0;
}

struct DecompressJob {
  jpeg_decompress_struct cinfo;
  QuietJpegError error;
  bool created;
  bool headerRead;
};

// Reads the header, saving APP1 and APP2 markers whole. False on a library
// error; the markers saved until then stay readable.
bool ReadJpegHeader(DecompressJob* job, const uint8_t* data, size_t size) {
  if (setjmp(job->error.jump)) return false;
  UseQuietErrors(reinterpret_cast<j_common_ptr>(&job->cinfo), &job->error);
  jpeg_create_decompress(&job->cinfo);
  job->created = true;
  jpeg_mem_src(&job->cinfo, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&job->cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_save_markers(&job->cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&job->cinfo, TRUE);
  job->headerRead = true;
  return true;
}

// The joined ICC chunks, in a block from malloc, or null.
bool ReadIcc(DecompressJob* job, JOCTET** icc, unsigned int* length) {
  if (setjmp(job->error.jump)) return false;
  return jpeg_read_icc_profile(&job->cinfo, icc, length);
}

void CollectJpeg(DecompressJob* job, PictureMetadata* meta) {
  for (const jpeg_marker_struct* m = job->cinfo.marker_list; m; m = m->next) {
    if (m->marker != JPEG_APP0 + 1) continue;
    if (meta->exif.empty() && StartsWith(m, kExifHeader, 6) && m->data_length > 6) {
      meta->exif.assign(m->data + 6, m->data + m->data_length);
    } else if (meta->xmp.empty() && StartsWith(m, kXmpHeader, sizeof kXmpHeader)) {
      meta->xmp.assign(reinterpret_cast<const char*>(m->data) + sizeof kXmpHeader,
                       m->data_length - sizeof kXmpHeader);
    } else if (StartsWith(m, kExtendedXmpHeader, sizeof kExtendedXmpHeader)) {
      meta->extendedXmp.emplace_back(m->data, m->data + m->data_length);
    }
  }
  if (!job->headerRead) return;
  meta->headersRead = true;
  JOCTET* icc = nullptr;
  unsigned int length = 0;
  if (ReadIcc(job, &icc, &length) && icc && length > 0) meta->icc.assign(icc, icc + length);
  std::free(icc);

  const jpeg_decompress_struct& c = job->cinfo;
  const JQUANT_TBL* luma = c.quant_tbl_ptrs[0];
  const JQUANT_TBL* chroma = c.quant_tbl_ptrs[1];
  if (luma) {
    uint64_t sum = 0;
    for (const JQUANT_TBL* t : c.quant_tbl_ptrs)
      if (t)
        for (int i = 0; i < DCTSIZE2; ++i) sum += t->quantval[i];
    meta->jpegQuality =
        EstimateJpegQuality(luma->quantval, chroma ? chroma->quantval : nullptr, sum);
  }
  if (c.num_components == 3 && c.jpeg_color_space == JCS_YCbCr) {
    const jpeg_component_info* ci = c.comp_info;
    const int h = ci[1].h_samp_factor, v = ci[1].v_samp_factor;
    if (h > 0 && v > 0 && ci[2].h_samp_factor == h && ci[2].v_samp_factor == v &&
        ci[0].h_samp_factor % h == 0 && ci[0].v_samp_factor % v == 0) {
      meta->jpegSubsampling = ChromaSubsampling{static_cast<uint8_t>(ci[0].h_samp_factor / h),
                                                static_cast<uint8_t>(ci[0].v_samp_factor / v)};
    }
  }
}

void ReadJpegMetadata(const uint8_t* data, size_t size, PictureMetadata* meta) {
  auto job = std::unique_ptr<DecompressJob>(new (std::nothrow) DecompressJob{});
  if (!job) return;
  ReadJpegHeader(job.get(), data, size);
  if (job->created) {
    try {
      CollectJpeg(job.get(), meta);
    } catch (const std::bad_alloc&) {
      *meta = PictureMetadata{};
    }
    jpeg_destroy_decompress(&job->cinfo);
  }
}

// ---- PNG -------------------------------------------------------------------

constexpr char kPngXmpKeyword[] = "XML:com.adobe.xmp";

// Most memory libpng may take in one block (a chunk, its decompressed text
// or profile): as much as the file, within 1 MB and 64 MB. libpng allocates
// an ancillary chunk's declared length before reading it, whatever its
// chunk size limit says, so a few bytes could otherwise ask for 2 GB; a
// refused block makes libpng skip the chunk.
size_t PngBlockLimit(size_t fileSize) {
  return std::clamp(fileSize, size_t{1} << 20, size_t{64} << 20);
}

struct PngJob {
  const uint8_t* data;
  size_t size;
  size_t pos;
  png_structp png;
  png_infop info;
  size_t blockLimit;
};

png_voidp PngAllocate(png_structp png, png_alloc_size_t size) {
  const auto* job = static_cast<const PngJob*>(png_get_mem_ptr(png));
  return size <= job->blockLimit ? std::malloc(size) : nullptr;
}
void PngFree(png_structp, png_voidp block) { std::free(block); }

void PngErrorQuietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarnQuietly(png_structp, png_const_charp) {}

void PngReadMemory(png_structp png, png_bytep out, size_t count) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (job->size - job->pos < count) png_error(png, "cut short");
  std::memcpy(out, job->data + job->pos, count);
  job->pos += count;
}

// Reads the chunks before the picture data. False on a library error.
bool ReadPngInfo(PngJob* job) {
  job->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, job, PngErrorQuietly, PngWarnQuietly,
                                      job, PngAllocate, PngFree);
  if (!job->png) return false;
  job->info = png_create_info_struct(job->png);
  if (!job->info) return false;
  if (setjmp(png_jmpbuf(job->png))) return false;
  png_set_read_fn(job->png, job, PngReadMemory);
  png_read_info(job->png, job->info);
  return true;
}

void CollectPng(PngJob* job, PictureMetadata* meta) {
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileLength = 0;
  if (png_get_iCCP(job->png, job->info, &name, &compression, &profile, &profileLength) && profile &&
      profileLength > 0) {
    meta->icc.assign(profile, profile + profileLength);
  }
  png_uint_32 exifLength = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(job->png, job->info, &exifLength, &exif) && exif && exifLength > 0)
    meta->exif.assign(exif, exif + exifLength);
  png_textp texts = nullptr;
  int count = 0;
  png_get_text(job->png, job->info, &texts, &count);
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(texts[i].key, kPngXmpKeyword) != 0 || !texts[i].text) continue;
    const size_t length = texts[i].compression >= PNG_ITXT_COMPRESSION_NONE ? texts[i].itxt_length
                                                                            : texts[i].text_length;
    meta->xmp.assign(texts[i].text, length);
    break;
  }
}

void ReadPngMetadata(const uint8_t* data, size_t size, PictureMetadata* meta) {
  PngJob job{data, size, 0, nullptr, nullptr, PngBlockLimit(size)};
  if (ReadPngInfo(&job)) {
    meta->headersRead = true;
    try {
      CollectPng(&job, meta);
    } catch (const std::bad_alloc&) {
      *meta = PictureMetadata{};
    }
  }
  if (job.png) png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
}

}  // namespace

std::optional<int32_t> EstimateJpegQuality(const uint16_t* luma, const uint16_t* chroma,
                                           uint64_t sumOfAllTables) {
  const ReferenceTables* ref = References();
  if (!ref || !luma) return std::nullopt;
  const uint32_t key = KeyEntries(luma, chroma);
  const auto& sums = chroma ? ref->sumBoth : ref->sumLuma;
  const auto& keys = chroma ? ref->keyBoth : ref->keyLuma;
  // The lowest quality whose tables are not coarser than the file's, in both
  // measures; below quality 51 only when they match it exactly.
  for (int i = 0; i < 100; ++i) {
    if (key < keys[i] && sumOfAllTables < sums[i]) continue;
    if ((key <= keys[i] && sumOfAllTables <= sums[i]) || i >= 50) return i + 1;
    return std::nullopt;
  }
  return std::nullopt;
}

namespace {

// The most read for a file's headers: a header of 64 MB (a thousand
// full-size markers) is not one anybody writes.
constexpr size_t kMostHeadBytes = size_t{64} << 20;

}  // namespace

PictureMetadata ReadPictureFileMetadata(int fd) {
  std::vector<uint8_t> head;
  for (size_t want = kPictureHeadBytes;; want *= 2) {
    head.resize(want);
    size_t have = 0;
    while (have < want) {
      const ssize_t n = pread(fd, head.data() + have, want - have, static_cast<off_t>(have));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      have += static_cast<size_t>(n);
    }
    head.resize(have);
    PictureMetadata metadata = ReadPictureMetadata(head.data(), head.size());
    if (metadata.headersRead || have < want || want >= kMostHeadBytes) return metadata;
    // Only a JPEG or PNG whose headers go on past what was read is read further.
    const bool jpeg = have >= 2 && head[0] == 0xFF && head[1] == 0xD8;
    if (!jpeg && !detail::HasPngSignature(head.data(), have)) return metadata;
  }
}

PictureMetadata ReadPictureFileMetadata(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return PictureMetadata{};
  struct stat st;
  PictureMetadata metadata;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) metadata = ReadPictureFileMetadata(fd);
  close(fd);
  return metadata;
}

PictureMetadata ReadPictureMetadata(const uint8_t* data, size_t size) {
  PictureMetadata meta;
  if (!data || size < 8) return meta;
  if (data[0] == 0xFF && data[1] == 0xD8)
    ReadJpegMetadata(data, size, &meta);
  else if (detail::HasPngSignature(data, size))
    ReadPngMetadata(data, size, &meta);
  return meta;
}

}  // namespace vantrel::picture
