/*
 * Makes a Qt push button from its description and passes Qt's click and focus notifications on as
 * numbered control events.
 */
#include "app/button_control.h"

namespace vantrel::app {

ButtonControl::ButtonControl(const ControlDescription& d, QWidget* parent)
    : QPushButton(parent), Control(d.id, d.type, d.name, d.events) {
  setText(QString::fromStdString(std::get<ButtonSettings>(d.settings).caption));
  // Without this, Qt could let Enter press the button in a dialog.
  setAutoDefault(false);
  setDefault(false);
  connect(this, &QPushButton::clicked, this, [this] { RaiseEvent(0); });
  ApplyPlace(d);
}

void ButtonControl::focusInEvent(QFocusEvent* e) {
  QPushButton::focusInEvent(e);
  RaiseEvent(kFocusInEvent);
}

void ButtonControl::focusOutEvent(QFocusEvent* e) {
  QPushButton::focusOutEvent(e);
  RaiseEvent(kFocusOutEvent);
}

}  // namespace vantrel::app
