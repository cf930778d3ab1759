/*
 * Keeps the scroll position in s_ and treats Qt's thumb as a display of it. User actions go
 * through OnAction or OnThumbReleased to Settle, which limits the new position, stores it, moves
 * the thumb and raises the event. Property writes go through ApplyRange and ApplyPosition with
 * signals blocked, so the program's own changes raise nothing. The stored position may lie outside
 * the range, and the thumb then rests at the nearer end.
 */
#include "app/scroll_bar.h"

#include <QSignalBlocker>
#include <algorithm>

namespace vantrel::app {

ScrollBar::ScrollBar(const ControlDescription& d, QWidget* parent)
    : QScrollBar(d.type == ControlType::VScrollBar ? Qt::Vertical : Qt::Horizontal, parent),
      Control(d.id, d.type, d.name, d.events),
      s_(std::get<ScrollBarSettings>(d.settings)) {
  s_.minimum = Clamp(s_.minimum, 0, kValueLimit);
  s_.maximum = Clamp(s_.maximum, 0, kValueLimit);
  // Steps are at least 1, so a line or page action cannot stand still inside the range.
  s_.pageStep = Clamp(s_.pageStep, 1, kValueLimit);
  s_.lineStep = Clamp(s_.lineStep, 1, kValueLimit);
  s_.position = Clamp(s_.position, 0, kValueLimit);
  // Without TrackThumb the thumb's moves during a drag are not actions.
  setTracking(s_.trackThumb);
  // The range goes first, because setValue limits the position to the range in force.
  ApplyRange();
  ApplyPosition();
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { OnAction(action); });
  connect(this, &QAbstractSlider::sliderReleased, this, [this] { OnThumbReleased(); });
  // Every action above leaves the thumb on the stored position. A thumb
  // that Qt put elsewhere without an action (the menu's "scroll here") is a
  // thumb position as well.
  connect(this, &QAbstractSlider::valueChanged, this, [this](int v) {
    // The stored position is limited before comparing: with 150 stored and a range of 0 to 100, a
    // thumb at 100 is in place and is no new action.
    if (v != std::clamp(s_.position, minimum(), maximum())) Settle(v);
  });
  ApplyPlace(d);
}

void ScrollBar::OnAction(int action) {
  // The sums are made in 64 bits and may leave the range, which Settle corrects: 95 plus a page of
  // 10 gives 105, then 100 when the maximum is 100.
  const int64_t p = s_.position;
  int64_t next;
  switch (action) {
    case SliderSingleStepSub: next = p - s_.lineStep; break;
    case SliderSingleStepAdd: next = p + s_.lineStep; break;
    case SliderPageStepSub: next = p - s_.pageStep; break;
    case SliderPageStepAdd: next = p + s_.pageStep; break;
    case SliderToMinimum: next = minimum(); break;
    case SliderToMaximum: next = maximum(); break;
    case SliderMove:
      // A dragged thumb's move counts only with TrackThumb; after a drag
      // without tracking Qt reports the release as a move too.
      if (isSliderDown() && !s_.trackThumb) return;
      next = sliderPosition();
      break;
    default: return;
  }
  // The action's own effect on the thumb is replaced by ours.
  setSliderPosition(Settle(next));
}

void ScrollBar::OnThumbReleased() {
  // During an untracked drag the moves were skipped, so the release position is stored here. After
  // a tracked drag it is already stored and Settle raises nothing.
  const int shown = Settle(sliderPosition());
  const QSignalBlocker block(this);
  setValue(shown);
}

int ScrollBar::Settle(int64_t p) {
  p = std::clamp<int64_t>(p, minimum(), maximum());
  if (p == s_.position) return value();
  // Stored before the event is raised, so a handler that reads the position gets the new one.
  s_.position = static_cast<int32_t>(p);
  {
    // Without the block, valueChanged would come back into Settle.
    const QSignalBlocker block(this);
    setSliderPosition(s_.position);
  }
  RaiseEvent(0);
  // Worked out again after the event, since its handler may have written a new position or range.
  return std::clamp(s_.position, minimum(), maximum());
}

void ScrollBar::ApplyRange() {
  const QSignalBlocker block(this);
  // Reversed limits are put in order for Qt, so 50 and 20 give the range 20 to 50, while property
  // reads still return them as written.
  setRange(std::min(s_.minimum, s_.maximum), std::max(s_.minimum, s_.maximum));
  setPageStep(s_.pageStep);
  setSingleStep(s_.lineStep);
}

void ScrollBar::ApplyPosition() {
  const QSignalBlocker block(this);
  // Qt limits the thumb, but s_.position keeps the written value.
  setValue(s_.position);
}

PropertyValue ScrollBar::ReadOwnProperty(int32_t number) {
  switch (number) {
    case kMinimum: return s_.minimum;
    case kMaximum: return s_.maximum;
    case kPageStep: return s_.pageStep;
    case kLineStep: return s_.lineStep;
    case kPosition: return s_.position;
    case kTrackThumb: return s_.trackThumb;
    default: return int32_t{0};
  }
}

void ScrollBar::WriteOwnProperty(int32_t number, const PropertyValue& value) {
  if (number == kTrackThumb) {
    bool b = false;
    if (!AsBool(value, &b)) return;
    s_.trackThumb = b;
    setTracking(b);
    return;
  }
  int32_t i = 0;
  if (!AsInt(value, &i)) return;
  switch (number) {
    case kMinimum:
      s_.minimum = Clamp(i, 0, kValueLimit);
      ApplyRange();
      break;
    case kMaximum:
      s_.maximum = Clamp(i, 0, kValueLimit);
      ApplyRange();
      break;
    case kPageStep:
      s_.pageStep = Clamp(i, 1, kValueLimit);
      ApplyRange();
      break;
    case kLineStep:
      s_.lineStep = Clamp(i, 1, kValueLimit);
      ApplyRange();
      break;
    case kPosition:
      s_.position = Clamp(i, 0, kValueLimit);
      ApplyPosition();
      break;
    default: break;
  }
}

void ScrollBar::focusInEvent(QFocusEvent* e) {
  QScrollBar::focusInEvent(e);
  RaiseEvent(kFocusInEvent);
}

void ScrollBar::focusOutEvent(QFocusEvent* e) {
  QScrollBar::focusOutEvent(e);
  RaiseEvent(kFocusOutEvent);
}

}  // namespace vantrel::app
