// Random operation sequences on a canvas (CartoonBox) in a fake window:
// objects created from a few templates and destroyed, zoomed, faded and
// moved between layers at extreme values, every mouse event at any point,
// timer ticks across the wrap of the millisecond counter, renders and
// captures, and event handlers that destroy objects, create new ones or
// close the window. After every step the canvas must keep its promises:
// drawing order by layer with the newest object on top of its layer, ids
// unique and positive, a destroyed object gone, a hit object existing, and
// a capture equal to the BMP of the same rectangle rendered.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "canvas/cartoon_box.h"
#include "canvas/cartoon_object.h"
#include "picture/bmp_writer.h"
#include "tests/support/fixture_writers.h"

namespace {

using namespace vantrel;
using canvas::CartoonBox;
using canvas::CartoonObject;
using canvas::ObjectId;

void Check(bool promise) {
  if (!promise) __builtin_trap();
}

// The pictures the templates are made from: an opaque 32-bit BMP, a
// two-frame animation with a transparent index, a one-frame GIF.
const std::vector<picture::PictureBytes>& Pictures() {
  static const std::vector<picture::PictureBytes> pictures = [] {
    std::vector<picture::PictureBytes> p;
    std::vector<uint32_t> words(6 * 4);
    for (size_t i = 0; i < words.size(); ++i) words[i] = uint32_t(0x102030u * (i + 1)) & 0xFFFFFFu;
    p.push_back(picture::WriteBmp32(words.data(), 6, 4));

    testing::GifFixture gif;
    gif.width = 5;
    gif.height = 5;
    gif.globalPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    testing::GifImage a;
    a.width = 5;
    a.height = 5;
    for (int i = 0; i < 25; ++i) a.indices.push_back(static_cast<uint8_t>(i % 4));
    a.control = testing::GifControl{2, true, 0, 3};
    testing::GifImage b = a;
    b.left = 1;
    b.width = 3;
    b.height = 2;
    b.indices.assign(6, 2);
    b.control = testing::GifControl{0, false, 0, 1};
    gif.images = {a, b};
    p.push_back(testing::WriteGif(gif));
    gif.width = 3;
    gif.height = 3;
    a.width = 3;
    a.height = 3;
    a.indices.assign(9, 1);
    a.indices[4] = 3;
    a.control.reset();
    gif.images = {a};
    p.push_back(testing::WriteGif(gif));
    return p;
  }();
  return pictures;
}

int32_t AnyInt(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return in.ConsumeIntegralInRange<int32_t>(-8, 300);
    case 1: return in.ConsumeIntegralInRange<int32_t>(-100000, 100000);
    case 2:
      return in.PickValueInArray({std::numeric_limits<int32_t>::min(),
                                  std::numeric_limits<int32_t>::max(), -1, 0, 1, 1000, 32767,
                                  -32768});
    default: return in.ConsumeIntegral<int32_t>();
  }
}

// A zoom: within 50 times either way, or a value the canvas must refuse
// cheaply. Zooms between (a 6 x 4 picture 3000 times as large is within the
// frame limit) would only spend the run filling large frames.
int32_t AnyZoom(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange(0, 7) == 0)
    return in.PickValueInArray({std::numeric_limits<int32_t>::min(),
                                std::numeric_limits<int32_t>::max(), -1, 0, 1, 2000000000,
                                -2000000000});
  return in.ConsumeIntegralInRange<int32_t>(-50000, 50000);
}

// A point mostly on or near the client area, at times anywhere.
int32_t Coordinate(FuzzedDataProvider& in, int32_t extent) {
  if (in.ConsumeIntegralInRange(0, 7) == 0) return AnyInt(in);
  return in.ConsumeIntegralInRange<int32_t>(-4, extent + 4);
}

// The window around the canvas: its size, the pointer, the tick, and the
// handlers of the canvas events, which the input drives.
class FakeWindow : public canvas::CanvasHost {
 public:
  explicit FakeWindow(FuzzedDataProvider& in) : in_(in) {
    tick = 0xFFFFFFFFu - in.ConsumeIntegralInRange<uint32_t>(0, 3000);
    width = in.ConsumeIntegralInRange(0, 160);
    height = in.ConsumeIntegralInRange(0, 160);
  }

  // Rectangles of objects at extreme positions are cut at the 32-bit range
  // and may come out empty, never turned inside out.
  void InvalidateRect(const canvas::ClientRect& rect) override {
    Check(rect.left <= rect.right && rect.top <= rect.bottom);
  }
  void RepaintPendingNow() override {}
  uint32_t TickMs() override { return tick; }
  bool IsPointerOverCanvas() override { return pointerOver; }
  bool WindowExists() override { return exists; }
  uint32_t FaceColour() override { return 0xEFEFEF; }
  void ControlSize(int32_t* w, int32_t* h) override {
    *w = width;
    *h = height;
  }
  void PlaySound(const picture::PictureBytes&) override {}

  void RaiseEvent(int32_t index, std::span<const int32_t> args) override {
    Check(exists);  // no event after the window is gone
    Check(index >= 0 && index <= 16);
    if (!box || depth_ >= 3 || in_.remaining_bytes() == 0) return;
    ++depth_;
    const ObjectId subject = args.empty() ? 0 : args[0];
    switch (in_.ConsumeIntegralInRange(0, 7)) {
      case 0:
        if (index != canvas::kCanvasMouseMoved) box->DestroyObjects({subject});
        break;
      case 1:
        if (box->ObjectCount() > 0) box->DestroyObjects({box->Objects().front().id});
        break;
      case 2:
        if (templates && !templates->empty())
          box->CreateObject(
              &(*templates)[in_.ConsumeIntegralInRange<size_t>(0, templates->size() - 1)],
              Coordinate(in_, width), Coordinate(in_, height));
        break;
      case 3:
        exists = false;  // the handler closes the window
        break;
      case 4:
        if (index != canvas::kCanvasMouseMoved) box->SetObjectLayer(subject, AnyInt(in_));
        break;
      case 5:
        if (index != canvas::kCanvasMouseMoved) box->SetObjectZoom(subject, AnyZoom(in_));
        break;
      default: break;  // most handlers do nothing
    }
    --depth_;
  }

  uint32_t tick = 0;
  int32_t width = 0, height = 0;
  bool pointerOver = true;
  bool exists = true;
  CartoonBox* box = nullptr;
  const std::vector<CartoonObject>* templates = nullptr;

 private:
  FuzzedDataProvider& in_;
  int depth_ = 0;
};

// Drawing order by layer, ids unique and positive, each listed object found.
void CheckObjects(const CartoonBox& box) {
  const std::vector<canvas::ObjectView> objects = box.Objects();
  Check(objects.size() == box.ObjectCount());
  std::set<ObjectId> ids;
  for (size_t i = 0; i < objects.size(); ++i) {
    Check(objects[i].id > 0);
    Check(ids.insert(objects[i].id).second);
    if (i > 0) Check(objects[i - 1].layer <= objects[i].layer);
    Check(box.Object(objects[i].id).has_value());
  }
}

// The object id is the topmost of its layer.
void CheckOnTopOfItsLayer(const CartoonBox& box, ObjectId id) {
  const std::vector<canvas::ObjectView> objects = box.Objects();
  const auto it = std::find_if(objects.begin(), objects.end(),
                               [id](const canvas::ObjectView& v) { return v.id == id; });
  if (it == objects.end()) return;  // a handler destroyed it
  const auto next = it + 1;
  Check(next == objects.end() || next->layer > it->layer);
}

// A capture is the BMP of the same rectangle (cut to the client area) rendered.
void CheckCapture(CartoonBox& box, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
  const picture::PictureBytes capture = box.CaptureRegion(x, y, w, h, colour);
  const int64_t cw = box.ClientWidth(), ch = box.ClientHeight();
  canvas::ClientRect rect;
  rect.left = static_cast<int32_t>(std::clamp<int64_t>(x, 0, cw));
  rect.top = static_cast<int32_t>(std::clamp<int64_t>(y, 0, ch));
  rect.right = static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} + w, 0, cw));
  rect.bottom = static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} + h, 0, ch));
  if (rect.empty()) {
    Check(capture.empty());
    return;
  }
  const std::optional<canvas::RegionBuffer> region = box.RenderRegion(rect, colour);
  Check(region.has_value());
  Check(region->width == rect.right - rect.left && region->height == rect.bottom - rect.top);
  for (const uint32_t p : region->pixels) Check((p >> 24) == 0);
  Check(capture == picture::WriteBmp32(region->pixels.data(), region->width, region->height));
}

void WriteSomeProperties(FuzzedDataProvider& in, CartoonObject& tmpl) {
  const int writes = in.ConsumeIntegralInRange(0, 4);
  for (int i = 0; i < writes; ++i) {
    const int32_t number = in.PickValueInArray(
        {CartoonObject::kAutoGetTransColor, CartoonObject::kTransparentColor,
         CartoonObject::kPlayGIF, CartoonObject::kGIFDelay, CartoonObject::kGIFAutoDestroy,
         CartoonObject::kAlpha, CartoonObject::kZoom, CartoonObject::kLayer,
         CartoonObject::kExistTime});
    tmpl.WriteProperty(number, number == CartoonObject::kZoom ? AnyZoom(in) : AnyInt(in));
  }
}

// One input's run: the steps it asks for on one canvas.
class Steps {
 public:
  Steps(FuzzedDataProvider& in, CartoonBox& box, FakeWindow& window,
        std::vector<CartoonObject>& templates)
      : in_(in), box_(box), window_(window), templates_(templates) {}

  void Next() {
    before_ = box_.Objects();
    const int kind = in_.ConsumeIntegralInRange(0, 19);
    if (kind <= 5) {
      ObjectStep(kind);
    } else if (kind <= 11) {
      MouseStep(kind - 6, Coordinate(in_, box_.ClientWidth()),
                Coordinate(in_, box_.ClientHeight()));
    } else if (kind <= 14) {
      TimerStep(kind - 12);
    } else if (kind <= 18) {
      DrawingStep(kind - 15);
    } else {
      WriteSomeProperties(in_, PickTemplate());
    }
  }

 private:
  CartoonObject& PickTemplate() {
    return templates_[in_.ConsumeIntegralInRange<size_t>(0, templates_.size() - 1)];
  }
  // Mostly an object the canvas holds, at times any number.
  ObjectId PickId() {
    if (before_.empty() || in_.ConsumeIntegralInRange(0, 9) == 0) return AnyInt(in_);
    return before_[in_.ConsumeIntegralInRange<size_t>(0, before_.size() - 1)].id;
  }

  void ObjectStep(int kind) {
    switch (kind) {
      case 0:
      case 1: {
        CartoonObject& tmpl = PickTemplate();
        const ObjectId id =
            box_.CreateObject(&tmpl, Coordinate(in_, box_.ClientWidth()),
                              Coordinate(in_, box_.ClientHeight()), in_.ConsumeBool());
        if (id > 0) CheckOnTopOfItsLayer(box_, id);
        break;
      }
      case 2: {
        std::vector<ObjectId> ids;
        const int n = in_.ConsumeIntegralInRange(1, 3);
        for (int i = 0; i < n; ++i) ids.push_back(PickId());
        box_.DestroyObjects(ids);
        // A destroyed object is gone for good: ids are never given again.
        if (window_.exists)
          for (const ObjectId id : ids) Check(!box_.Object(id).has_value());
        break;
      }
      case 3: {
        const ObjectId id = PickId();
        if (in_.ConsumeBool()) {
          box_.SetObjectZoom(id, AnyZoom(in_));
        } else {
          box_.SetObjectZoom(id, AnyZoom(in_), AnyZoom(in_));
        }
        break;
      }
      case 4: box_.SetObjectAlpha(PickId(), AnyInt(in_)); break;
      default: {
        // An object moved to another layer goes on top of it; writing the
        // layer it has already leaves it where it is.
        const ObjectId id = PickId();
        const std::optional<canvas::ObjectView> old = box_.Object(id);
        const int32_t layer = AnyInt(in_);
        box_.SetObjectLayer(id, layer);
        if (old && old->layer != layer) CheckOnTopOfItsLayer(box_, id);
        break;
      }
    }
  }

  void MouseStep(int kind, int32_t x, int32_t y) {
    switch (kind) {
      case 0: box_.OnLeftButtonDown(x, y); break;
      case 1: box_.OnLeftButtonUp(x, y); break;
      case 2: box_.OnLeftDoubleClick(x, y); break;
      case 3: box_.OnRightButtonDown(x, y); break;
      case 4: box_.OnRightButtonUp(x, y); break;
      default: box_.OnMouseMove(x, y, in_.ConsumeBool()); break;
    }
  }

  void TimerStep(int kind) {
    if (kind == 2) {
      window_.pointerOver = in_.ConsumeBool();
      return;
    }
    // Ticks of about the timer's 5 ms, at times a long pause.
    const int ticks = in_.ConsumeIntegralInRange(1, 8);
    for (int i = 0; i < ticks && window_.exists; ++i) {
      window_.tick += in_.ConsumeBool() ? 5 : in_.ConsumeIntegralInRange<uint32_t>(0, 2000);
      box_.OnTimerTick();
    }
  }

  void DrawingStep(int kind) {
    const int32_t cw = box_.ClientWidth(), ch = box_.ClientHeight();
    switch (kind) {
      case 0: {
        const ObjectId hit = box_.ObjectAtPoint(Coordinate(in_, cw), Coordinate(in_, ch));
        Check(hit == -1 || (hit > 0 && box_.Object(hit).has_value()));
        break;
      }
      case 1: {
        const uint32_t colour =
            in_.ConsumeBool() ? picture::NoColour : in_.ConsumeIntegral<uint32_t>() & 0xFFFFFFu;
        CheckCapture(box_, Coordinate(in_, cw), Coordinate(in_, ch), Coordinate(in_, cw),
                     Coordinate(in_, ch), colour);
        break;
      }
      case 2:
        window_.width = in_.ConsumeIntegralInRange(0, 160);
        window_.height = in_.ConsumeIntegralInRange(0, 160);
        box_.OnResized();
        break;
      default: SettingStep(); break;
    }
  }

  void SettingStep() {
    const std::vector<picture::PictureBytes>& pictures = Pictures();
    switch (in_.ConsumeIntegralInRange(0, 3)) {
      case 0: box_.SetBorder(AnyInt(in_)); break;
      case 1: box_.SetBackColour(in_.ConsumeIntegral<uint32_t>()); break;
      case 2: box_.SetPicDrawMode(AnyInt(in_)); break;
      default:
        box_.SetPic(in_.ConsumeBool()
                        ? pictures[in_.ConsumeIntegralInRange<size_t>(0, pictures.size() - 1)]
                        : picture::PictureBytes{});
        break;
    }
  }

  FuzzedDataProvider& in_;
  CartoonBox& box_;
  FakeWindow& window_;
  std::vector<CartoonObject>& templates_;
  std::vector<canvas::ObjectView> before_;  // the objects when the step began
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::vector<picture::PictureBytes>& pictures = Pictures();
  std::vector<CartoonObject> templates(3);
  for (CartoonObject& tmpl : templates) {
    tmpl.WriteProperty(CartoonObject::kPicture,
                       pictures[in.ConsumeIntegralInRange<size_t>(0, pictures.size() - 1)]);
    WriteSomeProperties(in, tmpl);
  }

  FakeWindow window(in);
  window.templates = &templates;
  auto box = std::make_unique<CartoonBox>(window);
  window.box = box.get();
  Steps steps(in, *box, window, templates);
  for (int step = 0; step < 200 && in.remaining_bytes() > 0 && window.exists; ++step) {
    steps.Next();
    if (!window.exists) break;  // the window deletes the canvas once the call has returned
    CheckObjects(*box);
  }
  window.box = nullptr;
  box.reset();
  return 0;
}
