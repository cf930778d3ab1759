// Loading the background and the watermark through the template. A file
// that cannot be read or decoded is reported and changes nothing that is
// shown: the current background, watermark, zoom and scrolling stay.
#include "editor/busy_pointer.h"
#include "editor/editor.h"
#include "editor/window_ids.h"
#include "shared/canvas_settings.h"

namespace vantrel::editor {

std::string LoadFailureMessage(const std::string& path, const std::string& reason) {
  std::string text = "文件 " + path + "  载入失败";
  if (!reason.empty()) text += "：" + reason;
  return text;
}

bool Editor::RunDialog(int32_t type, const char* filter) {
  Write(ids::kCommonDialog, prop::kDialogType, type);
  Write(ids::kCommonDialog, prop::kDialogFilter, std::string(filter));
  return host_.RunCommonDialog();
}

void Editor::ReportLoadFailure(BusyPointer& busy, const std::string& path,
                               const std::string& reason) {
  busy.Release();
  host_.ShowMessage(LoadFailureMessage(path, reason));
}

void Editor::RestoreWatermarkPicture(Bytes watermark) {
  Write(ids::kTemplate, prop::kTemplatePicture, Bytes{});
  Write(ids::kTemplate, prop::kTemplateTransparentColor, kBlack);
  Write(ids::kTemplate, prop::kTemplatePicture, std::move(watermark));
}

void Editor::OnLoadBackgroundClicked() {
  if (!RunDialog(0, kPictureFilter)) return;
  LoadBackgroundFile(ReadText(ids::kCommonDialog, prop::kDialogFileName));
}

void Editor::LoadBackgroundFile(const std::string& path) {
  BusyPointer busy(host_);
  Bytes bytes = host_.ReadFileBytes(path);
  if (bytes.empty()) return ReportLoadFailure(busy, path, kUnreadableFileReason);

  // The template holds the watermark's picture; it is put back afterwards.
  // Every write of picture or transparent colour decodes what the template
  // then holds, so it is emptied around the colour changes: the background
  // and the watermark are each decoded once.
  Bytes watermark = ReadBytes(ids::kTemplate, prop::kTemplatePicture);
  Write(ids::kTemplate, prop::kTemplatePicture, Bytes{});
  // The background keeps its own black pixels.
  Write(ids::kTemplate, prop::kTemplateTransparentColor, kNoColour);
  // A JPEG's bytes are kept for a JPEG save that changes only the blocks
  // under the watermark.
  Bytes jpeg = bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF
                   ? bytes
                   : Bytes{};
  Write(ids::kTemplate, prop::kTemplatePicture, std::move(bytes));
  // The new picture is decoded while the current background still stands,
  // so a file that gives no picture leaves the view as it was.
  if (!host_.TemplateHasImage()) {
    const std::string reason = host_.TemplateFailureReason();
    RestoreWatermarkPicture(std::move(watermark));
    return ReportLoadFailure(busy, path, reason);
  }

  state_.OriginY = 0;
  state_.OriginX = 0;
  Write(ids::kScaleSlider, prop::kSliderMaximum, shared::kNaturalZoom);
  Write(ids::kScaleSlider, prop::kSliderMinimum, 1);
  Write(ids::kScaleSlider, prop::kSliderPosition, shared::kNaturalZoom);

  // One background at a time.
  host_.DestroyObjects(state_.BackgroundId);
  state_.BackgroundId = 0;
  Write(ids::kTemplate, prop::kTemplateZoom, shared::kNaturalZoom);
  Write(ids::kTemplate, prop::kTemplateLayer, shared::kBackgroundLayer);
  state_.BackgroundId = host_.CreateObject(0, 0, true);
  // Stamped at natural zoom: its size is the picture's own.
  backgroundHasPicture_ = host_.GetObjectWidth(state_.BackgroundId) > 0 &&
                          host_.GetObjectHeight(state_.BackgroundId) > 0;
  backgroundPath_ = path;
  backgroundJpeg_ = std::move(jpeg);

  RestoreWatermarkPicture(std::move(watermark));

  UpdateCanvasLayout();

  // The watermark stays where the user put it, unless that place lies
  // outside the new picture.
  if (state_.TargetX >= host_.GetObjectWidth(state_.BackgroundId) ||
      state_.TargetY >= host_.GetObjectHeight(state_.BackgroundId)) {
    state_.TargetX = 0;
    state_.TargetY = 0;
  }
  if (state_.WatermarkId != 0) PlaceWatermarkAtTarget();
}

void Editor::OnLoadWatermarkClicked() {
  if (!RunDialog(0, kPictureFilter)) return;
  BusyPointer busy(host_);
  const std::string path = ReadText(ids::kCommonDialog, prop::kDialogFileName);
  Bytes bytes = host_.ReadFileBytes(path);
  if (bytes.empty()) return ReportLoadFailure(busy, path, kUnreadableFileReason);

  // The picture the template held is put back when the new one gives none,
  // so the watermark shown and the one placed next stay as they were.
  Bytes previous = ReadBytes(ids::kTemplate, prop::kTemplatePicture);
  Write(ids::kTemplate, prop::kTemplatePicture, std::move(bytes));
  if (!host_.TemplateHasImage()) {
    const std::string reason = host_.TemplateFailureReason();
    Write(ids::kTemplate, prop::kTemplatePicture, std::move(previous));
    return ReportLoadFailure(busy, path, reason);
  }
  Write(ids::kTemplate, prop::kTemplateLayer, shared::kWatermarkLayer);
  PlaceWatermarkAtTarget();
}

}  // namespace vantrel::editor
