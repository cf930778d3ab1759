// A canvas host for tests that only draw and capture: a control of w x h,
// no repaints, events, sounds or pointer.
#pragma once

#include <cstdint>
#include <span>

#include "canvas/canvas_host.h"

namespace vantrel::testing {

class SizedCanvasHost : public canvas::CanvasHost {
 public:
  int32_t w = 0, h = 0;
  void InvalidateRect(const canvas::ClientRect&) override {}
  void RepaintPendingNow() override {}
  uint32_t TickMs() override { return 0; }
  bool IsPointerOverCanvas() override { return false; }
  bool WindowExists() override { return true; }
  uint32_t FaceColour() override { return 0xEFEFEF; }
  void ControlSize(int32_t* width, int32_t* height) override {
    *width = w;
    *height = h;
  }
  void RaiseEvent(int32_t, std::span<const int32_t>) override {}
  void PlaySound(const picture::PictureBytes&) override {}
};

}  // namespace vantrel::testing
