// The object template: its properties 8..31 by number, their write rules,
// and the template image rebuilt from the text or the picture.
#include "canvas/cartoon_object.h"

#include <algorithm>
#include <limits>
#include <new>
#include <variant>

#include "canvas/resource_pool.h"
#include "picture/decode.h"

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

const picture::PictureBytes* AsBytes(const PropertyValue& v) {
  return std::get_if<picture::PictureBytes>(&v);
}

PropertyValue Colour(uint32_t c) { return static_cast<int32_t>(c); }

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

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
      built->image =
          picture::DecodePicture(picture_, transparentColour_, autoGetTransColour_, &built->failure,
                                 picture::DecodeLimits{},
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

// How one property is written and read: where it is kept (whose type is
// the kind of value it takes), the range an integer is held within, and
// whether the template image is built again after a write.
struct CartoonObject::PropertyRule {
  enum class Rebuild { kNever, kAlways, kWhenChanged };
  using Field =
      std::variant<std::string CartoonObject::*, picture::PictureBytes CartoonObject::*,
                   uint32_t CartoonObject::*, bool CartoonObject::*, int32_t CartoonObject::*>;
  int32_t number;
  Field field;
  Rebuild rebuild = Rebuild::kNever;
  int32_t lo = std::numeric_limits<int32_t>::min();
  int32_t hi = std::numeric_limits<int32_t>::max();
};

const CartoonObject::PropertyRule* CartoonObject::FindRule(int32_t number) {
  using R = PropertyRule::Rebuild;
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // Texts, fonts and pictures are taken as text and bytes, colours as their
  // 32-bit pattern, truth values as bool or integer (non-zero is true).
  // Properties 0..7 belong to the window layer.
  static const PropertyRule kRules[] = {
      {kText, &CartoonObject::text_, R::kAlways},
      {kFont, &CartoonObject::font_, R::kAlways},
      {kTextColor, &CartoonObject::textColour_, R::kWhenChanged},
      {kPicture, &CartoonObject::picture_, R::kAlways},
      {kAutoGetTransColor, &CartoonObject::autoGetTransColour_, R::kAlways},
      {kTransparentColor, &CartoonObject::transparentColour_, R::kAlways},
      {kPlayGIF, &CartoonObject::playGIF_},
      {kGIFDelay, &CartoonObject::gifDelay_, R::kNever, 0, kMax},
      {kGIFAutoDestroy, &CartoonObject::gifAutoDestroy_},
      {kTrendColor, &CartoonObject::trendColour_},
      {kTrendDepth, &CartoonObject::trendDepth_, R::kNever, 0, 100},
      {kLight, &CartoonObject::light_},
      {kAlpha, &CartoonObject::alpha_, R::kNever, 0, 100},
      {kZoom, &CartoonObject::zoom_, R::kNever, 0, kMax},
      {kLayer, &CartoonObject::layer_},
      {kAngle, &CartoonObject::angle_, R::kNever, -360, 360},
      {kRotateFollow, &CartoonObject::rotateFollow_},
      {kTurnType, &CartoonObject::turnType_, R::kNever, 0, 3},
      {kExistTime, &CartoonObject::existTime_, R::kNever, 0, kMax},
      {kCreateSound, &CartoonObject::createSound_},
      {kDestroySound, &CartoonObject::destroySound_},
      {kCollideAllowed, &CartoonObject::collideAllowed_},
      {kCollidedSound, &CartoonObject::collidedSound_},
      {kType, &CartoonObject::type_},
  };
  for (const PropertyRule& rule : kRules)
    if (rule.number == number) return &rule;
  return nullptr;
}

void CartoonObject::StoreProperty(int32_t number, const PropertyValue& value) {
  const PropertyRule* rule = FindRule(number);
  if (!rule) return;
  bool stored = false, changed = false;
  std::visit(Overloaded{
                 [&](std::string CartoonObject::*m) {
                   if (const std::string* s = std::get_if<std::string>(&value)) {
                     this->*m = *s;
                     stored = true;
                   }
                 },
                 [&](picture::PictureBytes CartoonObject::*m) {
                   if (const picture::PictureBytes* b = AsBytes(value)) {
                     this->*m = *b;
                     stored = true;
                   }
                 },
                 [&](uint32_t CartoonObject::*m) {
                   if (const int32_t* i = AsInt(value)) {
                     changed = this->*m != static_cast<uint32_t>(*i);
                     this->*m = static_cast<uint32_t>(*i);
                     stored = true;
                   }
                 },
                 [&](bool CartoonObject::*m) { stored = ReadTruth(value, &(this->*m)); },
                 [&](int32_t CartoonObject::*m) {
                   if (const int32_t* i = AsInt(value)) {
                     this->*m = std::clamp(*i, rule->lo, rule->hi);
                     stored = true;
                   }
                 },
             },
             rule->field);
  using R = PropertyRule::Rebuild;
  if ((rule->rebuild == R::kAlways && stored) || (rule->rebuild == R::kWhenChanged && changed))
    RebuildImage();
}

PropertyValue CartoonObject::ReadProperty(int32_t number) const {
  const PropertyRule* rule = FindRule(number);
  if (!rule) return PropertyValue{};
  return std::visit(Overloaded{
                        [&](uint32_t CartoonObject::*m) { return Colour(this->*m); },
                        [&](auto m) { return PropertyValue(this->*m); },
                    },
                    rule->field);
}

}  // namespace vantrel::canvas
