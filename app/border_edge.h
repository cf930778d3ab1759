// The window system's edges selected by a border value 0..5, drawn with
// Qt's 3-D shading, and the inset each one takes from every side.
#pragma once

#include <cstdint>

class QPainter;
class QPalette;
class QRect;

namespace vantrel::app {

// Inset on each side: 0, 2, 3, 1, 5, 1 for the values 0..5 (others as 0).
int32_t EdgeInset(int32_t border);
// Draws the edge of `border` inside `outer`.
void DrawEdge(QPainter& painter, const QRect& outer, const QPalette& palette, int32_t border);

}  // namespace vantrel::app
