// The part every control shares: its id and type, the properties 0..7
// (place, size, tag, visible, disable, pointer), and the way its events
// leave it. Each control class is a Qt widget that also derives from this.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "app/window_description.h"
#include "shared/canvas_settings.h"
#include "shared/property_value.h"

class QWidget;

namespace vantrel::app {

// Integer, truth value, text, or bytes, as the property's kind says.
using shared::PropertyValue;

// Common property numbers.
enum CommonProperty : int32_t {
  kLeft = 0,
  kTop = 1,
  kWidth = 2,
  kHeight = 3,
  kTag = 4,
  kVisible = 5,
  kDisable = 6,
  kMousePointer = 7,
};

// Limit of slider and scroll bar values (places and sizes are held within
// shared::kControlSizeLimit).
inline constexpr int32_t kValueLimit = 32767;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi);
// Value readers that accept integers and truth values for each other; false
// when the value is of another kind.
bool AsInt(const PropertyValue& v, int32_t* out);
bool AsBool(const PropertyValue& v, bool* out);
bool AsText(const PropertyValue& v, std::string* out);
bool AsBytes(const PropertyValue& v, std::vector<uint8_t>* out);

class Control {
 public:
  // Receives (control id, event number, arguments) of every event raised.
  using EventSink = std::function<void(uint32_t, int32_t, std::span<const int32_t>)>;

  Control(uint32_t id, ControlType type, std::string name, EventTable events);
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  uint32_t id() const { return id_; }
  ControlType type() const { return type_; }
  const std::string& name() const { return name_; }
  const EventTable& events() const { return events_; }

  virtual QWidget* widget() = 0;
  // The widget that holds child controls (the inside of a border).
  virtual QWidget* clientArea() { return widget(); }
  // Controls without a face are never shown.
  virtual bool hasFace() const { return true; }

  // Properties by number; values out of range are clamped, values of the
  // wrong kind ignored. No write raises an event.
  PropertyValue ReadProperty(int32_t number);
  void WriteProperty(int32_t number, const PropertyValue& value);

  void SetEventSink(EventSink sink) { sink_ = std::move(sink); }

  // Applies the description's place, size and flags (not visibility).
  void ApplyPlace(const ControlDescription& d);
  bool storedVisible() const { return visible_; }

 protected:
  virtual PropertyValue ReadOwnProperty(int32_t number);
  virtual void WriteOwnProperty(int32_t number, const PropertyValue& value);
  // Geometry in the parent's client coordinates; the window overrides these
  // to use its outer frame.
  virtual void OuterRect(int32_t* left, int32_t* top, int32_t* width, int32_t* height);
  virtual void MoveOuter(int32_t left, int32_t top);
  virtual void ResizeOuter(int32_t width, int32_t height);

  void RaiseEvent(int32_t event, std::span<const int32_t> args = {});

 private:
  uint32_t id_;
  ControlType type_;
  std::string name_;
  EventTable events_;
  EventSink sink_;
  std::string tag_;
  bool visible_ = true;
  bool disabled_ = false;
  std::vector<uint8_t> mousePointer_;
};

}  // namespace vantrel::app
