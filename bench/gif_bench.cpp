// GIF decoding made in code: one large still image and an animation of
// partial frames. Each image's codes are walked once to know its data is
// all there before the screen is touched, then decoded and drawn; these
// figures show what that costs beside the drawing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "picture/decode.h"
#include "tests/support/fixture_writers.h"

namespace {

using vantrel::testing::Bytes;
using vantrel::testing::GifFixture;
using vantrel::testing::GifImage;

std::vector<uint32_t> Palette256() {
  std::vector<uint32_t> p(256);
  for (uint32_t i = 0; i < 256; ++i) p[i] = (i << 16) | ((255 - i) << 8) | ((i * 7) & 255);
  return p;
}

// Indices of a smooth picture with some noise, as a photograph reduced to
// 256 colours gives.
std::vector<uint8_t> Indices(uint32_t w, uint32_t h, uint32_t seed) {
  std::vector<uint8_t> out(size_t{w} * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      out[size_t{y} * w + x] = static_cast<uint8_t>((x / 7 + y / 5 + ((seed >> 28) & 3)) & 255);
    }
  return out;
}

const Bytes& Still() {
  static const Bytes file = [] {
    GifFixture s;
    s.width = 2000;
    s.height = 1500;
    s.globalPalette = Palette256();
    GifImage im;
    im.width = s.width;
    im.height = s.height;
    im.indices = Indices(s.width, s.height, 1);
    s.images = {im};
    return vantrel::testing::WriteGif(s);
  }();
  return file;
}

// 20 frames of 640 x 480: a full first frame, then 200 x 150 patches.
const Bytes& Animation() {
  static const Bytes file = [] {
    GifFixture s;
    s.width = 640;
    s.height = 480;
    s.globalPalette = Palette256();
    GifImage first;
    first.width = s.width;
    first.height = s.height;
    first.indices = Indices(s.width, s.height, 2);
    s.images = {first};
    for (uint16_t i = 1; i < 20; ++i) {
      GifImage patch;
      patch.left = static_cast<uint16_t>((i * 37) % 440);
      patch.top = static_cast<uint16_t>((i * 23) % 330);
      patch.width = 200;
      patch.height = 150;
      patch.indices = Indices(200, 150, 10u + i);
      patch.control = vantrel::testing::GifControl{i % 2 ? 1u : 3u, false, 0, 4};
      s.images.push_back(patch);
    }
    return vantrel::testing::WriteGif(s);
  }();
  return file;
}

void DecodeGifBench(benchmark::State& state, const Bytes& (*file)(), double pixels) {
  const Bytes& bytes = file();
  for (auto _ : state) {
    vantrel::picture::CanvasImage image = vantrel::picture::DecodePicture(bytes, 0, false);
    if (!image.usable()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image.frames.data());
  }
  state.counters["MP/s"] =
      benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(DecodeGifBench, still_3MP, Still, 2000.0 * 1500.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Pixels decoded: the first frame and 19 patches.
BENCHMARK_CAPTURE(DecodeGifBench, animation_20_frames, Animation,
                  640.0 * 480.0 + 19 * 200.0 * 150.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
