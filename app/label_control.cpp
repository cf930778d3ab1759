#include "app/label_control.h"

#include <QFontInfo>
#include <QPainter>
#include <QPalette>
#include <QTextLayout>
#include <algorithm>

namespace vantrel::app {
namespace {

// The point size of the GUI font the window's texts were laid out for.
constexpr int kGuiFontPoints = 9;

}  // namespace

LabelControl::LabelControl(const ControlDescription& d, QWidget* parent)
    : QLabel(parent),
      Control(d.id, d.type, d.name, d.events),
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
  if (settings_.wordWrap) {
    QFont f = font();
    f.setPointSize(kGuiFontPoints);
    setFont(f);
  }
  ApplyPlace(d);
}

int LabelControl::linePitch() const { return QFontInfo(font()).pixelSize(); }

// Several lines are laid out one em apart, as the GUI font the label was
// measured for sets them; the font's own line spacing (14 pixels for 12
// pixels of a CJK font here) would push the last lines out of the label.
void LabelControl::paintEvent(QPaintEvent* e) {
  if (!settings_.wordWrap) return QLabel::paintEvent(e);
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  const int pitch = linePitch();
  int top = 0;
  for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font());
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width());
      line.setPosition(QPointF(0, top + lines * pitch));
      ++lines;
    }
    layout.endLayout();
    layout.draw(&painter, QPointF(0, 0));
    top += std::max(lines, 1) * pitch;
  }
}

}  // namespace vantrel::app
