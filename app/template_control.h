// The object template as a control: a faceless control holding a
// CartoonObject with its stored settings. Properties 0..7 are the control's,
// 8..31 the template's.
#pragma once

#include <QWidget>

#include "app/control.h"
#include "canvas/cartoon_object.h"

namespace vantrel::app {

// Draws a template's text with QPainter in the default GUI font.
class QtTextRenderer : public canvas::TextRenderer {
 public:
  picture::CanvasImage DrawText(const std::string& text, const picture::PictureBytes& font,
                                uint32_t textColour) override;
};

class TemplateControl : public QWidget, public Control {
 public:
  TemplateControl(const ControlDescription& d, QWidget* parent);
  QWidget* widget() override { return this; }
  bool hasFace() const override { return false; }

  canvas::CartoonObject& object() { return object_; }

 protected:
  PropertyValue ReadOwnProperty(int32_t number) override;
  void WriteOwnProperty(int32_t number, const PropertyValue& value) override;

 private:
  QtTextRenderer renderer_;
  canvas::CartoonObject object_;
};

}  // namespace vantrel::app
