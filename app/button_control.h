// A push button (Button): raises clicked (0) for each click of the system
// button, by mouse or by the space bar; focus events -7 and -8.
#pragma once

#include <QPushButton>

#include "app/control.h"

namespace vantrel::app {

class ButtonControl : public QPushButton, public Control {
 public:
  ButtonControl(const ControlDescription& d, QWidget* parent);
  QWidget* widget() override { return this; }

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
};

}  // namespace vantrel::app
