// What a user waits on in the editor, driven through its handlers over a
// real canvas: loading a 12 MP JPEG background, one drag step at zoom 140,
// one scale change, one save; with decoding the JPEG alone as the yardstick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/embedded_assets.h"
#include "bench/headless_editor_host.h"
#include "editor/editor.h"
#include "picture/atomic_output_file.h"
#include "picture/decode.h"
#include "tests/support/picture_writers.h"

namespace vantrel::bench {
namespace {

constexpr int kWidth = 4000;  // 12 megapixels
constexpr int kHeight = 3000;

// A photograph-like 12 MP JPEG: smooth gradients with fine texture, so it
// compresses like a real photo (a few megabytes at quality 90).
std::vector<uint8_t> MakeJpeg() {
  vantrel::testing::JpegFixture jpeg;
  jpeg.width = kWidth;
  jpeg.height = kHeight;
  jpeg.quality = 90;
  jpeg.samples.resize(size_t{kWidth} * kHeight * 3);
  uint8_t* p = jpeg.samples.data();
  uint32_t seed = 12345;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>(seed >> 28) - 8;
      *p++ = static_cast<uint8_t>(std::clamp(x * 255 / kWidth + noise, 0, 255));
      *p++ = static_cast<uint8_t>(std::clamp(y * 255 / kHeight + noise, 0, 255));
      *p++ = static_cast<uint8_t>(std::clamp(((x ^ y) & 0xFF) / 2 + 64 + noise, 0, 255));
    }
  }
  return vantrel::testing::WriteJpeg(jpeg);
}

struct Fixture {
  std::filesystem::path dir;
  std::string photo;
  std::string watermark;
  std::vector<uint8_t> jpeg;

  Fixture() {
    dir = std::filesystem::temp_directory_path() / "vantrel_editor_bench";
    std::filesystem::create_directories(dir);
    jpeg = MakeJpeg();
    photo = (dir / "photo.jpg").string();
    watermark = (dir / "emblem.png").string();
    picture::WriteFileAtomically(photo, jpeg);
    picture::WriteFileAtomically(watermark, assets::Emblem());
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
};

Fixture& Files() {
  static Fixture f;
  return f;
}

// A window with the photo as background and the emblem as watermark.
struct Session {
  HeadlessEditorHost host{assets::Emblem()};
  editor::Editor editor{host};
  explicit Session(int32_t zoom) {
    host.dialogAnswers.push_back(Files().photo);
    editor.OnLoadBackgroundClicked();
    host.dialogAnswers.push_back(Files().watermark);
    editor.OnLoadWatermarkClicked();
    SetZoom(zoom);
    host.Repaint();
  }
  void SetZoom(int32_t p) {
    host.WriteProperty(ids::kMainWindow, ids::kScaleSlider, editor::prop::kSliderPosition, p);
    editor.OnScaleChanged();
  }
};

void BM_DecodeJpegAlone(benchmark::State& state) {
  const auto& jpeg = Files().jpeg;
  for (auto _ : state) {
    picture::CanvasImage image = picture::DecodePicture(jpeg, picture::NoColour, false);
    benchmark::DoNotOptimize(image);
  }
  state.SetLabel(std::to_string(Files().jpeg.size() / 1024) + " KiB JPEG");
}
BENCHMARK(BM_DecodeJpegAlone)->Unit(benchmark::kMillisecond);

// Read the file, decode, stamp, lay out, and repaint the visible area.
void BM_LoadBackground(benchmark::State& state) {
  Session s(1000);
  for (auto _ : state) {
    s.editor.LoadBackgroundFile(Files().photo);
    s.host.Repaint();
  }
}
BENCHMARK(BM_LoadBackground)->Unit(benchmark::kMillisecond);

// One move of a drag at zoom 140: re-create, pump (repaint), zoom, pump.
void BM_DragStepAtZoom140(benchmark::State& state) {
  Session s(140);
  s.editor.OnObjectLeftPressed(s.editor.state().WatermarkId);
  s.editor.OnCanvasMouseMoved(100, 100, -1);
  int step = 0;
  for (auto _ : state) {
    ++step;
    s.editor.OnCanvasMouseMoved(100 + (step & 63), 100 + ((step >> 3) & 31), -1);
  }
}
BENCHMARK(BM_DragStepAtZoom140)->Unit(benchmark::kMicrosecond);

// One change of the zoom slider, and the repaint of the visible area.
void BM_ScaleChange(benchmark::State& state) {
  Session s(500);
  int step = 0;
  for (auto _ : state) {
    s.SetZoom((++step & 1) ? 140 : 141);
    s.host.Repaint();
  }
}
BENCHMARK(BM_ScaleChange)->Unit(benchmark::kMillisecond);

// The canvas's share of a scale change: zooming the background object alone.
void BM_CanvasZoomAlone(benchmark::State& state) {
  Session s(500);
  const int32_t id = s.editor.state().BackgroundId;
  int step = 0;
  for (auto _ : state) s.host.box().SetObjectZoom(id, (++step & 1) ? 140 : 141);
}
BENCHMARK(BM_CanvasZoomAlone)->Unit(benchmark::kMillisecond);

// The canvas's share of a save: composing the 12 MP capture alone.
void BM_CaptureAlone(benchmark::State& state) {
  Session s(1000);
  for (auto _ : state) {
    auto bytes = s.host.box().CaptureRegion(0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_CaptureAlone)->Unit(benchmark::kMillisecond);

// One save from zoom 140 under the given name, the dialog answered at
// once: natural size, capture, write, back to zoom 140. Arg 0 keeps the
// file in memory, 1 writes it to disk (temporary, fsync, rename).
void SaveUnder(benchmark::State& state, const char* name) {
  Session s(140);
  s.host.writeToDisk = state.range(0) == 1;
  const std::string chosen = (Files().dir / name).string();
  for (auto _ : state) {
    s.host.dialogAnswers.push_back(chosen);
    s.editor.OnSaveClicked();
    s.host.Repaint();
  }
  state.SetLabel(s.host.lastMessage.empty() ? "no message"
                                            : std::to_string(s.host.lastWrittenSize) + " bytes");
}

// A BMP save.
void BM_Save(benchmark::State& state) { SaveUnder(state, "saved"); }
BENCHMARK(BM_Save)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same save under a name ending in ".jpg": a JPEG of quality 92 made
// band by band from the canvas (the label gives its size beside the BMP's).
void BM_SaveJpeg(benchmark::State& state) { SaveUnder(state, "saved.jpg"); }
BENCHMARK(BM_SaveJpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::bench
