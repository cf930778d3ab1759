// The stored description of the main window: its own settings, its controls
// with their places, flags, event bindings and type settings, held as a
// table in code. Start-up checks it and builds the window from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shared/canvas_settings.h"
#include "shared/property_value.h"

namespace vantrel::app {

// Control types of the window description.
enum class ControlType : int32_t {
  Window,
  PicBox,
  Label,
  Button,
  HScrollBar,
  VScrollBar,
  SliderBar,
  CommonDlg,
  CartoonBox,
  CartoonObject,
};
inline constexpr int32_t kControlTypeCount = 10;

// The routines an event can be bound to.
enum class Handler : int32_t {
  OnTransparencyChanged,
  OnScaleChanged,
  OnHorizontalScroll,
  OnVerticalScroll,
  OnLoadBackgroundClicked,
  OnLoadWatermarkClicked,
  OnSaveClicked,
  OnLinkButtonClicked,
  OnInfoLabelFeedback,
  OnObjectLeftPressed,
  OnObjectLeftReleased,
  OnLeaveObject,
  OnCanvasMouseMoved,
  OnWindowCreated,
};
inline constexpr int32_t kHandlerCount = 14;

// One (event number, handler) pair; no handler means the event is dropped.
struct EventBinding {
  int32_t event = 0;
  std::optional<Handler> handler;
};
using EventTable = std::vector<EventBinding>;

// Focus events of sliders, scroll bars and buttons: got the keyboard focus,
// lost it (no handler is bound to them).
inline constexpr int32_t kFocusInEvent = -7;
inline constexpr int32_t kFocusOutEvent = -8;
// The main window's events: created; may it close; and the two raised right
// after created (no handler is bound to 1, 3 or 4).
inline constexpr int32_t kWindowCreatedEvent = 0;
inline constexpr int32_t kWindowMayCloseEvent = 1;
inline constexpr int32_t kWindowAfterCreatedEvents[] = {3, 4};

// Colour value meaning "no colour given" (the face colour as a background).
using shared::NoColour;

struct LabelSettings {
  std::string text;  // lines separated by "\r\n"
  bool wordWrap = false;
  bool alignTop = false;  // false: one line, vertically centred
  int32_t border = 0;     // 6 is the gradient frame, switched off here
  uint32_t textColour = 0x000000;
  uint32_t backColour = NoColour;
  int32_t gradientFrameWidth = 8;
  uint32_t gradientColours[3] = {0x808080, 0xFFFFFF, 0x808080};
  int32_t backGradient = 0;
};

struct ButtonSettings {
  std::string caption;
};

struct SliderSettings {
  int32_t border = 0;
  bool vertical = false;
  int32_t tickMarks = 2;  // below the channel
  int32_t tickFrequency = 1;
  bool showSelection = false;
  int32_t selStart = 0;
  int32_t selLength = 0;
  int32_t pageStep = 5;
  int32_t lineStep = 1;
  int32_t minimum = 0;
  int32_t maximum = 100;
  int32_t position = 0;
};

// The defaults of the scroll bar type.
struct ScrollBarSettings {
  int32_t minimum = 1;
  int32_t maximum = 100;
  int32_t pageStep = 10;
  int32_t lineStep = 1;
  int32_t position = 1;
  bool trackThumb = true;
};

struct PicBoxSettings {
  int32_t border = 1;
  uint32_t backColour = NoColour;
};

// The defaults of the common dialog type.
struct CommonDlgSettings {
  int32_t dialogType = 0;
  std::string title;
  std::string fileName;
  std::string filter;
  int32_t filterIndex = 0;
  std::string initialDir;
  std::string defaultExt;
  bool createPrompt = false;
  bool fileMustExist = true;
  bool overwritePrompt = true;
  bool pathMustExist = true;
  bool keepCurrentDir = false;
};

// Which built-in picture a setting holds.
enum class EmbeddedPicture { None, SamplePhoto, Emblem };
// The bytes of a built-in picture; None gives none.
std::vector<uint8_t> EmbeddedPictureBytes(EmbeddedPicture picture);

struct CartoonBoxSettings {
  int32_t border = shared::kCanvasBorder;
  uint32_t backColour = NoColour;
  EmbeddedPicture pic = EmbeddedPicture::SamplePhoto;
  int32_t picDrawMode = 0;
  int32_t penStyle = 1;
  int32_t drawRop2 = 12;
  int32_t penWidth = 0;
  uint32_t penColour = 0x000000;
  int32_t brushStyle = 1;
  uint32_t brushColour = 0xFFFFFF;
  uint32_t foreColour = 0x000000;
  uint32_t fillColour = NoColour;
};

struct CartoonObjectSettings {
  std::string text;
  uint32_t textColour = 0;
  EmbeddedPicture picture = EmbeddedPicture::Emblem;
  bool autoGetTransColour = false;
  uint32_t transparentColour = 0x000000;
  bool playGIF = false;
  int32_t gifDelay = 0;
  int32_t gifAutoDestroy = 0;
  uint32_t trendColour = 0xFFFFFF;
  int32_t trendDepth = 0;
  int32_t light = 0;
  int32_t alpha = 0;
  int32_t zoom = shared::kNaturalZoom;
  int32_t layer = 0;
  int32_t angle = 0;
  bool rotateFollow = false;
  int32_t turnType = 0;
  int32_t existTime = 0;
  bool collideAllowed = false;
  int32_t type = 0;
};

using ControlSettings =
    std::variant<std::monostate, LabelSettings, ButtonSettings, SliderSettings, ScrollBarSettings,
                 PicBoxSettings, CommonDlgSettings, CartoonBoxSettings, CartoonObjectSettings>;

struct ControlDescription {
  uint32_t id = 0;
  ControlType type = ControlType::Label;
  std::string name;
  uint32_t parent = 0;  // 0: the window's client area
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool visible = true;
  bool disabled = false;
  bool tabStop = false;
  EventTable events;
  ControlSettings settings;
};

struct WindowDescription {
  uint32_t windowId = 0;
  uint32_t unitId = 0;
  std::string title;
  int32_t storedLeft = 0;
  int32_t storedTop = 0;
  int32_t width = 0;  // outer size
  int32_t height = 0;
  bool visible = true;
  bool disabled = false;
  uint32_t backColour = NoColour;
  EventTable events;
  std::vector<ControlDescription> controls;  // stored order
};

// The description of this program's main window.
WindowDescription MainWindowDescription();

// Checks a description before a window is built from it: unique ids,
// parents that exist, known types and handlers, settings that fit the type.
// Returns what is wrong, or nothing.
std::optional<std::string> CheckDescription(const WindowDescription& description);

// Whether controls of this type raise events at all.
bool RaisesEvents(ControlType type);

// The handler bound to an event number, if any.
std::optional<Handler> FindHandler(const EventTable& table, int32_t event);

}  // namespace vantrel::app
