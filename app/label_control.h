// A static text label (Label): one line centred vertically, or several
// word-wrapped lines from the top. Its feedback event (0) comes only with a
// private request that nothing in this program sends, so it never raises
// it.
#pragma once

#include <QLabel>

#include "app/control.h"

namespace vantrel::app {

class LabelControl : public QLabel, public Control {
 public:
  LabelControl(const ControlDescription& d, QWidget* parent);
  QWidget* widget() override { return this; }

 private:
  LabelSettings settings_;
};

}  // namespace vantrel::app
