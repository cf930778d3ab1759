// The editor's shared record: nine integers, all 0 at start, never saved.
#pragma once

#include <cstdint>

namespace vantrel::editor {

// Marker of an anchor that no pointer move has recorded yet.
inline constexpr int32_t kAnchorUnset = -100;

struct EditorState {
  int32_t WatermarkId = 0;   // the current watermark object, 0 before the first
  int32_t BackgroundId = 0;  // the current background object, 0 before the first
  int32_t Dragging = 0;      // 1 while the watermark is dragged
  int32_t OriginX = 0;       // where the current drag started, natural-size pixels
  int32_t OriginY = 0;
  int32_t TargetX = 0;  // the watermark's place, natural-size background pixels
  int32_t TargetY = 0;
  int32_t AnchorX = 0;  // pointer at the drag's first move; kAnchorUnset before it
  int32_t AnchorY = 0;
};

}  // namespace vantrel::editor
