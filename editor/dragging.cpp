// Dragging the watermark with the left mouse button.
#include "editor/editor.h"
#include "editor/editor_arithmetic.h"
#include "editor/window_ids.h"

namespace vantrel::editor {

void Editor::OnObjectLeftPressed(int32_t id) {
  if (id != state_.WatermarkId) return;
  state_.AnchorX = kAnchorUnset;
  state_.AnchorY = kAnchorUnset;
  state_.OriginX = state_.TargetX;
  state_.OriginY = state_.TargetY;
  state_.Dragging = 1;
}

void Editor::OnCanvasMouseMoved(int32_t x, int32_t y, int32_t pressed) {
  // The canvas saw no left button held: whatever drag there was has ended,
  // also when the button went up outside the canvas.
  if (pressed == 0) {
    state_.Dragging = 0;
    return;
  }
  if (state_.Dragging != 1) return;
  if (state_.AnchorX == kAnchorUnset || state_.AnchorY == kAnchorUnset) {
    state_.AnchorX = x;
    state_.AnchorY = y;
    return;
  }
  // The pointer's offset is in shown pixels; the target is kept in
  // natural-size pixels.
  const int32_t dx = TruncToInt32(static_cast<double>(x) - static_cast<double>(state_.AnchorX));
  const int32_t dy = TruncToInt32(static_cast<double>(y) - static_cast<double>(state_.AnchorY));
  state_.TargetX = AddInt32(state_.OriginX, ScaleFromZoom(dx, ScalePosition()));
  state_.TargetY = AddInt32(state_.OriginY, ScaleFromZoom(dy, ScalePosition()));
  PlaceWatermarkAtTarget();

  // Pumping lets the canvas repaint and may run this handler nested; the
  // watermark and the zoom are read afresh afterwards.
  host_.ProcessPendingMessages();
  host_.SetObjectZoom(state_.WatermarkId, ScalePosition(), ScalePosition());
  host_.ProcessPendingMessages();
}

void Editor::OnObjectLeftReleased(int32_t id, int32_t /*pressed*/) {
  if (id == state_.WatermarkId) state_.Dragging = 0;
}

void Editor::OnLeaveObject(int32_t id, int32_t pressed) {
  // While the left button holds the watermark, a fast move may carry the
  // pointer off it before the watermark follows: the drag goes on. The
  // canvas names the object pressed, or -1 once that object is gone, which
  // during a drag is the watermark replaced by the step before.
  const bool heldOnWatermark = pressed == state_.WatermarkId || pressed < 0;
  if (id == state_.WatermarkId && !heldOnWatermark) state_.Dragging = 0;
}

}  // namespace vantrel::editor
