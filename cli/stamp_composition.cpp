#include "cli/stamp_composition.h"

#include <algorithm>
#include <utility>

#include "assets/embedded_assets.h"

namespace vantrel::cli {

using canvas::CartoonObject;
using picture::PictureBytes;

namespace {

constexpr uint32_t kBlack = 0x000000;

// True when frame 0 of the image has no transparent colour and no pixel
// with any transparency.
bool FirstFrameOpaque(const picture::CanvasImage& image) {
  if (!image.usable()) return false;
  const picture::ImageFrame& frame = image.frames[0];
  if (frame.transparentColour != picture::NoColour) return false;
  const uint32_t* p = frame.pixels.data();
  const size_t n = frame.pixels.size();
  if (n < static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) return false;
  uint32_t any = 0;
  for (size_t i = 0; i < n; ++i) any |= p[i];
  return (any >> 24) == 0;
}

}  // namespace

void ApplyStoredTemplateSettings(CartoonObject& tmpl) {
  tmpl.WriteProperty(CartoonObject::kTransparentColor, static_cast<int32_t>(kBlack));
  tmpl.WriteProperty(CartoonObject::kZoom, shared::kNaturalZoom);
  tmpl.WriteProperty(CartoonObject::kAlpha, int32_t{0});
  tmpl.WriteProperty(CartoonObject::kLayer, int32_t{0});
  tmpl.WriteProperty(CartoonObject::kAutoGetTransColor, false);
  tmpl.WriteProperty(CartoonObject::kTrendColor, static_cast<int32_t>(0xFFFFFF));
}

std::unique_ptr<const CartoonObject> MakeWatermarkTemplate(PictureBytes bytes,
                                                           picture::DecodeFailure* failure) {
  auto tmpl = std::make_unique<CartoonObject>();
  ApplyStoredTemplateSettings(*tmpl);
  tmpl->WriteProperty(CartoonObject::kPicture, std::move(bytes));
  tmpl->WriteProperty(CartoonObject::kLayer, shared::kWatermarkLayer);
  if (failure) *failure = tmpl->PictureFailure();
  if (!tmpl->TemplateImage().usable()) return nullptr;
  return tmpl;
}

std::unique_ptr<CartoonObject> MakeBackgroundTemplate(PictureBytes bytes) {
  auto tmpl = std::make_unique<CartoonObject>();
  ApplyStoredTemplateSettings(*tmpl);
  tmpl->WriteProperty(CartoonObject::kTransparentColor, static_cast<int32_t>(picture::NoColour));
  // The caller's bytes go with the temporary value; the template keeps its copy.
  tmpl->WriteProperty(CartoonObject::kPicture, canvas::PropertyValue(std::move(bytes)));
  tmpl->WriteProperty(CartoonObject::kLayer, shared::kBackgroundLayer);
  return tmpl;
}

bool StampComposition::Build(PictureBytes background, const CartoonObject& watermark,
                             const Placement& placement, int32_t transparency) {
  // The template and its copy of the bytes go once the canvas holds the
  // decoded image.
  return Build(*MakeBackgroundTemplate(std::move(background)), watermark, placement, transparency);
}

bool StampComposition::Build(const CartoonObject& background, const CartoonObject& watermark,
                             const Placement& placement, int32_t transparency) {
  // The canvas starts without a client area, so no background surface is
  // made before the picture's size is known.
  host_.SetControlSize(0, 0);
  box_ = std::make_unique<canvas::CartoonBox>(host_);
  box_->SetBorder(shared::kCanvasBorder);
  box_->SetBackColour(picture::NoColour);
  box_->SetPic(assets::SamplePhoto());
  box_->SetPicDrawMode(0);

  if (!background.TemplateImage().usable()) return false;
  opaqueCover_ = FirstFrameOpaque(background.TemplateImage());
  const canvas::ObjectId backgroundId = box_->CreateObject(&background, 0, 0);

  const int32_t bw = box_->GetObjectWidth(backgroundId);
  const int32_t bh = box_->GetObjectHeight(backgroundId);
  if (bw <= 0 || bh <= 0) return false;
  const int32_t inset = 2 * canvas::BorderInset(shared::kCanvasBorder);
  const int32_t outerW =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{bw} + inset, 0, shared::kControlSizeLimit));
  const int32_t outerH =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{bh} + inset, 0, shared::kControlSizeLimit));
  width_ = std::max(0, outerW - inset);
  height_ = std::max(0, outerH - inset);

  int32_t x = placement.x;
  int32_t y = placement.y;
  if (placement.anchor != Anchor::kNone) {
    const picture::CanvasImage& wm = watermark.TemplateImage();
    AnchorPosition(placement.anchor, placement.margin, width_, height_, wm.width, wm.height, &x,
                   &y);
  }
  const canvas::ObjectId watermarkId = box_->CreateObject(&watermark, x, y);
  box_->SetObjectAlpha(watermarkId, transparency);
  box_->SetObjectLayer(watermarkId, shared::kWatermarkLayer);

  host_.SetControlSize(outerW, outerH);
  // Where the background lets the surface show through, the surface must
  // exist at the new size, as the window's resize makes it.
  if (!opaqueCover_) box_->OnResized();
  return width_ > 0 && height_ > 0;
}

const uint32_t* StampComposition::Rows(int32_t top, int32_t bottom) {
  band_.reset();
  if (!box_ || top < 0 || bottom > height_ || top >= bottom) return nullptr;
  // Over an opaque background that covers everything, the fill under the
  // objects never shows: any fill gives the same words as the surface.
  band_ = box_->RenderRegion(canvas::ClientRect{0, top, width_, bottom},
                             opaqueCover_ ? shared::kFaceColour : picture::NoColour);
  if (!band_ || band_->width != width_ || band_->height != bottom - top) return nullptr;
  return band_->pixels.data();
}

}  // namespace vantrel::cli
