// One photograph stamped into a BMP by vantrel-stamp's two paths: streamed
// (the JPEG read a band of rows at a time, the watermark blended on each
// band) and through the whole-picture canvas, at 12 and 48 MP. The figures
// to watch: the streamed path against the canvas path, and the peak memory
// compare_peers.sh measures beside them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/embedded_assets.h"
#include "cli/stamp_composition.h"
#include "cli/stamp_worker.h"
#include "cli/streaming_stamp.h"
#include "picture/atomic_output_file.h"
#include "picture/picture_file.h"
#include "tests/support/picture_writers.h"

namespace {

namespace fs = std::filesystem;
using namespace vantrel;

// A photograph-like JPEG of megapixels * 10^6 pixels (4:3), 4:2:0 quality
// 90, written once to a temporary file.
const std::string& Photo(int megapixels) {
  static std::map<int, std::string> paths;
  auto it = paths.find(megapixels);
  if (it != paths.end()) return it->second;
  const int w = megapixels == 48 ? 8000 : 4000, h = megapixels == 48 ? 6000 : 3000;
  testing::JpegFixture jpeg;
  jpeg.width = static_cast<uint32_t>(w);
  jpeg.height = static_cast<uint32_t>(h);
  jpeg.quality = 90;
  jpeg.samples.resize(size_t(w) * h * 3);
  uint8_t* p = jpeg.samples.data();
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>(seed >> 28) - 8;
      *p++ = static_cast<uint8_t>(std::clamp(x * 255 / w + noise, 0, 255));
      *p++ = static_cast<uint8_t>(std::clamp(y * 255 / h + noise, 0, 255));
      *p++ = static_cast<uint8_t>(std::clamp(((x ^ y) & 0xFF) / 2 + 64 + noise, 0, 255));
    }
  const std::vector<uint8_t> bytes = testing::WriteJpeg(jpeg);
  const std::string file =
      (fs::temp_directory_path() / ("vantrel_stamp_bench_" + std::to_string(getpid()) + "_" +
                                    std::to_string(megapixels) + ".jpg"))
          .string();
  std::FILE* f = std::fopen(file.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return paths.emplace(megapixels, file).first->second;
}

std::string OutputPath() {
  return (fs::temp_directory_path() /
          ("vantrel_stamp_bench_out_" + std::to_string(getpid()) + ".bmp"))
      .string();
}

struct Job {
  std::unique_ptr<const canvas::CartoonObject> watermark =
      cli::MakeWatermarkTemplate(assets::Emblem());
  cli::PreparedWatermark prepared;
  cli::StampJob job;
  Job() {
    prepared.Prepare(*watermark, 50);
    job.watermark = watermark.get();
    job.prepared = &prepared;
    job.placement = cli::Placement{cli::Anchor::kNone, 0, 300, 120};
    job.transparency = 50;
    job.format = cli::OutputFormat::kBmp;
  }
};

// The streamed path as the batch runs it: one worker, kept from picture to
// picture; the output is written and discarded (not renamed).
void BM_Streamed(benchmark::State& state) {
  const std::string& photo = Photo(static_cast<int>(state.range(0)));
  Job job;
  cli::StampWorker worker(job.job);
  const std::string out = OutputPath();
  for (auto _ : state) {
    picture::AtomicOutputFile file;
    const cli::StampOutcome outcome = worker.Stamp(photo, out, file);
    if (!outcome.ok()) state.SkipWithError(outcome.reason.c_str());
    file.Discard();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 1000000);
}
BENCHMARK(BM_Streamed)->Arg(12)->Arg(48)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same picture read whole and composed on the canvas, as the window does.
void BM_Canvas(benchmark::State& state) {
  const std::string& photo = Photo(static_cast<int>(state.range(0)));
  Job job;
  const std::string out = OutputPath();
  for (auto _ : state) {
    std::string error;
    std::optional<picture::PictureBytes> bytes = picture::ReadPictureFile(photo, &error);
    cli::StampComposition canvas;
    if (!bytes || !canvas.Build(std::move(*bytes), *job.watermark, job.job.placement, 50)) {
      state.SkipWithError("the canvas path failed");
      break;
    }
    picture::AtomicOutputFile file;
    if (!file.Open(out, &error) ||
        !cli::WriteComposed(canvas, cli::OutputFormat::kBmp, picture::WriteOptions{}, file, &error))
      state.SkipWithError(error.c_str());
    file.Discard();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 1000000);
}
BENCHMARK(BM_Canvas)->Arg(12)->Arg(48)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const int mp : {12, 48}) std::remove(Photo(mp).c_str());
  return 0;
}
