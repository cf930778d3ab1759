// The object template (CartoonObject): a hidden control holding a picture
// and drawing settings from which canvas objects are stamped.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "canvas/canvas_host.h"
#include "picture/decode.h"
#include "picture/image.h"
#include "shared/canvas_settings.h"
#include "shared/property_value.h"

namespace vantrel::canvas {

// A property value: integer, truth value, text, or bytes (pictures, sounds,
// font records), as the property's kind says.
using shared::PropertyValue;

class CartoonObject {
 public:
  // Property numbers of the type's own properties (0..7 belong to every
  // control and are kept by the window layer).
  enum Property : int32_t {
    kText = 8,
    kFont = 9,
    kTextColor = 10,
    kPicture = 11,
    kAutoGetTransColor = 12,
    kTransparentColor = 13,
    kPlayGIF = 14,
    kGIFDelay = 15,
    kGIFAutoDestroy = 16,
    kTrendColor = 17,
    kTrendDepth = 18,
    kLight = 19,
    kAlpha = 20,
    kZoom = 21,
    kLayer = 22,
    kAngle = 23,
    kRotateFollow = 24,
    kTurnType = 25,
    kExistTime = 26,
    kCreateSound = 27,
    kDestroySound = 28,
    kCollideAllowed = 29,
    kCollidedSound = 30,
    kType = 31,
  };

  // Defaults of the type. textRenderer may be null (a text then gives the
  // empty image).
  explicit CartoonObject(TextRenderer* textRenderer = nullptr);

  // Write and read properties 8..31 by number with the template's rules
  // (clamps, rebuilds of the template image). Integers and colours are
  // int32_t (a colour as its bit pattern), truth values bool (an int32_t is
  // taken as non-zero), text std::string, pictures, sounds and the font
  // PictureBytes. Writes of unknown numbers or of a value of the wrong kind
  // are ignored; reads of unknown numbers give the integer 0.
  void WriteProperty(int32_t number, const PropertyValue& value);
  PropertyValue ReadProperty(int32_t number) const;

  // The current template image (possibly empty). It is never changed in
  // place: a rebuild replaces it, so objects stamped earlier can keep it.
  const picture::CanvasImage& TemplateImage() const { return Built()->image; }
  // Why the picture gave the empty template image; kNone when it decoded
  // (or the image comes from the text).
  picture::DecodeFailure PictureFailure() const { return Built()->failure; }
  // The same image, shared (never null).
  std::shared_ptr<const picture::CanvasImage> TemplateImageShared() const {
    const std::shared_ptr<const BuiltImage>& built = Built();
    return std::shared_ptr<const picture::CanvasImage>(built, &built->image);
  }
  // Its content hash (ResourcePool::HashImage), computed once per image on
  // first need; safe to call from several threads on one template.
  uint64_t TemplateImageHash() const;

  // Stored values, as CreateObject copies them.
  const std::string& text() const { return text_; }
  const picture::PictureBytes& font() const { return font_; }
  uint32_t textColour() const { return textColour_; }
  const picture::PictureBytes& picture() const { return picture_; }
  bool autoGetTransColour() const { return autoGetTransColour_; }
  uint32_t transparentColour() const { return transparentColour_; }
  bool playGIF() const { return playGIF_; }
  int32_t gifDelay() const { return gifDelay_; }
  int32_t gifAutoDestroy() const { return gifAutoDestroy_; }
  uint32_t trendColour() const { return trendColour_; }
  int32_t trendDepth() const { return trendDepth_; }
  int32_t light() const { return light_; }
  int32_t alpha() const { return alpha_; }
  int32_t zoom() const { return zoom_; }
  int32_t layer() const { return layer_; }
  int32_t angle() const { return angle_; }
  bool rotateFollow() const { return rotateFollow_; }
  int32_t turnType() const { return turnType_; }
  int32_t existTime() const { return existTime_; }
  const picture::PictureBytes& createSound() const { return createSound_; }
  const picture::PictureBytes& destroySound() const { return destroySound_; }
  bool collideAllowed() const { return collideAllowed_; }
  const picture::PictureBytes& collidedSound() const { return collidedSound_; }
  int32_t type() const { return type_; }

 private:
  // The template image, made at each rebuild, and its content hash,
  // computed when first asked for.
  struct BuiltImage {
    picture::CanvasImage image;
    picture::DecodeFailure failure = picture::DecodeFailure::kNone;
    mutable std::once_flag hashOnce;
    mutable uint64_t hash = 0;
  };
  static const std::shared_ptr<const BuiltImage>& EmptyImage();
  // The built image; a template moved from holds none and shows the empty one.
  const std::shared_ptr<const BuiltImage>& Built() const { return image_ ? image_ : EmptyImage(); }
  void RebuildImage();
  // WriteProperty's rules; may throw std::bad_alloc while copying a value.
  void StoreProperty(int32_t number, const PropertyValue& value);
  // The table of properties 8..31: null for other numbers.
  struct PropertyRule;
  static const PropertyRule* FindRule(int32_t number);

  TextRenderer* textRenderer_;
  std::shared_ptr<const BuiltImage> image_;
  std::string text_;
  picture::PictureBytes font_;
  uint32_t textColour_ = 0;
  picture::PictureBytes picture_;
  bool autoGetTransColour_ = false;
  uint32_t transparentColour_ = picture::NoColour;
  bool playGIF_ = false;
  int32_t gifDelay_ = 0;
  int32_t gifAutoDestroy_ = 0;
  uint32_t trendColour_ = 0xFFFFFF;
  int32_t trendDepth_ = 0;
  int32_t light_ = 0;
  int32_t alpha_ = 0;
  int32_t zoom_ = shared::kNaturalZoom;
  int32_t layer_ = 0;
  int32_t angle_ = 0;
  bool rotateFollow_ = false;
  int32_t turnType_ = 0;
  int32_t existTime_ = 0;
  picture::PictureBytes createSound_;
  picture::PictureBytes destroySound_;
  bool collideAllowed_ = false;
  picture::PictureBytes collidedSound_;
  int32_t type_ = 0;
};

}  // namespace vantrel::canvas
