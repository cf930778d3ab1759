/*
 * Builds small BMP, PNG and JPEG files in memory from a function that gives the colour at each
 * coordinate, and decodes written files back to RGB so that tests can compare pixels. BMP bytes
 * are laid out by hand, while PNG and JPEG go through libpng, libjpeg or the shared fixture
 * writers. The readers return a Picture with its top row first, whatever the row order in the
 * file, and an empty one for input they reject. No state is kept between calls.
 */
#include "tests/cli/test_pictures.h"
#include "tests/support/picture_writers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <jpeglib.h>
#include <png.h>

namespace vantrel::cli::test {
namespace {

// Stores the low byte first, as BMP requires, whatever the machine's own byte order. The caller
// must have sized the vector to hold both bytes.
void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  Put16(v, at, x & 0xFFFF);
  Put16(v, at + 2, x >> 16);
}
// The top byte is widened before the shift, since a value of 128 or more shifted by 24 would not
// fit a signed int. The caller checks the length.
uint32_t Get32(const std::vector<uint8_t>& v, size_t at) {
  return v[at] | (v[at + 1] << 8) | (v[at + 2] << 16) | (uint32_t(v[at + 3]) << 24);
}

// The libjpeg manager must stay the first member: JpegFail casts the library's pointer to it back
// to the whole struct.
struct JpegErr {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
// libjpeg requires that error_exit does not return, and its default ends the process. This one
// jumps back to the setjmp in ReadJpeg instead.
void JpegFail(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegErr*>(c->err)->jump, 1); }

}  // namespace

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> MakeBmp24(int32_t w, int32_t h, const RgbFn& fn) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 97 needs 291 bytes and gets (291 + 3)
  // & ~3 = 292.
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
  // The 54 bytes are the 14-byte file header and the 40-byte info header. Zero filling also sets
  // the row padding and the header fields not written below, among them compression, where 0 means
  // none.
  std::vector<uint8_t> v(54 + stride * h, 0);
  v[0] = 'B';
  v[1] = 'M';
  Put32(v, 2, static_cast<uint32_t>(v.size()));
  Put32(v, 10, 54);
  Put32(v, 14, 40);
  Put32(v, 18, static_cast<uint32_t>(w));
  Put32(v, 22, static_cast<uint32_t>(h));
  Put16(v, 26, 1);
  Put16(v, 28, 24);
  Put32(v, 34, static_cast<uint32_t>(stride * h));
  for (int32_t y = 0; y < h; ++y) {
    // A positive height in the header means bottom row first, so picture row 0 goes into the last
    // stride.
    uint8_t* row = v.data() + 54 + stride * (h - 1 - y);
    for (int32_t x = 0; x < w; ++x) {
      const Rgb c = fn(x, y);
      row[3 * x] = c.b;
      row[3 * x + 1] = c.g;
      row[3 * x + 2] = c.r;
    }
  }
  return v;
}

std::vector<uint8_t> MakePngRgba(int32_t w, int32_t h, const RgbaFn& fn) {
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const Rgba c = fn(x, y);
      uint8_t* p = rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With a null buffer libpng only computes the size needed. The second call encodes and sets size
  // to the bytes written, to which the vector is then cut.
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

Rgba BlackLogoPixel(int32_t x, int32_t y) {
  // The integer division numbers the 10-pixel steps and the even ones are black: x from 5 to 14,
  // 25 to 34, 45 to 54 and 65 to 74.
  if (y >= 8 && y < 32 && x >= 5 && x < 85 && ((x - 5) / 10) % 2 == 0) return Rgba{0, 0, 0, 255};
  if (y >= 32 && y < 34 && x >= 5 && x < 85) return Rgba{0, 0, 0, 128};
  return Rgba{255, 255, 255, 0};
}

std::vector<uint8_t> MakeBlackLogoPng(bool whiteBkgd) {
  vantrel::testing::PngFixture s;
  s.width = kLogoWidth;
  s.height = kLogoHeight;
  s.colourType = 6;
  for (int32_t y = 0; y < kLogoHeight; ++y)
    for (int32_t x = 0; x < kLogoWidth; ++x) {
      const Rgba c = BlackLogoPixel(x, y);
      s.rows.insert(s.rows.end(), {c.r, c.g, c.b, c.a});
    }
  // The pixel rows are the same with and without the background colour.
  if (whiteBkgd) s.background = vantrel::testing::PngColour16{0, 255, 255, 255, 255};
  return vantrel::testing::WritePng(s);
}

std::vector<uint8_t> MakeJpeg(int32_t w, int32_t h, int quality, const RgbFn& fn) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const Rgb c = fn(x, y);
      uint8_t* p = rgb.data() + (static_cast<size_t>(y) * w + x) * 3;
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  // Starting from null and 0 makes jpeg_mem_dest allocate the buffer and grow it as needed. It
  // belongs to the caller, and jpeg_destroy_compress does not free it.
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  jpeg_mem_dest(&cinfo, &mem, &memSize);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set first. The quality comes after,
  // because jpeg_set_defaults would overwrite it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = rgb.data() + static_cast<size_t>(cinfo.next_scanline) * w * 3;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The pointer and the size are final only after jpeg_finish_compress.
  std::vector<uint8_t> out(mem, mem + memSize);
  jpeg_destroy_compress(&cinfo);
  std::free(mem);
  return out;
}

Picture ReadBmp32(const std::vector<uint8_t>& bytes) {
  Picture p;
  // The length is tested first, so the header reads here and below stay inside the vector.
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || Get32(bytes, 28) != 32) return p;
  const int32_t w = static_cast<int32_t>(Get32(bytes, 18));
  const int32_t h = static_cast<int32_t>(Get32(bytes, 22));
  // Rows of 4-byte pixels need no padding, so the length must match exactly: 97 x 61 takes 54 +
  // 23668 = 23722 bytes. A negative height, which marks a top-down BMP, is rejected too.
  if (w <= 0 || h <= 0 || bytes.size() != 54 + size_t(w) * h * 4) return p;
  p.width = w;
  p.height = h;
  p.pixels.resize(size_t(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* s = bytes.data() + 54 + (size_t(h - 1 - y) * w + x) * 4;
      p.pixels[size_t(y) * w + x] = Rgb{s[2], s[1], s[0]};
    }
  return p;
}

Picture ReadPng(const std::string& path) {
  Picture p;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  // Only 8-bit RGB without alpha is what the writer promises.
  if (image.format != PNG_FORMAT_RGB) {
    // The image holds libpng's read state until png_image_finish_read releases it, so leaving
    // early must free it here.
    png_image_free(&image);
    return p;
  }
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return p;
  p.width = static_cast<int32_t>(image.width);
  p.height = static_cast<int32_t>(image.height);
  p.pixels.resize(size_t(p.width) * p.height);
  for (size_t i = 0; i < p.pixels.size(); ++i)
    p.pixels[i] = Rgb{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  return p;
}

Picture ReadJpeg(const std::vector<uint8_t>& bytes) {
  Picture p;
  jpeg_decompress_struct cinfo;
  JpegErr err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  jpeg_create_decompress(&cinfo);
  std::vector<uint8_t> rgb;
  // setjmp returns 0 at first and 1 when JpegFail jumps back. Only fatal errors lead here;
  // libjpeg's warnings let the decoding go on.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return Picture{};
  }
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  // Must come after jpeg_read_header, which chooses a default, and before jpeg_start_decompress.
  // Grey files are then also expanded to the three bytes per pixel that the buffer is sized for.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const int32_t w = static_cast<int32_t>(cinfo.output_width);
  const int32_t h = static_cast<int32_t>(cinfo.output_height);
  rgb.resize(size_t(w) * h * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = rgb.data() + size_t(cinfo.output_scanline) * w * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  p.width = w;
  p.height = h;
  p.pixels.resize(size_t(w) * h);
  for (size_t i = 0; i < p.pixels.size(); ++i)
    p.pixels[i] = Rgb{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  return p;
}

std::filesystem::path FreshTestDirectory(const std::string& prefix) {
  // Set only while a test is running, so this function must be called from within one.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) /
      (prefix + info->test_suite_name() + "_" + info->name() + "_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  // Names of parameterised tests contain slashes, so the path can be several directories deep;
  // create_directories makes all the levels.
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace vantrel::cli::test
