// Saving the composition at natural size as a BMP or a JPEG file.
#include "editor/busy_pointer.h"
#include "editor/editor.h"
#include "editor/window_ids.h"
#include "shared/canvas_settings.h"

namespace vantrel::editor {

void Editor::OnSaveClicked() {
  if (!HasBackgroundPicture()) {
    host_.ShowMessage(kNoBackgroundMessage);
    return;
  }
  // The dialog opens at its first entry (BMP) and suggests the background's
  // name with that entry's extension, in the background's folder.
  Write(ids::kCommonDialog, prop::kDialogFileName, SuggestedSaveName(backgroundPath_, ".bmp"));
  Write(ids::kCommonDialog, prop::kDialogFilterIndex, 0);
  if (!RunDialog(1, kSaveFilter)) return;
  const std::string chosen = ReadText(ids::kCommonDialog, prop::kDialogFileName);
  const SaveTarget target =
      SavedFile(chosen, ReadInt(ids::kCommonDialog, prop::kDialogFilterIndex));
  const std::string& name = target.name;
  // The dialog asked about the chosen name itself; a name it did not see is
  // asked about here, before anything changes.
  if (name != chosen && host_.FileExists(name) &&
      !host_.AskYesNo("文件 " + name + " 已存在，要替换吗？")) {
    return;
  }

  BusyPointer busy(host_);
  Write(ids::kWindowUnit, prop::kDisable, true);
  const int32_t saved = ScalePosition();
  Write(ids::kScaleSlider, prop::kSliderPosition, shared::kNaturalZoom);
  OnScaleChanged();

  const int32_t w = ReadInt(ids::kCanvas, prop::kWidth);
  const int32_t h = ReadInt(ids::kCanvas, prop::kHeight);
  // A JPEG background saved as JPEG keeps its file: only the blocks under
  // the watermark change. Where that cannot be done, the composition is
  // encoded anew.
  Bytes bytes;
  if (target.jpeg && !backgroundJpeg_.empty())
    bytes = host_.StampBackgroundJpeg(backgroundJpeg_, state_.BackgroundId, state_.WatermarkId);
  if (bytes.empty())
    bytes = target.jpeg ? host_.CaptureRegionJpeg(0, 0, w, h, kJpegQuality, backgroundPath_)
                        : host_.CaptureRegion(0, 0, w, h);
  const bool written = !bytes.empty() && host_.WriteFileBytes(name, bytes);

  Write(ids::kScaleSlider, prop::kSliderPosition, saved);
  OnScaleChanged();
  Write(ids::kWindowUnit, prop::kDisable, false);
  busy.Release();
  host_.ShowMessage("文件 " + name + (written ? "  保持成功" : "  保存失败"));
}

}  // namespace vantrel::editor
