#include "app/border_edge.h"

#include <qdrawutil.h>
#include <QPainter>
#include <QPalette>
#include <QRect>

namespace vantrel::app {

void DrawEdge(QPainter& painter, const QRect& outer, const QPalette& palette, int32_t border) {
  switch (border) {
    case 1:  // sunken client edge
      qDrawWinPanel(&painter, outer, palette, true);
      break;
    case 2:  // raised dialog frame: a raised panel and one more face-coloured line
      qDrawWinPanel(&painter, outer, palette, false);
      qDrawPlainRect(&painter, outer.adjusted(2, 2, -2, -2), palette.color(QPalette::Button), 1);
      break;
    case 3: {  // shallow sunken edge: dark above and left, light below and right
      const QRect r = outer.adjusted(0, 0, -1, -1);
      painter.save();
      painter.setPen(palette.color(QPalette::Dark));
      painter.drawLine(r.topLeft(), r.topRight());
      painter.drawLine(r.topLeft(), r.bottomLeft());
      painter.setPen(palette.color(QPalette::Light));
      painter.drawLine(r.bottomLeft(), r.bottomRight());
      painter.drawLine(r.topRight(), r.bottomRight());
      painter.restore();
      break;
    }
    case 4:  // sunken client edge inside a raised dialog frame
      qDrawWinPanel(&painter, outer, palette, false);
      qDrawPlainRect(&painter, outer.adjusted(2, 2, -2, -2), palette.color(QPalette::Button), 1);
      qDrawWinPanel(&painter, outer.adjusted(3, 3, -3, -3), palette, true);
      break;
    case 5:  // single line
      qDrawPlainRect(&painter, outer, palette.color(QPalette::WindowText), 1);
      break;
    default: break;
  }
}

}  // namespace vantrel::app
