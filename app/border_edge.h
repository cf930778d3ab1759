// The window system's edges selected by a border value 0..5, drawn with
// Qt's 3-D shading, and the inset each one takes from every side.
#pragma once

#include <cstdint>

class QPainter;
class QPalette;
class QRect;

namespace vantrel::app {

// Inset on each side, from the one table of insets (values outside 0..5 as 0).
int32_t EdgeInset(int32_t border);
// Draws the edge of `border` inside `outer`.
void DrawEdge(QPainter& painter, const QRect& outer, const QPalette& palette, int32_t border);

}  // namespace vantrel::app
