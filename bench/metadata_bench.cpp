// What keeping a photograph's metadata costs in vantrel-stamp: a 12 MP
// JPEG with EXIF (GPS, a thumbnail), XMP and a colour profile stamped into
// a JPEG, with the metadata kept and with --strip, and the metadata work
// alone (reading the file's head, editing through Exiv2, writing the
// markers). The figure to watch: the metadata work against the stamp.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/embedded_assets.h"
#include "cli/stamp_composition.h"
#include "cli/stamp_worker.h"
#include "cli/streaming_stamp.h"
#include "picture/atomic_output_file.h"
#include "picture/metadata_edit.h"
#include "tests/support/metadata_fixtures.h"
#include "tests/support/picture_writers.h"

namespace {

namespace fs = std::filesystem;
using namespace vantrel;

constexpr int kWidth = 4000;  // 12 megapixels
constexpr int kHeight = 3000;

// A photograph-like 12 MP JPEG, 4:2:0 quality 90, with a camera's EXIF,
// an XMP packet and a 60 KB colour profile (the size of a detailed RGB
// profile; sRGB ones are 3 KB).
const std::string& Photo() {
  static const std::string path = [] {
    vantrel::testing::JpegFixture jpeg;
    jpeg.width = kWidth;
    jpeg.height = kHeight;
    jpeg.quality = 90;
    jpeg.samples.resize(size_t{kWidth} * kHeight * 3);
    uint8_t* p = jpeg.samples.data();
    uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int noise = static_cast<int>(seed >> 28) - 8;
        *p++ = static_cast<uint8_t>(std::clamp(x * 255 / kWidth + noise, 0, 255));
        *p++ = static_cast<uint8_t>(std::clamp(y * 255 / kHeight + noise, 0, 255));
        *p++ = static_cast<uint8_t>(std::clamp(((x ^ y) & 0xFF) / 2 + 64 + noise, 0, 255));
      }
    vantrel::testing::ExifFixture exif;
    exif.orientation = 1;
    exif.gps = true;
    exif.thumbnail = true;
    exif.dateTaken = "2024:06:01 12:00:00";
    jpeg.metadata.exif = vantrel::testing::MakeExif(exif);
    jpeg.metadata.xmp = vantrel::testing::MakeXmp(1, true);
    std::vector<uint8_t> icc = vantrel::testing::MakeIccProfile("RGB ", 5);
    icc.resize(60 << 10, 0x11);
    icc[0] = 0, icc[1] = 0, icc[2] = 0xF0, icc[3] = 0;  // the header's size field: 61440
    jpeg.metadata.icc = icc;
    const std::vector<uint8_t> bytes = vantrel::testing::WriteJpeg(jpeg);
    const std::string file = (fs::temp_directory_path() /
                              ("vantrel_metadata_bench_" + std::to_string(getpid()) + ".jpg"))
                                 .string();
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return file;
  }();
  return path;
}

void StampPhoto(benchmark::State& state, bool strip) {
  const std::unique_ptr<const canvas::CartoonObject> watermark =
      cli::MakeWatermarkTemplate(assets::Emblem());
  cli::PreparedWatermark prepared;
  prepared.Prepare(*watermark, 50);
  cli::StampJob job;
  job.watermark = watermark.get();
  job.prepared = &prepared;
  job.placement.anchor = cli::Anchor::kBottomRight;
  job.placement.margin = 20;
  job.format = cli::OutputFormat::kJpeg;
  job.metadata.strip = strip;
  cli::StampWorker worker(job);
  const std::string output = Photo() + ".out.jpg";
  for (auto _ : state) {
    picture::AtomicOutputFile out;
    const cli::StampOutcome outcome = worker.Stamp(Photo(), output, out);
    std::string error;
    if (!outcome.ok() || !out.Commit(true, &error)) state.SkipWithError("the stamp failed");
  }
  fs::remove(output);
}

void BM_StampJpegKeepingMetadata(benchmark::State& state) { StampPhoto(state, false); }
void BM_StampJpegStripped(benchmark::State& state) { StampPhoto(state, true); }

// Everything the kept metadata adds to a stamp: the head read and parsed,
// the EXIF and XMP edited, the markers written (into an empty JPEG).
void BM_MetadataWorkAlone(benchmark::State& state) {
  const int fd = open(Photo().c_str(), O_RDONLY | O_CLOEXEC);
  struct OneRow : picture::RowSource {
    uint32_t row[8] = {};
    int32_t width() const override { return 8; }
    int32_t height() const override { return 1; }
    const uint32_t* Rows(int32_t, int32_t) override { return row; }
  } tiny;
  for (auto _ : state) {
    const picture::PictureMetadata background = picture::ReadPictureFileMetadata(fd);
    const picture::OutputMetadata kept =
        picture::EditMetadataForOutput(background, {}, kWidth, kHeight);
    picture::WriteOptions options;
    options.metadata = &kept;
    std::FILE* sink = std::fopen("/dev/null", "wb");
    std::string error;
    picture::WriteJpegBands(tiny, sink, &error, options);
    std::fclose(sink);
    benchmark::DoNotOptimize(kept.exif.data());
  }
  close(fd);
}

BENCHMARK(BM_StampJpegKeepingMetadata)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StampJpegStripped)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MetadataWorkAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove(Photo());
  return 0;
}
