// What the canvas asks of the window that shows it. The window implements
// this with its toolkit; tests implement it with a recording fake.
#pragma once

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
