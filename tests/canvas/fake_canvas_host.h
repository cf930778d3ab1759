// A recording canvas host for the canvas tests: it keeps the invalidated
// rectangles, the raised events with their arguments and the played
// sounds, lets a test set the tick, the pointer-over flag, the face colour
// and the control size, and can run a callback on an event (to destroy
// objects or "close the window" from inside a handler).
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <vector>

#include "canvas/canvas_host.h"

namespace vantrel::canvas::testing {

struct RaisedEvent {
  int32_t index = 0;
  std::vector<int32_t> args;
  friend bool operator==(const RaisedEvent&, const RaisedEvent&) = default;
  friend std::ostream& operator<<(std::ostream& os, const RaisedEvent& e) {
    os << "event " << e.index << " (";
    for (size_t i = 0; i < e.args.size(); ++i) os << (i ? ", " : "") << e.args[i];
    return os << ")";
  }
};

class FakeCanvasHost : public CanvasHost {
 public:
  // Called after an event was recorded; it may change the host's state.
  using EventHook = std::function<void(const RaisedEvent&)>;

  void InvalidateRect(const ClientRect& rect) override { invalidated.push_back(rect); }
  void RepaintPendingNow() override { ++repaintsNow; }
  uint32_t TickMs() override { return tick; }
  bool IsPointerOverCanvas() override { return pointerOver; }
  bool WindowExists() override {
    ++windowChecks;
    return windowExists;
  }
  uint32_t FaceColour() override { return faceColour; }
  void ControlSize(int32_t* width, int32_t* height) override {
    *width = controlWidth;
    *height = controlHeight;
  }
  void RaiseEvent(int32_t index, std::span<const int32_t> args) override {
    events.push_back(RaisedEvent{index, std::vector<int32_t>(args.begin(), args.end())});
    if (onEvent) onEvent(events.back());
  }
  void PlaySound(const picture::PictureBytes& bytes) override { sounds.push_back(bytes); }

  void ClearRecords() {
    invalidated.clear();
    events.clear();
    sounds.clear();
    repaintsNow = 0;
  }

  // Settable state.
  uint32_t tick = 1000;
  bool pointerOver = true;
  bool windowExists = true;
  uint32_t faceColour = 0xC8D0D4;  // 0x00BBGGRR
  int32_t controlWidth = 0;
  int32_t controlHeight = 0;
  EventHook onEvent;

  // Records.
  std::vector<ClientRect> invalidated;
  std::vector<RaisedEvent> events;
  std::vector<picture::PictureBytes> sounds;
  int repaintsNow = 0;
  int windowChecks = 0;
};

}  // namespace vantrel::canvas::testing

namespace vantrel::canvas {
// Found by GoogleTest through argument-dependent lookup.
inline void PrintTo(const ClientRect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
}  // namespace vantrel::canvas
