/*
 * Builds the main window's description as a plain value and checks such descriptions for
 * consistency. Small helpers fill in the control records, and MainWindowDescription puts them in
 * their stored order. CheckDescription then tests ids, types, handlers and settings control by
 * control, and resolves parents in a second pass once the ids are known to be unique. The
 * remaining functions answer lookups on the same data: picture bytes, whether a type raises
 * events, and which handler an event number has.
 */
#include "app/window_description.h"

#include <set>

#include "assets/embedded_assets.h"
#include "canvas/cartoon_box.h"
#include "editor/window_ids.h"

namespace vantrel::app {
namespace {

// Makes a table with a single entry; a control with several events needs its table written out, as
// the canvas does.
EventTable Bind(int32_t event, Handler handler) { return {EventBinding{event, handler}}; }

// Takes visible, tabStop and disabled in that order, while the struct declares disabled before
// tabStop. The parent is not a parameter and stays 0, the window's client area, unless the caller
// sets it afterwards.
ControlDescription Control(uint32_t id, ControlType type, std::string name, int32_t left,
                           int32_t top, int32_t width, int32_t height, bool visible, bool tabStop,
                           bool disabled, EventTable events, ControlSettings settings) {
  ControlDescription d;
  d.id = id;
  d.type = type;
  d.name = std::move(name);
  d.left = left;
  d.top = top;
  d.width = width;
  d.height = height;
  d.visible = visible;
  d.tabStop = tabStop;
  d.disabled = disabled;
  d.events = std::move(events);
  d.settings = std::move(settings);
  return d;
}

// Word wrap and top alignment keep their false defaults, which makes the text one vertically
// centred line.
LabelSettings OneLineLabel(std::string text) {
  LabelSettings s;
  s.text = std::move(text);
  return s;
}

// Steps and ticks keep the defaults of SliderSettings, such as a page step of 5. The position is
// stored as given, without a check against the range.
SliderSettings Slider(int32_t minimum, int32_t maximum, int32_t position) {
  SliderSettings s;
  s.minimum = minimum;
  s.maximum = maximum;
  s.position = position;
  return s;
}

ButtonSettings Caption(std::string caption) { return ButtonSettings{std::move(caption)}; }

// These fill the three neighbouring bool arguments of Control: visible, tabStop, disabled.
constexpr bool kYes = true;
constexpr bool kNo = false;

}  // namespace

// Each call builds a fresh description, so a caller can change its copy without affecting another.
// Places are relative to the parent, which is the client area for all controls but the canvas.
WindowDescription MainWindowDescription() {
  using T = ControlType;
  using H = Handler;
  WindowDescription w;
  w.windowId = ids::kMainWindow;
  w.unitId = ids::kWindowUnit;
  w.title = "Vantrel v1.01";
  w.storedLeft = 50;
  w.storedTop = 50;
  w.width = 748;
  w.height = 625;
  w.events = Bind(kWindowCreatedEvent, H::OnWindowCreated);

  LabelSettings info;
  info.text =
      "软件说明：\r\n\r\n   "
      "Vantrel\r\n\r\n是一款简单免费的水印\r\n\r\n生成工具,目前网络大部\r\n\r\n"
      "分的水印生成工具都是收\r\n\r\n费版本或安装版,所以该\r\n\r\n软件可以使您不用进行安\r\n\r\n"
      "装即可免费生成图片水\r\n\r\n印!而且可以进行水印透\r\n\r\n明度控制,"
      "不会造成任何\r\n\r\n失真效果。";
  // The text has many lines, and the defaults of both flags are meant for a single centred one.
  info.wordWrap = true;
  info.alignTop = true;

  // Built ahead of the list because it needs a parent and four events, which Control and Bind do
  // not provide for. At 566 pixels a side it is 2 smaller than the picture box that holds it.
  ControlDescription canvas = Control(ids::kCanvas, T::CartoonBox, "显示动画框", 0, 0, 566, 566,
                                      kYes, kYes, kNo, {}, CartoonBoxSettings{});
  // The picture box comes later in the list than the canvas, so a parent has to be looked up by id
  // over the whole list, not just among earlier entries.
  canvas.parent = ids::kPictureBox;
  canvas.events = {{canvas::kObjectLeftPressed, H::OnObjectLeftPressed},
                   {canvas::kObjectLeftReleased, H::OnObjectLeftReleased},
                   {canvas::kLeaveObject, H::OnLeaveObject},
                   {canvas::kCanvasMouseMoved, H::OnCanvasMouseMoved}};

  // The scroll bars border the picture box: it starts at 152 and is 568 wide, so the vertical bar
  // stands at 720, and the horizontal one lies below it at 568. Both start disabled. The scale
  // slider starts at its maximum, kNaturalZoom.
  w.controls = {
      Control(ids::kInfoLabel, T::Label, "标签3", 8, 312, 136, 256, kYes, kNo, kNo,
              Bind(0, H::OnInfoLabelFeedback), info),
      Control(ids::kLinkButton, T::Button, "保存图片1", 8, 280, 128, 24, kYes, kYes, kNo,
              Bind(0, H::OnLinkButtonClicked), Caption("Orlenta")),
      Control(ids::kScaleCaption, T::Label, "标签2", 8, 0, 88, 16, kYes, kNo, kNo, {},
              OneLineLabel("图像比例")),
      Control(ids::kScaleSlider, T::SliderBar, "滑块条2", 6, 24, 144, 16, kYes, kYes, kNo,
              Bind(0, H::OnScaleChanged), Slider(1, shared::kNaturalZoom, shared::kNaturalZoom)),
      Control(ids::kLoadBackgroundButton, T::Button, "载入背景图", 8, 56, 128, 24, kYes, kYes, kNo,
              Bind(0, H::OnLoadBackgroundClicked), Caption("载入背景图")),
      Control(ids::kCommonDialog, T::CommonDlg, "通用对话框1", 96, 560, 48, 32, kNo, kNo, kNo, {},
              CommonDlgSettings{}),
      Control(ids::kTransparencyCaption, T::Label, "标签1", 8, 102, 64, 12, kYes, kNo, kNo, {},
              OneLineLabel("水印透明度")),
      Control(ids::kTransparencySlider, T::SliderBar, "滑块条1", 0, 124, 144, 16, kYes, kYes, kNo,
              Bind(0, H::OnTransparencyChanged), Slider(0, 100, 50)),
      Control(ids::kVScrollBar, T::VScrollBar, "纵向滚动条1", 720, 0, 16, 568, kYes, kNo, kYes,
              Bind(0, H::OnVerticalScroll), ScrollBarSettings{}),
      Control(ids::kHScrollBar, T::HScrollBar, "横向滚动条1", 152, 568, 568, 16, kYes, kNo, kYes,
              Bind(0, H::OnHorizontalScroll), ScrollBarSettings{}),
      canvas,
      Control(ids::kSaveButton, T::Button, "保存图片", 8, 232, 128, 24, kYes, kYes, kNo,
              Bind(0, H::OnSaveClicked), Caption("保存图片")),
      Control(ids::kTemplate, T::CartoonObject, "动画物体1", 552, 104, 104, 96, kNo, kNo, kNo, {},
              CartoonObjectSettings{}),
      Control(ids::kLoadWatermarkButton, T::Button, "载入水印", 8, 168, 128, 24, kYes, kYes, kNo,
              Bind(0, H::OnLoadWatermarkClicked), Caption("载入水印")),
      Control(ids::kPictureBox, T::PicBox, "图片框2", 152, 0, 568, 568, kYes, kNo, kNo, {},
              PicBoxSettings{}),
  };
  return w;
}

namespace {

// An enum class can carry any int32_t, so the number itself is tested. This relies on the
// enumerators running from 0 without gaps and on kControlTypeCount being raised with each new one.
bool KnownType(ControlType type) {
  const auto v = static_cast<int32_t>(type);
  return v >= 0 && v < kControlTypeCount;
}

// An entry without a handler is valid and is skipped. Bound values must lie in 0..13, the range of
// the Shell's handler array of kHandlerCount entries.
bool KnownHandlers(const EventTable& table) {
  for (const EventBinding& b : table) {
    if (!b.handler) continue;
    const auto v = static_cast<int32_t>(*b.handler);
    if (v < 0 || v >= kHandlerCount) return false;
  }
  return true;
}

// Both scroll bar types share one settings struct. A description whose settings were never filled
// in holds std::monostate and fits no type.
bool SettingsFitType(const ControlDescription& c) {
  const ControlSettings& s = c.settings;
  switch (c.type) {
    case ControlType::Label: return std::holds_alternative<LabelSettings>(s);
    case ControlType::Button: return std::holds_alternative<ButtonSettings>(s);
    case ControlType::SliderBar: return std::holds_alternative<SliderSettings>(s);
    case ControlType::HScrollBar:
    case ControlType::VScrollBar: return std::holds_alternative<ScrollBarSettings>(s);
    case ControlType::PicBox: return std::holds_alternative<PicBoxSettings>(s);
    case ControlType::CommonDlg: return std::holds_alternative<CommonDlgSettings>(s);
    case ControlType::CartoonBox: return std::holds_alternative<CartoonBoxSettings>(s);
    case ControlType::CartoonObject: return std::holds_alternative<CartoonObjectSettings>(s);
    case ControlType::Window: return false;  // only the window itself is a window
  }
  return false;
}

// Only a picture box holds child controls in this window system.
bool CanHoldChildren(ControlType type) { return type == ControlType::PicBox; }

}  // namespace

// Reports only the first problem found, in stored order.
std::optional<std::string> CheckDescription(const WindowDescription& d) {
  if (!KnownHandlers(d.events)) return "unknown handler in the window's event table";
  // Starting with the unit's id keeps a control from taking it as its own.
  std::set<uint32_t> seen{d.unitId};
  for (const ControlDescription& c : d.controls) {
    // insert reports false in second when the id is already present, so the later of two equal ids
    // is the one reported.
    if (!seen.insert(c.id).second) return "duplicate control id " + std::to_string(c.id);
    if (!KnownType(c.type)) return "unknown type of control " + std::to_string(c.id);
    if (!KnownHandlers(c.events)) return "unknown handler of control " + std::to_string(c.id);
    if (!SettingsFitType(c))
      return "settings do not fit the type of control " + std::to_string(c.id);
  }
  for (const ControlDescription& c : d.controls) {
    if (c.parent == 0) continue;
    const ControlDescription* parent = nullptr;
    // The first pass has proved the ids unique, so at most one control matches and the loop can
    // run on without a break.
    for (const ControlDescription& p : d.controls)
      if (p.id == c.parent) parent = &p;
    // The self test matters for a picture box that names itself, since its type alone would pass
    // as a parent.
    if (!parent || parent == &c || !CanHoldChildren(parent->type))
      return "control " + std::to_string(c.id) + " has no valid parent";
  }
  return std::nullopt;
}

// None, like a value outside the enumeration, gives an empty vector.
std::vector<uint8_t> EmbeddedPictureBytes(EmbeddedPicture picture) {
  switch (picture) {
    case EmbeddedPicture::SamplePhoto: return assets::SamplePhoto();
    case EmbeddedPicture::Emblem: return assets::Emblem();
    case EmbeddedPicture::None: break;
  }
  return {};
}

// The two types excluded here are the ones the main window keeps hidden and without events.
bool RaisesEvents(ControlType type) {
  return type != ControlType::CommonDlg && type != ControlType::CartoonObject;
}

// The first entry for the number wins, so a second one for the same event has no effect. An entry
// without a handler and a missing entry give the same empty result.
std::optional<Handler> FindHandler(const EventTable& table, int32_t event) {
  for (const EventBinding& b : table)
    if (b.event == event) return b.handler;
  return std::nullopt;
}

}  // namespace vantrel::app
