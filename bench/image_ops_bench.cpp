// Zooming, blending and BMP writing on large pictures made in code.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>

#include "picture/blend.h"
#include "picture/bmp_writer.h"
#include "picture/box_scale.h"
#include "picture/image_ops.h"
#include "picture/pixel_memory.h"

namespace vantrel::picture {
namespace {

// A w x h photograph-like frame: smooth gradients with some noise.
CanvasImage Photo(int32_t w, int32_t h) {
  CanvasImage image;
  image.width = w;
  image.height = h;
  ImageFrame frame;
  frame.transparentColour = 0x000000;
  frame.pixels = PixelBuffer(static_cast<size_t>(w) * h);
  std::mt19937 rng(7);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t n = rng() & 15;
      const uint32_t r = (x * 255 / w + n) & 255, g = (y * 255 / h + n) & 255, b = ((x + y) & 255);
      frame.pixels[static_cast<size_t>(y) * w + x] = (r << 16) | (g << 8) | b;
    }
  image.frames.push_back(std::move(frame));
  return image;
}

const CanvasImage& Photo12() {
  static const CanvasImage image = Photo(4000, 3000);
  return image;
}

// A zoom of a 12 MP photograph, from the pool's source.
void BM_ResampledNearest12MP(benchmark::State& state) {
  const int32_t zoom = static_cast<int32_t>(state.range(0));
  const CanvasImage& source = Photo12();
  const int32_t nw = static_cast<int32_t>(MulDivRound(source.width, zoom, 1000));
  const int32_t nh = static_cast<int32_t>(MulDivRound(source.height, zoom, 1000));
  for (auto _ : state) {
    CanvasImage image = ResampledNearest(source, nw, nh);
    benchmark::DoNotOptimize(image.frames[0].pixels.data());
  }
  state.SetLabel(std::to_string(nw) + "x" + std::to_string(nh));
}
BENCHMARK(BM_ResampledNearest12MP)->Arg(140)->Arg(500)->Unit(benchmark::kMillisecond);

// The stretched background: a 12 MP picture scaled to the 564 x 564 view
// and a small one scaled up to it.
void BM_BoxScaleTo564(benchmark::State& state) {
  const CanvasImage source = state.range(0) ? Photo12() : Photo(100, 100);
  std::vector<uint32_t> dest(564 * 564);
  for (auto _ : state) {
    BoxScale(source.frames[0].pixels.data(), source.width, source.height, dest.data(), 564, 564);
    benchmark::DoNotOptimize(dest.data());
  }
  state.SetLabel(std::to_string(source.width) + "x" + std::to_string(source.height));
}
BENCHMARK(BM_BoxScaleTo564)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A 400 x 200 watermark with an antialiased edge: opaque inside, invisible
// outside, partly see-through between.
std::vector<uint32_t> Watermark() {
  std::vector<uint32_t> w(400 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 400; ++x) {
      const int dx = x - 200, dy = (y - 100) * 2;
      const int d = dx * dx + dy * dy;
      const uint32_t tt = d < 170 * 170 ? 0
                          : d > 190 * 190
                              ? 255
                              : uint32_t((d - 170 * 170) * 255 / (190 * 190 - 170 * 170));
      w[size_t(y) * 400 + x] = (tt << 24) | 0x00C08040u | uint32_t(x & 0x3F);
    }
  return w;
}

void BM_BlendWatermarkAlpha50(benchmark::State& state) {
  const std::vector<uint32_t> mark = Watermark();
  std::vector<uint32_t> dest(564 * 564, 0x00336699);
  for (auto _ : state) {
    BlendImage(dest.data(), 564, 564, mark.data(), 400, 200, 80, 180, 0, 0, 400, 200, 50, 0x000000);
    benchmark::DoNotOptimize(dest.data());
  }
}
BENCHMARK(BM_BlendWatermarkAlpha50)->Unit(benchmark::kMicrosecond);

// The background object at alpha 0: a 564 x 564 opaque copy, with black as
// the transparent colour (natural size) and without one (zoomed).
void BM_BlendOpaqueCopy564(benchmark::State& state) {
  const uint32_t transparent = state.range(0) ? 0x000000u : NoColour;
  const CanvasImage& photo = Photo12();
  std::vector<uint32_t> dest(564 * 564, 0);
  for (auto _ : state) {
    BlendImage(dest.data(), 564, 564, photo.frames[0].pixels.data(), photo.width, photo.height, 0,
               0, 1000, 1000, 564, 564, 0, transparent);
    benchmark::DoNotOptimize(dest.data());
  }
  state.SetLabel(state.range(0) ? "black transparent" : "no transparent colour");
}
BENCHMARK(BM_BlendOpaqueCopy564)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// WriteBmp32 beside memcpy of the same number of bytes into a fresh
// buffer, both timed in the same iteration; the ratio is a counter.
void BM_WriteBmp32VersusMemcpy(benchmark::State& state) {
  const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  const CanvasImage image = Photo(w, h);
  const uint32_t* pixels = image.frames[0].pixels.data();
  const size_t bytes = 54 + size_t(w) * h * 4;
  using Clock = std::chrono::steady_clock;
  double bmpSeconds = 0, copySeconds = 0, hintedSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    PictureBytes file = WriteBmp32(pixels, w, h);
    benchmark::DoNotOptimize(file.data());
    const auto t1 = Clock::now();
    file = PictureBytes();
    const auto t2 = Clock::now();
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes]);
    std::memcpy(copy.get(), pixels, bytes - 54);
    benchmark::DoNotOptimize(copy.get());
    const auto t3 = Clock::now();
    copy.reset();
    // The same copy into a block given the huge-page hint the writer uses.
    const auto t4 = Clock::now();
    copy.reset(new uint8_t[bytes]);
    AdviseLargePixelBlock(copy.get(), bytes);
    std::memcpy(copy.get(), pixels, bytes - 54);
    benchmark::DoNotOptimize(copy.get());
    const auto t5 = Clock::now();
    copy.reset();
    bmpSeconds += std::chrono::duration<double>(t1 - t0).count();
    copySeconds += std::chrono::duration<double>(t3 - t2).count();
    hintedSeconds += std::chrono::duration<double>(t5 - t4).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bmp_ms"] = 1e3 * bmpSeconds / n;
  state.counters["memcpy_ms"] = 1e3 * copySeconds / n;
  state.counters["ratio"] = bmpSeconds / copySeconds;
  state.counters["hinted_memcpy_ms"] = 1e3 * hintedSeconds / n;
  state.counters["ratio_hinted"] = bmpSeconds / hintedSeconds;
}
BENCHMARK(BM_WriteBmp32VersusMemcpy)
    ->Args({4000, 3000})
    ->Args({8000, 6000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::picture
