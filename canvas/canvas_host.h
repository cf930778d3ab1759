// What the canvas asks of the window that shows it. The window implements
// this with its toolkit; tests implement it with a recording fake.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "picture/image.h"

namespace vantrel::canvas {

// A rectangle in client coordinates; right and bottom are exclusive.
struct ClientRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  friend bool operator==(const ClientRect&, const ClientRect&) = default;
};

// The part of the width x height request at (x, y) that lies in a client
// area of clientWidth x clientHeight; the sums are taken in 64 bits.
inline ClientRect ClipToClient(int32_t x, int32_t y, int32_t width, int32_t height,
                               int32_t clientWidth, int32_t clientHeight) {
  ClientRect rect;
  rect.left = static_cast<int32_t>(std::clamp<int64_t>(x, 0, clientWidth));
  rect.top = static_cast<int32_t>(std::clamp<int64_t>(y, 0, clientHeight));
  rect.right = static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} + width, 0, clientWidth));
  rect.bottom = static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} + height, 0, clientHeight));
  return rect;
}

class CanvasHost {
 public:
  virtual ~CanvasHost() = default;

  // Mark a client rectangle for repainting later.
  virtual void InvalidateRect(const ClientRect& rect) = 0;
  // Repaint every pending area now.
  virtual void RepaintPendingNow() = 0;
  // Millisecond tick (wraps at 2^32).
  virtual uint32_t TickMs() = 0;
  // Whether the window under the pointer's screen position is this canvas.
  virtual bool IsPointerOverCanvas() = 0;
  // Whether the canvas window still exists; asked after every event.
  virtual bool WindowExists() = 0;
  // The desktop's button-face colour, as a colour value 0x00BBGGRR.
  virtual uint32_t FaceColour() = 0;
  // The control's outer size, border included; the canvas subtracts its
  // border insets to get the client size.
  virtual void ControlSize(int32_t* width, int32_t* height) = 0;
  // Raise canvas event `index` with its 32-bit arguments, synchronously.
  virtual void RaiseEvent(int32_t index, std::span<const int32_t> args) = 0;
  // Play sound bytes (objects' create and destroy sounds).
  virtual void PlaySound(const picture::PictureBytes& bytes) = 0;
};

// Draws a template's text into an image (the template asks this when its
// text is not empty). Lines split at "\r\n" or "\n"; everything but the
// glyphs is invisible (TT 255).
class TextRenderer {
 public:
  virtual ~TextRenderer() = default;
  virtual picture::CanvasImage DrawText(const std::string& text, const picture::PictureBytes& font,
                                        uint32_t textColour) = 0;
};

}  // namespace vantrel::canvas
