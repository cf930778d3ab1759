// A horizontal or vertical scroll bar (HScrollBar, VScrollBar). A scroll
// action computes the new position from the stored `position` (not from the
// thumb), limits it to the range the bar holds, and raises position changed
// (0) only when it differs from the stored one.
#pragma once

#include <QScrollBar>

#include "app/control.h"

namespace vantrel::app {

class ScrollBar : public QScrollBar, public Control {
 public:
  enum Property : int32_t {
    kMinimum = 8,
    kMaximum = 9,
    kPageStep = 10,
    kLineStep = 11,
    kPosition = 12,
    kTrackThumb = 13,
  };

  ScrollBar(const ControlDescription& d, QWidget* parent);
  QWidget* widget() override { return this; }

 protected:
  PropertyValue ReadOwnProperty(int32_t number) override;
  void WriteOwnProperty(int32_t number, const PropertyValue& value) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void ApplyRange();
  void ApplyPosition();
  void OnAction(int action);
  void OnThumbReleased();
  // Steps 2 and 3 of a scroll action; returns the thumb position to show.
  int Settle(int64_t p);

  ScrollBarSettings s_;
};

}  // namespace vantrel::app
