// A slider with tick marks (SliderBar). Every movement notification of the
// system slider (keys, clicks on the channel, each move of a dragged thumb,
// the release of the thumb) reads its position into `position` and raises
// position changed (0), whether or not the position moved; the notification
// that ends a movement raises nothing.
#pragma once

#include <QSlider>

#include "app/control.h"

namespace vantrel::app {

class SliderBar : public QSlider, public Control {
 public:
  enum Property : int32_t {
    kBorder = 8,
    kVertical = 9,
    kTickMarks = 10,
    kTickFrequency = 11,
    kShowSelection = 12,
    kSelStart = 13,
    kSelLength = 14,
    kPageStep = 15,
    kLineStep = 16,
    kMinimum = 17,
    kMaximum = 18,
    kPosition = 19,
  };

  SliderBar(const ControlDescription& d, QWidget* parent);
  QWidget* widget() override { return this; }

 protected:
  PropertyValue ReadOwnProperty(int32_t number) override;
  void WriteOwnProperty(int32_t number, const PropertyValue& value) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  void ApplyRange();
  void ApplySteps();
  void ApplyPosition();
  void OnMovement();

  SliderSettings s_;
  // True while Qt handles a pointer move of the dragged thumb: that move is
  // raised once, after Qt has placed the thumb.
  bool inThumbMove_ = false;
};

}  // namespace vantrel::app
