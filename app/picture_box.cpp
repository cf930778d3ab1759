/*
 * Draws a border edge and keeps a client widget inset by the width of that border. The style in
 * settings_ drives both: resizeEvent places the client from it and paintEvent draws the edge from
 * it, so a change of style has to run both.
 */
#include "app/picture_box.h"

#include <QPainter>
#include <algorithm>

#include "app/border_edge.h"
#include "shared/border_inset.h"

namespace vantrel::app {

PictureBox::PictureBox(const ControlDescription& d, QWidget* parent)
    : QWidget(parent),
      Control(d.id, d.type, d.name, d.events),
      settings_(std::get<PicBoxSettings>(d.settings)),
      client_(new QWidget(this)) {
  // The face colour behind whatever the children leave uncovered.
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  client_->setBackgroundRole(QPalette::Button);
  client_->setAutoFillBackground(true);
  ApplyPlace(d);
  // Qt may hold back the first resize event until the widget is shown, so the client is placed by
  // hand; the null event is never read.
  resizeEvent(nullptr);
}

PropertyValue PictureBox::ReadOwnProperty(int32_t number) {
  if (number == kBorder) return settings_.border;
  return Control::ReadOwnProperty(number);
}

void PictureBox::WriteOwnProperty(int32_t number, const PropertyValue& value) {
  int32_t i = 0;
  if (number != kBorder || !AsInt(value, &i)) return;
  settings_.border = Clamp(i, 0, 5);
  // A new border leaves the outer size alone, so Qt would send no resize event.
  resizeEvent(nullptr);
  update();
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawEdge(painter, rect(), palette(), settings_.border);
}

void PictureBox::resizeEvent(QResizeEvent*) {
  const int inset = shared::BorderInset(settings_.border);
  // A box 3 wide with an inset of 2 gets a client width of 0, not -1.
  client_->setGeometry(inset, inset, std::max(0, width() - 2 * inset),
                       std::max(0, height() - 2 * inset));
}

}  // namespace vantrel::app
