// The window system's edges selected by a border value 0..5, drawn with
// Qt's 3-D shading; the inset each one takes from every side is
// shared::BorderInset.
#pragma once

#include <cstdint>

class QPainter;
class QPalette;
class QRect;

namespace vantrel::app {

// Draws the edge of `border` inside `outer`.
void DrawEdge(QPainter& painter, const QRect& outer, const QPalette& palette, int32_t border);

}  // namespace vantrel::app
