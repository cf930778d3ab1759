// A static text label (Label): one line centred vertically, or several
// word-wrapped lines from the top. Raises feedback (0) with two integers
// only when asked to through Feedback().
#pragma once

#include <QLabel>

#include "app/control.h"

namespace vantrel::app {

class LabelControl : public QLabel, public Control {
 public:
  LabelControl(const ControlDescription& d, QWidget* parent);
  QWidget* widget() override { return this; }
  // The private request carrying two integers.
  void Feedback(int32_t a, int32_t b);

 private:
  LabelSettings settings_;
};

}  // namespace vantrel::app
