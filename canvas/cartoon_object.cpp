// The object template: its properties 8..31 by number, their write rules,
// and the template image rebuilt from the text or the picture.
#include "canvas/cartoon_object.h"

#include <algorithm>
#include <new>

#include "picture/decode.h"
#include "canvas/resource_pool.h"

namespace vantrel::canvas {
namespace {

// The value as an integer (colours are passed as their 32-bit pattern).
const int32_t* AsInt(const PropertyValue& v) { return std::get_if<int32_t>(&v); }

// Truth values are accepted as bool or as an integer (non-zero is true).
bool ReadTruth(const PropertyValue& v, bool* out) {
  if (const bool* b = std::get_if<bool>(&v)) {
    *out = *b;
    return true;
  }
  if (const int32_t* i = AsInt(v)) {
    *out = *i != 0;
    return true;
  }
  return false;
}

const picture::PictureBytes* AsBytes(const PropertyValue& v) { return std::get_if<picture::PictureBytes>(&v); }

PropertyValue Colour(uint32_t c) { return static_cast<int32_t>(c); }

}  // namespace

CartoonObject::CartoonObject(TextRenderer* textRenderer)
    : textRenderer_(textRenderer), image_(EmptyImage()) {}

const std::shared_ptr<const CartoonObject::BuiltImage>& CartoonObject::EmptyImage() {
  static const std::shared_ptr<const BuiltImage> empty = std::make_shared<const BuiltImage>();
  return empty;
}

void CartoonObject::RebuildImage() {
  try {
    auto built = std::make_shared<BuiltImage>();
    if (!text_.empty()) {
      if (textRenderer_) built->image = textRenderer_->DrawText(text_, font_, textColour_);
    } else {
      // A transparent colour, given or taken from the corner, is how a
      // picture without transparency of its own is made see-through (the
      // watermark); a picture with its own keeps that instead, whole. With
      // no transparent colour (the background) a PNG is flattened onto its
      // bKGD colour.
      const bool seeThrough = transparentColour_ != picture::NoColour || autoGetTransColour_;
      built->image = picture::DecodePicture(
          picture_, transparentColour_, autoGetTransColour_, &built->failure, picture::DecodeLimits{},
          seeThrough ? picture::OwnTransparency::kKeep
                     : picture::OwnTransparency::kFlattenOntoBackground);
    }
    image_ = std::move(built);
  } catch (const std::bad_alloc&) {
    image_ = EmptyImage();
  }
}

uint64_t CartoonObject::TemplateImageHash() const {
  const BuiltImage& built = *Built();
  std::call_once(built.hashOnce, [&built] { built.hash = ResourcePool::HashImage(built.image); });
  return built.hash;
}

void CartoonObject::WriteProperty(int32_t number, const PropertyValue& value) {
  try {
    StoreProperty(number, value);
  } catch (const std::bad_alloc&) {
    // No memory for the copy of a text or bytes value: the property keeps
    // its value, except the picture, which becomes no picture (and the
    // template image empty) rather than go on showing the previous one.
    if (number == kPicture) {
      picture_ = picture::PictureBytes();
      RebuildImage();
    }
  }
}

void CartoonObject::StoreProperty(int32_t number, const PropertyValue& value) {
  const int32_t* i = AsInt(value);
  const picture::PictureBytes* bytes = AsBytes(value);
  bool truth = false;
  switch (number) {
    case kText:
      if (const std::string* s = std::get_if<std::string>(&value)) {
        text_ = *s;
        RebuildImage();
      }
      break;
    case kFont:
      if (bytes) {
        font_ = *bytes;
        RebuildImage();
      }
      break;
    case kTextColor:
      if (i && static_cast<uint32_t>(*i) != textColour_) {
        textColour_ = static_cast<uint32_t>(*i);
        RebuildImage();
      }
      break;
    case kPicture:
      if (bytes) {
        picture_ = *bytes;
        RebuildImage();
      }
      break;
    case kAutoGetTransColor:
      if (ReadTruth(value, &truth)) {
        autoGetTransColour_ = truth;
        RebuildImage();
      }
      break;
    case kTransparentColor:
      if (i) {
        transparentColour_ = static_cast<uint32_t>(*i);
        RebuildImage();
      }
      break;
    case kPlayGIF:
      if (ReadTruth(value, &truth)) playGIF_ = truth;
      break;
    case kGIFDelay:
      if (i) gifDelay_ = std::max(*i, 0);
      break;
    case kGIFAutoDestroy:
      if (i) gifAutoDestroy_ = *i;
      break;
    case kTrendColor:
      if (i) trendColour_ = static_cast<uint32_t>(*i);
      break;
    case kTrendDepth:
      if (i) trendDepth_ = std::clamp(*i, 0, 100);
      break;
    case kLight:
      if (i) light_ = *i;
      break;
    case kAlpha:
      if (i) alpha_ = std::clamp(*i, 0, 100);
      break;
    case kZoom:
      if (i) zoom_ = std::max(*i, 0);
      break;
    case kLayer:
      if (i) layer_ = *i;
      break;
    case kAngle:
      if (i) angle_ = std::clamp(*i, -360, 360);
      break;
    case kRotateFollow:
      if (ReadTruth(value, &truth)) rotateFollow_ = truth;
      break;
    case kTurnType:
      if (i) turnType_ = std::clamp(*i, 0, 3);
      break;
    case kExistTime:
      if (i) existTime_ = std::max(*i, 0);
      break;
    case kCreateSound:
      if (bytes) createSound_ = *bytes;
      break;
    case kDestroySound:
      if (bytes) destroySound_ = *bytes;
      break;
    case kCollideAllowed:
      if (ReadTruth(value, &truth)) collideAllowed_ = truth;
      break;
    case kCollidedSound:
      if (bytes) collidedSound_ = *bytes;
      break;
    case kType:
      if (i) type_ = *i;
      break;
    default:
      break;  // 0..7 belong to the window layer; others do not exist
  }
}

PropertyValue CartoonObject::ReadProperty(int32_t number) const {
  switch (number) {
    case kText: return text_;
    case kFont: return font_;
    case kTextColor: return Colour(textColour_);
    case kPicture: return picture_;
    case kAutoGetTransColor: return autoGetTransColour_;
    case kTransparentColor: return Colour(transparentColour_);
    case kPlayGIF: return playGIF_;
    case kGIFDelay: return gifDelay_;
    case kGIFAutoDestroy: return gifAutoDestroy_;
    case kTrendColor: return Colour(trendColour_);
    case kTrendDepth: return trendDepth_;
    case kLight: return light_;
    case kAlpha: return alpha_;
    case kZoom: return zoom_;
    case kLayer: return layer_;
    case kAngle: return angle_;
    case kRotateFollow: return rotateFollow_;
    case kTurnType: return turnType_;
    case kExistTime: return existTime_;
    case kCreateSound: return createSound_;
    case kDestroySound: return destroySound_;
    case kCollideAllowed: return collideAllowed_;
    case kCollidedSound: return collidedSound_;
    case kType: return type_;
    default: return PropertyValue{};
  }
}

}  // namespace vantrel::canvas
