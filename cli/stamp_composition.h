// One stamped picture, composed on a canvas set up exactly as the window's
// canvas is when it saves: the same background surface settings, the same
// object template settings, the same objects, rendered band by band.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "canvas/canvas_host.h"
#include "canvas/cartoon_box.h"
#include "canvas/cartoon_object.h"
#include "cli/stamp_options.h"
#include "picture/band_writers.h"
#include "picture/decode.h"
#include "picture/image.h"
#include "shared/canvas_settings.h"

namespace vantrel::cli {

// The canvas is set up as the window's: shared::kCanvasBorder,
// shared::kControlSizeLimit and shared::kFaceColour.

// A canvas window that is never shown: fixed size, no repaints, no pointer,
// no timer, no sounds, no event handlers.
class HeadlessCanvasHost : public canvas::CanvasHost {
 public:
  void SetControlSize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
  }
  void InvalidateRect(const canvas::ClientRect&) override {}
  void RepaintPendingNow() override {}
  uint32_t TickMs() override { return 0; }
  bool IsPointerOverCanvas() override { return false; }
  bool WindowExists() override { return true; }
  uint32_t FaceColour() override { return shared::kFaceColour; }
  void ControlSize(int32_t* width, int32_t* height) override {
    *width = width_;
    *height = height_;
  }
  void RaiseEvent(int32_t, std::span<const int32_t>) override {}
  void PlaySound(const picture::PictureBytes&) override {}

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// The object template as the window stores it: black as the transparent
// colour, natural zoom, alpha 0, layer 0, no automatic transparent colour.
void ApplyStoredTemplateSettings(canvas::CartoonObject& tmpl);

// The watermark's template: the stored settings, the watermark's bytes,
// the watermark's layer. Decoded once; CreateObject only reads it, so one template serves
// every picture of a batch at once. Null when the bytes do not decode; then
// *failure (when given) says why.
std::unique_ptr<const canvas::CartoonObject> MakeWatermarkTemplate(
    picture::PictureBytes bytes, picture::DecodeFailure* failure = nullptr);

// The background's template: the stored settings, no transparent colour (so
// its own black pixels stay), the background's bytes, layer 1.
std::unique_ptr<canvas::CartoonObject> MakeBackgroundTemplate(picture::PictureBytes bytes);

// Where the watermark goes, as asked on the command line.
struct Placement {
  Anchor anchor = Anchor::kNone;  // kNone: at (x, y)
  int32_t margin = 0;
  int32_t x = 0;
  int32_t y = 0;
};

class StampComposition : public picture::RowSource {
 public:
  // Stamps the watermark on the background bytes (taken over and freed as
  // soon as they are decoded). False when the background does not decode.
  bool Build(picture::PictureBytes background, const canvas::CartoonObject& watermark,
             const Placement& placement, int32_t transparency);
  // The same from the background's template (see MakeBackgroundTemplate),
  // decoded already or not.
  bool Build(const canvas::CartoonObject& background, const canvas::CartoonObject& watermark,
             const Placement& placement, int32_t transparency);

  // Size of the picture written: the canvas's client area.
  int32_t width() const override { return width_; }
  int32_t height() const override { return height_; }

  // Rows [top, bottom) of the picture, words B, G, R, 0, rendered through
  // the canvas.
  const uint32_t* Rows(int32_t top, int32_t bottom) override;

 private:
  HeadlessCanvasHost host_;
  std::unique_ptr<canvas::CartoonBox> box_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  // The background covers the whole client area with opaque pixels, so the
  // canvas's background surface never shows and need not be built.
  bool opaqueCover_ = false;
  std::optional<canvas::RegionBuffer> band_;
};

}  // namespace vantrel::cli
