#include "app/label_control.h"

#include <QPalette>

namespace vantrel::app {

LabelControl::LabelControl(const ControlDescription& d, QWidget* parent)
    : QLabel(parent), Control(d.id, d.type, d.name, d.events),
      settings_(std::get<LabelSettings>(d.settings)) {
  // Carriage return and line feed pairs are line breaks.
  QString text = QString::fromStdString(settings_.text);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  setTextFormat(Qt::PlainText);
  setText(text);
  setWordWrap(settings_.wordWrap);
  setAlignment(Qt::AlignLeft | (settings_.alignTop ? Qt::AlignTop : Qt::AlignVCenter));
  setMargin(0);
  setIndent(0);
  QPalette p = palette();
  const uint32_t c = settings_.textColour;
  p.setColor(QPalette::WindowText, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
  setPalette(p);
  setFocusPolicy(Qt::NoFocus);
  ApplyPlace(d);
}

}  // namespace vantrel::app
