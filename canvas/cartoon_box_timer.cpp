// CartoonBox timer work, every 5 ms: leave detection, expiry of objects,
// the animation step, and the forced repaint at most every 100 ms.
#include <algorithm>
#include <cstdint>

#include "canvas/cartoon_box.h"
#include "canvas/cartoon_box_impl.h"

namespace vantrel::canvas {

namespace {

// The tick of the last forced repaint, one value for all canvases, so that
// several canvases together still force at most one repaint per 100 ms.
uint32_t g_lastForcedRepaint = 0;

// Whether tick `now` has reached `at`, across the wrap of the 32-bit tick.
bool TickReached(uint32_t now, uint32_t at) { return static_cast<int32_t>(now - at) >= 0; }

}  // namespace

// Shows the next frame when the current one has been shown long enough.
// False when the canvas window is gone.
bool CartoonBox::Impl::AnimationStep(ObjectId id, uint32_t now) {
  CanvasObject* o = Find(id);
  const picture::CanvasImage* image = o ? o->usableImage() : nullptr;
  if (!image) return true;
  if (!o->frameClockStarted) {
    o->frameClock = now;
    o->frameClockStarted = true;
  }
  const int32_t count = image->frameCount();
  if (o->frameIndex < 0 || o->frameIndex >= count) o->frameIndex = 0;
  uint32_t wait = static_cast<uint32_t>(std::max(0, image->frames[o->frameIndex].delay));
  if (o->frameIndex == 0) wait += static_cast<uint32_t>(std::max(0, o->gifDelay));
  if (now - o->frameClock < wait) return true;

  o->frameIndex = (o->frameIndex + 1) % count;
  o->frameClock = now;
  InvalidateObject(*o);
  if (o->frameIndex != 0 || o->cyclesLeft <= 0) return true;
  if (--o->cyclesLeft > 0) return true;
  o->playGIF = false;
  if (!Raise(kAnimationFinished, {id})) return false;
  o = Find(id);
  if (!o) return true;
  if (o->destroyAfterCycles) return DestroyObject(id);
  return true;
}

void CartoonBox::OnTimerTick() {
  Impl& d = *impl_;
  // Leave detection: the pointer went off the canvas while over an object.
  if (d.hoverObject > 0 && !d.host.IsPointerOverCanvas()) {
    if (!d.Raise(kLeaveObject, {d.hoverObject, d.pressedObject})) return;
    d.hoverObject = 0;
  }

  const uint32_t now = d.host.TickMs();
  // The list can change inside every event, so its length is read again
  // at each step and objects are named by id across events.
  for (size_t i = 0; i < d.objects.size();) {
    CanvasObject& o = *d.objects[i];
    const ObjectId id = o.id;
    if (o.expiry != 0 && TickReached(now, o.expiry)) {
      if (!d.DestroyObject(id)) return;
      continue;  // the list has moved up
    }
    const picture::CanvasImage* image = o.usableImage();
    if (o.visible && image && o.playGIF && image->frameCount() > 1) {
      if (!d.AnimationStep(id, now)) return;
      if (!d.Find(id)) continue;  // gone inside the step: the list has moved up
    }
    ++i;
  }

  if (now - g_lastForcedRepaint > 100) {
    g_lastForcedRepaint = now;
    d.host.RepaintPendingNow();
  }
}

}  // namespace vantrel::canvas
