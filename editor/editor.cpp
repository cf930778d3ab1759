// Property access, watermark placement, canvas layout, and the transparency,
// scale and scroll handlers.
#include "editor/editor.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "editor/editor_arithmetic.h"
#include "editor/window_ids.h"
#include "shared/border_inset.h"
#include "shared/canvas_settings.h"

namespace vantrel::editor {

namespace {

// Whether `name` ends in `suffix` (lower case) in any letter case.
bool EndsWithNoCase(const std::string& name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[name.size() - suffix.size() + i]);
    if (std::tolower(c) != suffix[i]) return false;
  }
  return true;
}

// Where the extension of the path's last part starts ("." included), or
// npos when it has none; a name starting with its only dot has none.
size_t ExtensionStart(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= nameStart) return std::string::npos;
  return dot;
}

}  // namespace

std::string SavedFileName(const std::string& chosen) {
  if (EndsWithNoCase(chosen, ".bmp")) return chosen;
  return chosen + ".bmp";
}

SaveTarget SavedFile(const std::string& chosen, int32_t filterEntry) {
  if (EndsWithNoCase(chosen, ".jpg") || EndsWithNoCase(chosen, ".jpeg")) return {chosen, true};
  if (filterEntry == 1) {
    return {ExtensionStart(chosen) == std::string::npos ? chosen + ".jpg" : chosen, true};
  }
  return {SavedFileName(chosen), false};
}

std::string SuggestedSaveName(const std::string& backgroundPath, const std::string& extension) {
  const size_t dot = ExtensionStart(backgroundPath);
  return (dot == std::string::npos ? backgroundPath : backgroundPath.substr(0, dot)) + extension;
}

Editor::Editor(EditorHost& host) : host_(host) {}

int32_t Editor::ReadInt(uint32_t control, int32_t number) {
  const PropertyValue v = host_.ReadProperty(ids::kMainWindow, control, number);
  if (const auto* i = std::get_if<int32_t>(&v)) return *i;
  if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  return 0;
}

std::string Editor::ReadText(uint32_t control, int32_t number) {
  PropertyValue v = host_.ReadProperty(ids::kMainWindow, control, number);
  if (auto* s = std::get_if<std::string>(&v)) return std::move(*s);
  return {};
}

Bytes Editor::ReadBytes(uint32_t control, int32_t number) {
  PropertyValue v = host_.ReadProperty(ids::kMainWindow, control, number);
  if (auto* b = std::get_if<Bytes>(&v)) return std::move(*b);
  return {};
}

void Editor::Write(uint32_t control, int32_t number, const PropertyValue& value) {
  host_.WriteProperty(ids::kMainWindow, control, number, value);
}

int32_t Editor::ScalePosition() { return ReadInt(ids::kScaleSlider, prop::kSliderPosition); }

void Editor::PlaceWatermark(int32_t x, int32_t y) {
  host_.DestroyObjects(state_.WatermarkId);
  state_.WatermarkId = host_.CreateObject(x, y, true);
  host_.SetObjectAlpha(state_.WatermarkId,
                       ReadInt(ids::kTransparencySlider, prop::kSliderPosition));
  host_.SetObjectLayer(state_.WatermarkId, shared::kWatermarkLayer);
}

void Editor::PlaceWatermarkAtTarget() {
  const int32_t x = ScaleToZoom(state_.TargetX, ScalePosition());
  const int32_t y = ScaleToZoom(state_.TargetY, ScalePosition());
  PlaceWatermark(x, y);
}

bool Editor::HasBackgroundPicture() { return state_.BackgroundId > 0 && backgroundHasPicture_; }

void Editor::UpdateScrollBar(uint32_t bar, int32_t canvasSize, int32_t viewportSize,
                             int32_t canvasEdge) {
  if (canvasSize > viewportSize) {
    const int32_t maximum =
        TruncToInt32(static_cast<double>(canvasSize) - static_cast<double>(viewportSize));
    Write(bar, prop::kDisable, false);
    Write(bar, prop::kScrollMaximum, maximum);
    // A view scrolled past the new end is brought back to it, so no part of
    // the picture is out of reach.
    if (ReadInt(bar, prop::kScrollPosition) > maximum) {
      Write(bar, prop::kScrollPosition, maximum);
      Write(ids::kCanvas, canvasEdge, TruncToInt32(-static_cast<double>(maximum)));
    }
  } else {
    Write(bar, prop::kDisable, true);
    // The whole picture fits: show it from its edge, as at start.
    Write(bar, prop::kScrollPosition, 1);
    Write(ids::kCanvas, canvasEdge, 0);
  }
}

void Editor::UpdateCanvasLayout() {
  // The canvas's client area, inside its border, is the background's
  // current size; without a picture the canvas shrinks to nothing.
  const double inset2 = 2.0 * shared::BorderInset(ReadInt(ids::kCanvas, prop::kCanvasBorder));
  const int32_t w = host_.GetObjectWidth(state_.BackgroundId);
  const int32_t h = host_.GetObjectHeight(state_.BackgroundId);
  Write(ids::kCanvas, prop::kWidth, w > 0 ? TruncToInt32(w + inset2) : 0);
  Write(ids::kCanvas, prop::kHeight, h > 0 ? TruncToInt32(h + inset2) : 0);

  // The control layer clamps the size, so the bars follow what it kept. The
  // range is measured against what shows of the canvas: the viewport's area
  // inside its own border, so that scrolled to its end the canvas shows its
  // last column and row.
  const int32_t viewportInset =
      shared::BorderInset(ReadInt(ids::kPictureBox, prop::kPictureBoxBorder));
  const auto clientSize = [viewportInset](int32_t outer) {
    return TruncToInt32(std::max(0.0, static_cast<double>(outer) - 2.0 * viewportInset));
  };
  UpdateScrollBar(ids::kVScrollBar, ReadInt(ids::kCanvas, prop::kHeight),
                  clientSize(ReadInt(ids::kPictureBox, prop::kHeight)), prop::kTop);
  UpdateScrollBar(ids::kHScrollBar, ReadInt(ids::kCanvas, prop::kWidth),
                  clientSize(ReadInt(ids::kPictureBox, prop::kWidth)), prop::kLeft);
  host_.SetObjectLayer(state_.BackgroundId, shared::kBackgroundLayer);
}

void Editor::OnTransparencyChanged() {
  host_.SetObjectAlpha(state_.WatermarkId,
                       ReadInt(ids::kTransparencySlider, prop::kSliderPosition));
}

void Editor::OnScaleChanged() {
  host_.SetObjectZoom(state_.BackgroundId, ScalePosition(), ScalePosition());
  Write(ids::kTemplate, prop::kTemplateZoom, ScalePosition());
  state_.OriginX = state_.TargetX;
  state_.OriginY = state_.TargetY;
  PlaceWatermarkAtTarget();
  UpdateCanvasLayout();
}

void Editor::OnHorizontalScroll() {
  Write(ids::kCanvas, prop::kLeft,
        TruncToInt32(-static_cast<double>(ReadInt(ids::kHScrollBar, prop::kScrollPosition))));
}

void Editor::OnVerticalScroll() {
  Write(ids::kCanvas, prop::kTop,
        TruncToInt32(-static_cast<double>(ReadInt(ids::kVScrollBar, prop::kScrollPosition))));
}

}  // namespace vantrel::editor
