// The canvas on large photographs: one repaint of the visible 564 x 564
// area, one drag step of the watermark as the editor does it, one zoom
// change of the background, the creation of an object from a template
// holding the photograph, and the capture of the whole canvas beside a
// plain memcpy of as many bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "assets/embedded_assets.h"
#include "canvas/cartoon_box.h"
#include "canvas/cartoon_object.h"
#include "canvas/resource_pool.h"
#include "tests/canvas/canvas_test_pictures.h"

namespace vantrel::bench {
namespace {

using namespace vantrel::canvas;
using namespace vantrel::picture;

// A window stand-in that only keeps what is to be repainted.
class BenchHost : public CanvasHost {
 public:
  void InvalidateRect(const ClientRect& rect) override { pending.push_back(rect); }
  void RepaintPendingNow() override {}
  uint32_t TickMs() override { return 1000; }
  bool IsPointerOverCanvas() override { return true; }
  bool WindowExists() override { return true; }
  uint32_t FaceColour() override { return 0xC8D0D4; }
  void ControlSize(int32_t* w, int32_t* h) override {
    *w = width;
    *h = height;
  }
  void RaiseEvent(int32_t, std::span<const int32_t>) override {}
  void PlaySound(const PictureBytes&) override {}

  std::vector<ClientRect> pending;
  int32_t width = 0;
  int32_t height = 0;
};

// A photograph-like opaque 32-bit BMP of w x h pixels.
PictureBytes PhotoBmp(int32_t w, int32_t h) {
  PictureBytes out(54 + static_cast<size_t>(w) * h * 4);
  auto put = [&](size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
  out[0] = 'B';
  out[1] = 'M';
  put(2, static_cast<uint32_t>(out.size()));
  put(10, 54);
  put(14, 40);
  put(18, static_cast<uint32_t>(w));
  put(22, static_cast<uint32_t>(h));
  out[26] = 1;
  out[28] = 32;
  uint32_t seed = 12345;
  uint8_t* p = out.data() + 54;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x, p += 4) {
      seed = seed * 1664525u + 1013904223u;
      p[0] = static_cast<uint8_t>(x * 255 / w + (seed >> 29));
      p[1] = static_cast<uint8_t>(y * 255 / h + (seed >> 29));
      p[2] = static_cast<uint8_t>(((x ^ y) & 0xFF) / 2 + 64);
      p[3] = 0;
    }
  return out;
}

// A 400 x 200 RGBA watermark: an opaque emblem-like ring on see-through.
PictureBytes WatermarkPng() {
  std::vector<uint32_t> px(400 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 400; ++x) {
      const int dx = x - 200, dy = (y - 100) * 2, r2 = dx * dx + dy * dy;
      const uint32_t tt = r2 < 150 * 150 && r2 > 90 * 90 ? 0 : r2 < 180 * 180 ? 128 : 255;
      px[static_cast<size_t>(y) * 400 + x] = tt << 24 | 0x3060C0u;
    }
  return vantrel::canvas::testing::PngRgba(400, 200, px);
}

constexpr int32_t kBorder = 1;
constexpr int32_t kSlack = 2 * 2;  // the border's inset on both sides

// A canvas as the editor leaves it: the stored canvas settings, a
// background object on layer 1 and a watermark on layer 2 at alpha 50.
struct Scene {
  Scene(int32_t w, int32_t h) : bgWidth(w), bgHeight(h) {
    box = std::make_unique<CartoonBox>(host);
    box->SetBorder(kBorder);
    box->SetPic(assets::SamplePhoto());
    tmpl.WriteProperty(CartoonObject::kTransparentColor, PropertyValue(int32_t{0}));
    tmpl.WriteProperty(CartoonObject::kPicture, PropertyValue(PhotoBmp(w, h)));
    tmpl.WriteProperty(CartoonObject::kLayer, PropertyValue(int32_t{1}));
    background = box->CreateObject(&tmpl, 0, 0);
    tmpl.WriteProperty(CartoonObject::kPicture, PropertyValue(WatermarkPng()));
    tmpl.WriteProperty(CartoonObject::kLayer, PropertyValue(int32_t{2}));
    tmpl.WriteProperty(CartoonObject::kAlpha, PropertyValue(int32_t{50}));
    watermark = box->CreateObject(&tmpl, 100, 100);
    SetZoom(1000);
  }
  // The zoom slider: background zoomed, canvas sized to it, surface rebuilt.
  void SetZoom(int32_t zoom) {
    box->SetObjectZoom(background, zoom);
    host.width = box->GetObjectWidth(background) + kSlack;
    host.height = box->GetObjectHeight(background) + kSlack;
    box->OnResized();
    tmpl.WriteProperty(CartoonObject::kZoom, PropertyValue(zoom));
    zoomNow = zoom;
  }
  // One drag step: the watermark re-created 12 pixels further on.
  void DragStep() {
    host.pending.clear();
    box->DestroyObjects({watermark});
    x += 12;
    if (x > 400) x = 100;
    watermark = box->CreateObject(&tmpl, x, 100);
    box->SetObjectZoom(watermark, zoomNow);
    for (const ClientRect& r : host.pending) benchmark::DoNotOptimize(box->RenderRegion(r));
  }

  BenchHost host;
  std::unique_ptr<CartoonBox> box;
  CartoonObject tmpl;
  int32_t bgWidth, bgHeight;
  ObjectId background = 0, watermark = 0;
  int32_t x = 100;
  int32_t zoomNow = 1000;
};

Scene& SceneOf(int megapixels) {
  static std::map<int, std::unique_ptr<Scene>> scenes;
  auto& s = scenes[megapixels];
  if (!s) {
    scenes.clear();  // one large scene at a time
    auto& fresh = scenes[megapixels];
    fresh = megapixels == 48 ? std::make_unique<Scene>(8000, 6000)
                             : std::make_unique<Scene>(4000, 3000);
    return *fresh;
  }
  return *s;
}

void BM_RepaintVisibleArea(benchmark::State& state) {
  Scene& scene = SceneOf(static_cast<int>(state.range(0)));
  scene.SetZoom(static_cast<int32_t>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(scene.box->RenderRegion({0, 0, 564, 564}));
}
BENCHMARK(BM_RepaintVisibleArea)
    ->ArgNames({"MP", "zoom"})
    ->Args({12, 1000})
    ->Args({12, 140})
    ->Args({48, 1000})
    ->Args({48, 140})
    ->Unit(benchmark::kMicrosecond);

void BM_DragStep(benchmark::State& state) {
  Scene& scene = SceneOf(static_cast<int>(state.range(0)));
  scene.SetZoom(static_cast<int32_t>(state.range(1)));
  for (auto _ : state) scene.DragStep();
}
BENCHMARK(BM_DragStep)
    ->ArgNames({"MP", "zoom"})
    ->Args({12, 1000})
    ->Args({12, 140})
    ->Args({48, 1000})
    ->Args({48, 140})
    ->Unit(benchmark::kMicrosecond);

// From natural size to the target zoom; going back is not timed.
void BM_ZoomChange(benchmark::State& state) {
  Scene& scene = SceneOf(static_cast<int>(state.range(0)));
  const int32_t target = static_cast<int32_t>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    scene.SetZoom(1000);
    state.ResumeTiming();
    scene.SetZoom(target);
  }
}
BENCHMARK(BM_ZoomChange)
    ->ArgNames({"MP", "zoom"})
    ->Args({12, 500})
    ->Args({12, 140})
    ->Args({48, 500})
    ->Args({48, 140})
    ->Unit(benchmark::kMillisecond);

void BM_CaptureWholeCanvas(benchmark::State& state) {
  Scene& scene = SceneOf(static_cast<int>(state.range(0)));
  scene.SetZoom(1000);
  const int32_t w = scene.box->ClientWidth(), h = scene.box->ClientHeight();
  for (auto _ : state) benchmark::DoNotOptimize(scene.box->CaptureRegion(0, 0, w, h));
  state.SetBytesProcessed(state.iterations() * (54 + int64_t{w} * h * 4));
}
BENCHMARK(BM_CaptureWholeCanvas)->ArgName("MP")->Arg(12)->Arg(48)->Unit(benchmark::kMillisecond);

// A template holding a decoded 12 or 48 MP photograph, as after loading a
// background, and a canvas of its own.
struct StampScene {
  explicit StampScene(int megapixels) {
    const int32_t w = megapixels == 48 ? 8000 : 4000, h = megapixels == 48 ? 6000 : 3000;
    box = std::make_unique<CartoonBox>(host);
    tmpl.WriteProperty(CartoonObject::kPicture, PropertyValue(PhotoBmp(w, h)));
  }
  BenchHost host;
  std::unique_ptr<CartoonBox> box;
  CartoonObject tmpl;
};

StampScene& StampSceneOf(int megapixels) {
  static std::unique_ptr<StampScene> scene;
  static int held = 0;
  if (!scene || held != megapixels) {
    scene.reset();
    scene = std::make_unique<StampScene>(megapixels);
    held = megapixels;
  }
  return *scene;
}

// One object created from the template and destroyed again. Arg "kept" 1
// keeps an earlier object of the same template alive meanwhile, so the
// pool already holds its image; 0 makes every creation pool it anew.
void BM_CreateObjectFromTemplate(benchmark::State& state) {
  StampScene& scene = StampSceneOf(static_cast<int>(state.range(0)));
  CartoonBox& box = *scene.box;
  const ObjectId kept = state.range(1) ? box.CreateObject(&scene.tmpl, 0, 0) : 0;
  for (auto _ : state) {
    const ObjectId id = box.CreateObject(&scene.tmpl, 0, 0);
    benchmark::DoNotOptimize(id);
    box.DestroyObjects({id});
  }
  if (kept) box.DestroyObjects({kept});
  scene.host.pending.clear();
}
BENCHMARK(BM_CreateObjectFromTemplate)
    ->ArgNames({"MP", "kept"})
    ->Args({12, 0})
    ->Args({12, 1})
    ->Args({48, 0})
    ->Args({48, 1})
    ->Unit(benchmark::kMicrosecond);

// What the first creation from a newly built template image adds once: the
// hash of its content.
void BM_HashTemplateImage(benchmark::State& state) {
  StampScene& scene = StampSceneOf(static_cast<int>(state.range(0)));
  const CanvasImage& image = scene.tmpl.TemplateImage();
  for (auto _ : state) benchmark::DoNotOptimize(ResourcePool::HashImage(image));
  state.SetBytesProcessed(state.iterations() * int64_t{image.width} * image.height * 4);
}
BENCHMARK(BM_HashTemplateImage)->ArgName("MP")->Arg(12)->Arg(48)->Unit(benchmark::kMillisecond);

// The yardstick: copying the capture's number of bytes into a fresh buffer.
void BM_MemcpyOfCaptureSize(benchmark::State& state) {
  const int64_t mp = state.range(0);
  const size_t bytes = 54 + static_cast<size_t>(mp == 48 ? 8000 * 6000 : 4000 * 3000) * 4;
  std::vector<uint8_t> source(bytes, 7);
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> fresh(new uint8_t[bytes]);
    std::memcpy(fresh.get(), source.data(), bytes);
    benchmark::DoNotOptimize(fresh.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyOfCaptureSize)->ArgName("MP")->Arg(12)->Arg(48)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::bench
