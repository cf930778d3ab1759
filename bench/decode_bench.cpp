// Decoding of large photographs made in code: DecodePicture per format beside
// a plain read of the same file by libjpeg and libpng.
//   decode_bench [benchmark flags]
//   decode_bench --write-jpeg DIR   writes photo_12mp.jpg and photo_48mp.jpg
#include <benchmark/benchmark.h>

#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "picture/decode.h"
#include "tests/support/picture_writers.h"

namespace {

using vantrel::testing::JpegFixture;
using vantrel::testing::PngFixture;

struct Size {
  uint32_t w, h;
  const char* name;
};
// The widths must stay distinct: File keys its cache by width alone, and main picks the output
// name by testing for 4000.
const Size kSizes[] = {{4000, 3000, "12MP"}, {8000, 6000, "48MP"}};

// A smooth photo-like picture: broad colour waves with a little noise.
std::vector<uint8_t> MakePhoto(uint32_t w, uint32_t h) {
  // The waves depend on x or y alone, so one table per axis replaces trigonometry for each of the
  // 12 or 48 million pixels.
  std::vector<float> cx(w), cy(h), sx(w), sy(h);
  for (uint32_t x = 0; x < w; ++x) {
    cx[x] = std::cos(x / 410.0f);
    sx[x] = std::sin(x / 170.0f);
  }
  for (uint32_t y = 0; y < h; ++y) {
    cy[y] = std::cos(y / 290.0f);
    sy[y] = std::sin(y / 230.0f);
  }
  std::vector<uint8_t> rgb(size_t{w} * h * 3);
  uint32_t seed = 12345;
  uint8_t* p = rgb.data();
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      // Unsigned arithmetic wraps modulo 2^32, and the fixed seed yields the same picture on each
      // run, which keeps results comparable.
      seed = seed * 1664525u + 1013904223u;
      // Four bits of the seed give 0 to 15, shifted to -8 to 7.
      const int noise = static_cast<int>((seed >> 24) & 15) - 8;
      const float r = 128 + 90 * cx[x] * cy[y];
      const float g = 120 + 80 * sx[x] * cy[y];
      const float b = 110 + 70 * sy[y] * cx[x];
      // Converting an out-of-range float to uint8_t is undefined, hence the clamp. With these
      // amplitudes red spans about 30 to 225, so it matters only if they are raised.
      auto clamp = [](float v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
      *p++ = clamp(r + noise);
      *p++ = clamp(g + noise);
      *p++ = clamp(b - noise);
    }
  }
  return rgb;
}

enum class Kind { kJpeg, kPng, kBmp };

std::vector<uint8_t> Bmp24(const std::vector<uint8_t>& rgb, uint32_t w, uint32_t h) {
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets 16,
  // while 4000 needs exactly 12000. The buffer starts zeroed, so padding and unset header fields
  // stay zero.
  const uint32_t stride = (w * 3 + 3) & ~3u;
  std::vector<uint8_t> f(54 + size_t{stride} * h, 0);
  // Writes the low byte first, as BMP requires, whatever the host's byte order.
  auto put32 = [&f](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, static_cast<uint32_t>(f.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  f[26] = 1;
  f[28] = 24;
  for (uint32_t y = 0; y < h; ++y) {
    // A positive height means the rows are stored bottom-up, so source row 0 goes to file row h -
    // 1.
    uint8_t* row = f.data() + 54 + size_t{h - 1 - y} * stride;
    const uint8_t* src = rgb.data() + size_t{y} * w * 3;
    for (uint32_t x = 0; x < w; ++x) {
      // BMP stores blue, green, red, so the outer two samples change places.
      row[3 * x] = src[3 * x + 2];
      row[3 * x + 1] = src[3 * x + 1];
      row[3 * x + 2] = src[3 * x];
    }
  }
  return f;
}

// The encoded photographs, made once per kind and size.
const std::vector<uint8_t>& File(Kind kind, const Size& size) {
  // Entries live until the program exits, and map insertions do not move existing ones, so
  // returned references stay valid while further files are added.
  static std::map<std::pair<int, uint32_t>, std::vector<uint8_t>> files;
  auto key = std::make_pair(static_cast<int>(kind), size.w);
  auto it = files.find(key);
  if (it != files.end()) return it->second;
  const std::vector<uint8_t> rgb = MakePhoto(size.w, size.h);
  std::vector<uint8_t> file;
  if (kind == Kind::kJpeg) {
    JpegFixture s;
    s.width = size.w;
    s.height = size.h;
    s.quality = 90;
    s.samples = rgb;
    file = vantrel::testing::WriteJpeg(s);
  } else if (kind == Kind::kPng) {
    PngFixture s;
    s.width = size.w;
    s.height = size.h;
    // PNG colour type 2 is plain RGB without alpha, the layout MakePhoto returns.
    s.colourType = 2;
    s.rows = rgb;
    file = vantrel::testing::WritePng(s);
  } else {
    file = Bmp24(rgb, size.w, size.h);
  }
  return files.emplace(key, std::move(file)).first->second;
}

// ---- the reference reads ---------------------------------------------------

struct JpegJump {
  // Must stay the first member: libjpeg hands back a pointer to this part, and JumpBack casts it
  // to the whole struct.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};
// Replaces libjpeg's default handler, which ends the process. An error_exit handler must not
// return, so it jumps back into PlainJpegRgb.
[[noreturn]] void JumpBack(j_common_ptr c) {
  std::longjmp(reinterpret_cast<JpegJump*>(c->err)->jump, 1);
}

// libjpeg's plain decode to RGB rows.
bool PlainJpegRgb(const std::vector<uint8_t>* file, uint8_t* out) {
  jpeg_decompress_struct cinfo;
  JpegJump error;
  cinfo.err = jpeg_std_error(&error.pub);
  error.pub.error_exit = JumpBack;
  // The jump target has to be set before the first call that may fail. An error resumes here with
  // 1, and the decoder is released before reporting failure.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file->data(), file->size());
  jpeg_read_header(&cinfo, TRUE);
  // Belongs between these two calls: reading the header sets the default colour space, and
  // starting the decoder fixes the output format.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const size_t stride = size_t{cinfo.output_width} * 3;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[16];
    // Offers up to 16 rows at a time, but libjpeg may deliver fewer, so positions are recomputed
    // from output_scanline. For 3000 rows, full batches would leave 8 for the last.
    JDIMENSION want = cinfo.output_height - cinfo.output_scanline;
    if (want > 16) want = 16;
    for (JDIMENSION i = 0; i < want; ++i) rows[i] = out + (cinfo.output_scanline + i) * stride;
    jpeg_read_scanlines(&cinfo, rows, want);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// A read position over bytes owned elsewhere. It only moves forward, so a new decode needs a new
// source starting at 0.
struct PngSource {
  const std::vector<uint8_t>* file;
  size_t pos;
};
void PngRead(png_structp png, png_bytep out, size_t n) {
  auto* s = static_cast<PngSource*>(png_get_io_ptr(png));
  // pos never passes the file size, so the subtraction cannot wrap. png_error does not return, so
  // the copy is skipped on short data.
  if (s->file->size() - s->pos < n) png_error(png, "read Error");
  std::memcpy(out, s->file->data() + s->pos, n);
  s->pos += n;
}

// libpng's plain png_read_image into RGB rows.
bool PlainPngRgb(PngSource* source, png_bytep* rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handlers given, libpng reports errors by jumping here. The pixel buffer and row
  // pointers belong to the caller, so the jump leaves none of them leaked.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, source, PngRead);
  png_read_info(png, info);
  // No conversions are requested, so rows arrive as stored; for these RGB files each row pointer
  // needs width * 3 bytes.
  png_read_update_info(png, info);
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// ---- benchmarks ------------------------------------------------------------

void SetCounters(benchmark::State& state, const Size& size, size_t fileBytes) {
  // The value is per iteration; the flag multiplies it by the iteration count and divides by time.
  // Ten passes over 12 MP in 2 seconds show as 60 MP/s.
  state.counters["MP/s"] = benchmark::Counter(double(size.w) * size.h / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
  state.counters["file_MB"] = double(fileBytes) / 1e6;
}

void DecodePictureBench(benchmark::State& state, Kind kind, Size size) {
  // Fetched before the loop, so building and encoding the photograph on first use is not timed.
  const std::vector<uint8_t>& file = File(kind, size);
  for (auto _ : state) {
    vantrel::picture::CanvasImage image = vantrel::picture::DecodePicture(file, 0, false);
    // The width doubles as the test for a failed decode.
    if (image.width != static_cast<int32_t>(size.w)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image.frames.data());
  }
  SetCounters(state, size, file.size());
}

void PlainJpegBench(benchmark::State& state, Size size) {
  const std::vector<uint8_t>& file = File(Kind::kJpeg, size);
  // One buffer serves all iterations, so its allocation is not timed, whereas DecodePicture
  // returns a new image on each pass.
  std::unique_ptr<uint8_t[]> out(new uint8_t[size_t{size.w} * size.h * 3]);
  for (auto _ : state) {
    if (!PlainJpegRgb(&file, out.get())) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.get());
  }
  SetCounters(state, size, file.size());
}

void PlainPngBench(benchmark::State& state, Size size) {
  const std::vector<uint8_t>& file = File(Kind::kPng, size);
  std::unique_ptr<uint8_t[]> out(new uint8_t[size_t{size.w} * size.h * 3]);
  std::vector<png_bytep> rows(size.h);
  // libpng writes through these pointers without changing them, so one table laid over the
  // contiguous buffer serves every pass.
  for (uint32_t y = 0; y < size.h; ++y) rows[y] = out.get() + size_t{y} * size.w * 3;
  for (auto _ : state) {
    PngSource source{&file, 0};
    if (!PlainPngRgb(&source, rows.data())) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.get());
  }
  SetCounters(state, size, file.size());
}

void RegisterAll() {
  for (const Size& s : kSizes) {
    const std::string n = s.name;
    // Each JPEG and PNG decode is registered next to its plain library read, so the pairs print
    // together; BMP has no reference read.
    for (benchmark::internal::Benchmark* b :
         {benchmark::RegisterBenchmark(("DecodePicture/jpeg/" + n).c_str(), DecodePictureBench,
                                       Kind::kJpeg, s),
          benchmark::RegisterBenchmark(("PlainLibjpegRgb/" + n).c_str(), PlainJpegBench, s),
          benchmark::RegisterBenchmark(("DecodePicture/png/" + n).c_str(), DecodePictureBench,
                                       Kind::kPng, s),
          benchmark::RegisterBenchmark(("PlainLibpngRgb/" + n).c_str(), PlainPngBench, s),
          benchmark::RegisterBenchmark(("DecodePicture/bmp24/" + n).c_str(), DecodePictureBench,
                                       Kind::kBmp, s)}) {
      // Wall time also covers work done on other threads, which the default main-thread CPU time
      // would leave out of the rates.
      b->Unit(benchmark::kMillisecond)->UseRealTime();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Handled before the benchmark library sees the arguments; this mode writes the same JPEGs the
  // benchmarks decode and exits without measuring.
  if (argc == 3 && std::strcmp(argv[1], "--write-jpeg") == 0) {
    for (const Size& s : kSizes) {
      const std::string path =
          std::string(argv[2]) + "/photo_" + (s.w == 4000 ? "12mp" : "48mp") + ".jpg";
      const std::vector<uint8_t>& file = File(Kind::kJpeg, s);
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(file.data()),
                static_cast<std::streamsize>(file.size()));
      if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
    }
    return 0;
  }
  // Registration must come before the run, which covers just the benchmarks known by then.
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
