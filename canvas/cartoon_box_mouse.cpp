// CartoonBox mouse handling: the pixel-exact hit test and the events of
// presses, releases, double clicks and moves, with the pressed and hovered
// object state behind them.
#include <cstdint>

#include "canvas/cartoon_box.h"
#include "canvas/cartoon_box_impl.h"

namespace vantrel::canvas {

// Finds the topmost object under a client point by its pixels and turns mouse input into canvas
// events. The button handlers run this hit test and send its id, or 0 where it gives -1.
// pressedObject and hoverObject carry state between calls, so releases and moves look up stored
// ids again, as objects can be destroyed in between.
ObjectId CartoonBox::ObjectAtPoint(int32_t px, int32_t py) const {
  const auto& objects = impl_->objects;
  // The list is in drawing order, so walking it backwards meets the topmost object first.
  for (size_t i = objects.size(); i-- > 0;) {
    const CanvasObject& o = *objects[i];
    const picture::CanvasImage* image = o.usableImage();
    if (!image) continue;
    const int64_t left = static_cast<int64_t>(o.x);
    const int64_t top = static_cast<int64_t>(o.y);
    if (px < left || px >= left + image->width || py < top || py >= top + image->height) continue;
    const picture::ImageFrame& frame = o.shownFrame(*image);
    // Rows are stored one after another: with the image at (5, 5) and 10 wide, point (7, 6) gives
    // 1 * 10 + 2 = 12.
    const size_t at = static_cast<size_t>(py - top) * static_cast<size_t>(image->width) +
                      static_cast<size_t>(px - left);
    if (at >= frame.pixels.size()) continue;
    const uint32_t pixel = frame.pixels[at];
    if ((pixel >> 24) == 0xFF) continue;  // invisible pixel
    if (frame.transparentColour == picture::NoColour) return o.id;
    // A pixel of the transparent colour lets the search go on to the objects beneath.
    if (pixel != picture::ColourToPixel(frame.transparentColour)) return o.id;
  }
  return -1;
}

int32_t CartoonBox::pressedObject() const { return impl_->pressedObject; }
int32_t CartoonBox::hoverObject() const { return impl_->hoverObject; }

// After each raised event the window may be gone: every handler below
// returns at once then, touching nothing more.

void CartoonBox::OnLeftButtonDown(int32_t x, int32_t y) {
  const ObjectId hit = ObjectAtPoint(x, y);
  // Keeps -1 for a press on no object, though the event says 0; set first so that the handler can
  // already read it.
  impl_->pressedObject = hit;
  impl_->Raise(kObjectLeftPressed, {hit > 0 ? hit : 0});
}

void CartoonBox::OnLeftButtonUp(int32_t x, int32_t y) {
  Impl& d = *impl_;
  // An object destroyed while pressed is reported like a press that hit nothing.
  if (d.pressedObject > 0 && !d.Find(d.pressedObject)) d.pressedObject = -1;
  const ObjectId hit = ObjectAtPoint(x, y);
  if (!d.Raise(kObjectLeftReleased, {hit > 0 ? hit : 0, d.pressedObject})) return;
  // Cleared only after the event, whose handler can still read the pressed id.
  d.pressedObject = 0;
}

void CartoonBox::OnLeftDoubleClick(int32_t x, int32_t y) {
  const ObjectId hit = ObjectAtPoint(x, y);
  impl_->Raise(kObjectDoubleClicked, {hit > 0 ? hit : 0});
}

void CartoonBox::OnRightButtonDown(int32_t x, int32_t y) {
  const ObjectId hit = ObjectAtPoint(x, y);
  impl_->Raise(kObjectRightPressed, {hit > 0 ? hit : 0});
}

void CartoonBox::OnRightButtonUp(int32_t x, int32_t y) {
  const ObjectId hit = ObjectAtPoint(x, y);
  impl_->Raise(kObjectRightReleased, {hit > 0 ? hit : 0});
}

void CartoonBox::OnMouseMove(int32_t x, int32_t y, bool leftButtonHeld) {
  Impl& d = *impl_;
  if (!leftButtonHeld)
    d.pressedObject = 0;
  else if (d.pressedObject > 0 && !d.Find(d.pressedObject))
    d.pressedObject = -1;
  if (d.hoverObject != 0 && !d.Find(d.hoverObject)) d.hoverObject = 0;  // silently
  const ObjectId hit = ObjectAtPoint(x, y);
  // A miss (-1) also counts as leaving. Moving from object 3 to 5 raises leave 3, enter 5, then
  // the move.
  if (d.hoverObject > 0 && hit != d.hoverObject) {
    if (!d.Raise(kLeaveObject, {d.hoverObject, d.pressedObject})) return;
    d.hoverObject = 0;
  }
  if (hit > 0 && hit != d.hoverObject) {
    d.hoverObject = hit;
    if (!d.Raise(kEnterObject, {hit, d.pressedObject})) return;
  }
  d.Raise(kCanvasMouseMoved, {x, y, d.pressedObject});
}

}  // namespace vantrel::canvas
