// A static text label (Label): one line centred vertically, or several
// word-wrapped lines from the top, set in the 9-point GUI font at one line
// per em (about 12 pixels a line, the spacing its place was measured for). Its feedback event (0)
// comes only with a private request that nothing in this program sends, so it never raises it.
#pragma once

#include <QLabel>

#include "app/control.h"

namespace vantrel::app {

class LabelControl : public QLabel, public Control {
 public:
  LabelControl(const ControlDescription& d, QWidget* parent);
  QWidget* widget() override { return this; }

  // Pixels from one line of a several-line label to the next.
  int linePitch() const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  LabelSettings settings_;
};

}  // namespace vantrel::app
