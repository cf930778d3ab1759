// A picture box (PicBox): a border edge around a client widget that holds
// and clips its child controls (the canvas), so a child placed at negative
// coordinates shows only in part and never covers the edge.
#pragma once

#include <QWidget>

#include "app/control.h"

namespace vantrel::app {

class PictureBox : public QWidget, public Control {
 public:
  // Its own property: 8 the border style, which sets the client area's inset.
  enum Property : int32_t { kBorder = 8 };

  PictureBox(const ControlDescription& d, QWidget* parent);
  QWidget* widget() override { return this; }
  QWidget* clientArea() override { return client_; }

 protected:
  PropertyValue ReadOwnProperty(int32_t number) override;
  void WriteOwnProperty(int32_t number, const PropertyValue& value) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  PicBoxSettings settings_;
  QWidget* client_;
};

}  // namespace vantrel::app
