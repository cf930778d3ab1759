/*
 * Serves property reads and writes by number: the common ones are handled here, and other numbers
 * go on to ReadOwnProperty and WriteOwnProperty of the derived class. The value readers leave
 * their output alone on failure, so a write of the wrong kind returns before it changes any state.
 * Place and size pass through the virtual OuterRect, MoveOuter and ResizeOuter. Events go to the
 * sink, and are dropped while none is set.
 */
#include "app/control.h"

#include <QCursor>
#include <QPixmap>
#include <QWidget>
#include <algorithm>

namespace vantrel::app {

// The upper limit is applied last, so hi wins if lo is ever above it.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::min(std::max(v, lo), hi); }

bool AsInt(const PropertyValue& v, int32_t* out) {
  if (const auto* i = std::get_if<int32_t>(&v)) {
    *out = *i;
    return true;
  }
  if (const auto* b = std::get_if<bool>(&v)) {
    *out = *b ? 1 : 0;
    return true;
  }
  return false;
}

bool AsBool(const PropertyValue& v, bool* out) {
  if (const auto* b = std::get_if<bool>(&v)) {
    *out = *b;
    return true;
  }
  // Any integer but 0 counts as true, -1 included.
  if (const auto* i = std::get_if<int32_t>(&v)) {
    *out = *i != 0;
    return true;
  }
  return false;
}

bool AsText(const PropertyValue& v, std::string* out) {
  if (const auto* s = std::get_if<std::string>(&v)) {
    *out = *s;
    return true;
  }
  return false;
}

bool AsBytes(const PropertyValue& v, std::vector<uint8_t>* out) {
  if (const auto* b = std::get_if<std::vector<uint8_t>>(&v)) {
    *out = *b;
    return true;
  }
  return false;
}

Control::Control(uint32_t id, ControlType type, std::string name, EventTable events)
    : id_(id), type_(type), name_(std::move(name)), events_(std::move(events)) {}

// Derived constructors call this themselves: widget() is still pure virtual while Control's own
// constructor runs.
void Control::ApplyPlace(const ControlDescription& d) {
  QWidget* w = widget();
  w->setGeometry(d.left, d.top, std::max(d.width, 0), std::max(d.height, 0));
  visible_ = d.visible;
  disabled_ = d.disabled;
  if (d.disabled) w->setEnabled(false);
}

void Control::OuterRect(int32_t* left, int32_t* top, int32_t* width, int32_t* height) {
  const QRect r = widget()->geometry();
  *left = r.x();
  *top = r.y();
  *width = r.width();
  *height = r.height();
}

void Control::MoveOuter(int32_t left, int32_t top) { widget()->move(left, top); }

void Control::ResizeOuter(int32_t width, int32_t height) { widget()->resize(width, height); }

PropertyValue Control::ReadProperty(int32_t number) {
  int32_t l, t, w, h;
  switch (number) {
    case kLeft: OuterRect(&l, &t, &w, &h); return l;
    case kTop: OuterRect(&l, &t, &w, &h); return t;
    case kWidth: OuterRect(&l, &t, &w, &h); return w;
    case kHeight: OuterRect(&l, &t, &w, &h); return h;
    case kTag: return tag_;
    // isHidden looks at the widget's own state, so a control in a hidden parent can still read as
    // visible, where isVisible would say false.
    case kVisible: return hasFace() ? !widget()->isHidden() : visible_;
    // The stored flag is used because Qt's isEnabled is also false when only the parent is
    // disabled.
    case kDisable: return disabled_;
    case kMousePointer: return mousePointer_;
    default: return ReadOwnProperty(number);
  }
}

void Control::WriteProperty(int32_t number, const PropertyValue& value) {
  int32_t i = 0;
  bool b = false;
  int32_t l, t, w, h;
  switch (number) {
    case kLeft:
    case kTop:
      if (!AsInt(value, &i)) return;
      i = Clamp(i, -shared::kControlSizeLimit, shared::kControlSizeLimit);
      // The current rectangle supplies the coordinate that is not being written: for a control at
      // (10, 20), writing kLeft 50 moves it to (50, 20).
      OuterRect(&l, &t, &w, &h);
      MoveOuter(number == kLeft ? i : l, number == kTop ? i : t);
      return;
    case kWidth:
    case kHeight:
      if (!AsInt(value, &i)) return;
      i = Clamp(i, 0, shared::kControlSizeLimit);
      OuterRect(&l, &t, &w, &h);
      ResizeOuter(number == kWidth ? i : w, number == kHeight ? i : h);
      return;
    case kTag: AsText(value, &tag_); return;
    case kVisible:
      if (!AsBool(value, &b)) return;
      visible_ = b;
      if (hasFace()) widget()->setVisible(b);
      return;
    case kDisable:
      if (!AsBool(value, &b)) return;
      disabled_ = b;
      widget()->setEnabled(!b);
      return;
    case kMousePointer: {
      // The bytes are kept even if they cannot be loaded as a picture; reads still return them,
      // while the widget goes back to its inherited cursor.
      if (!AsBytes(value, &mousePointer_)) return;
      QPixmap shape;
      if (!mousePointer_.empty() &&
          shape.loadFromData(mousePointer_.data(), static_cast<uint>(mousePointer_.size())))
        widget()->setCursor(QCursor(shape));
      else
        widget()->unsetCursor();
      return;
    }
    default: WriteOwnProperty(number, value); return;
  }
}

PropertyValue Control::ReadOwnProperty(int32_t) { return int32_t{0}; }

void Control::WriteOwnProperty(int32_t, const PropertyValue&) {}

void Control::RaiseEvent(int32_t event, std::span<const int32_t> args) {
  // A copy: the handler may end the control's life.
  const EventSink sink = sink_;
  // The handler may have destroyed this object by the time the call returns, so no member may be
  // used after it.
  if (sink) sink(id_, event, args);
}

}  // namespace vantrel::app
