// The watermark editor: the handlers bound to the window's events and the
// routines they share. It reaches the window, the canvas and the system only
// through EditorHost.
#pragma once

#include <cstdint>
#include <string>

#include "editor/editor_host.h"
#include "editor/editor_state.h"

namespace vantrel::editor {

// Property numbers the editor uses.
namespace prop {
inline constexpr int32_t kLeft = 0;
inline constexpr int32_t kTop = 1;
inline constexpr int32_t kWidth = 2;
inline constexpr int32_t kHeight = 3;
inline constexpr int32_t kDisable = 6;
inline constexpr int32_t kCanvasBorder = 8;
inline constexpr int32_t kPictureBoxBorder = 8;
inline constexpr int32_t kSliderMinimum = 17;
inline constexpr int32_t kSliderMaximum = 18;
inline constexpr int32_t kSliderPosition = 19;
inline constexpr int32_t kScrollMaximum = 9;
inline constexpr int32_t kScrollPosition = 12;
inline constexpr int32_t kDialogType = 8;
inline constexpr int32_t kDialogFileName = 10;
inline constexpr int32_t kDialogFilter = 11;
inline constexpr int32_t kDialogFilterIndex = 12;
inline constexpr int32_t kTemplatePicture = 11;
inline constexpr int32_t kTemplateTransparentColor = 13;
inline constexpr int32_t kTemplateZoom = 21;
inline constexpr int32_t kTemplateLayer = 22;
}  // namespace prop

// Texts the editor shows or hands to the dialog.
inline constexpr const char* kPictureFilter = "图像文件|*.bmp;*.jpg;*.gif;*.png";
inline constexpr const char* kSaveFilter = "BMP文件|*.bmp|JPG文件|*.jpg";
inline constexpr const char* kNoBackgroundMessage = "请先载入背景图";
// Reason shown when a chosen file gives no bytes (missing, unreadable, a
// folder, empty).
inline constexpr const char* kUnreadableFileReason = "文件无法读取或为空";
// Quality of the JPEG files the window writes.
inline constexpr int32_t kJpegQuality = 92;

// Colour values written to the template's transparent colour.
inline constexpr int32_t kNoColour = static_cast<int32_t>(shared::NoColour);
inline constexpr int32_t kBlack = 0x000000;

// The name a save writes: ".bmp" appended unless the name already ends in
// ".bmp" in any letter case.
std::string SavedFileName(const std::string& chosen);

// What a save writes: the file name and whether it is a JPEG.
struct SaveTarget {
  std::string name;
  bool jpeg = false;
};
// A name ending in ".jpg" or ".jpeg" (any case) is a JPEG under that name;
// so is any name chosen with the dialog's JPEG entry (entry 1), ".jpg"
// appended when it has no extension. Every other name is a BMP named by
// SavedFileName.
SaveTarget SavedFile(const std::string& chosen, int32_t filterEntry);
// The name the save dialog suggests: the background's path with its
// extension, if any, replaced by `extension`.
std::string SuggestedSaveName(const std::string& backgroundPath, const std::string& extension);
// The message of a load that failed: "文件 " + path + "  载入失败", with
// "：" and the reason when there is one.
std::string LoadFailureMessage(const std::string& path, const std::string& reason);

class BusyPointer;

class Editor {
 public:
  // The host outlives the editor.
  explicit Editor(EditorHost& host);

  EditorState& state() { return state_; }
  const EditorState& state() const { return state_; }

  // Shared routines.
  void PlaceWatermark(int32_t x, int32_t y);
  void UpdateCanvasLayout();
  void LoadBackgroundFile(const std::string& path);

  // Handlers of the window's events.
  void OnLoadBackgroundClicked();
  void OnLoadWatermarkClicked();
  void OnTransparencyChanged();
  void OnScaleChanged();
  void OnHorizontalScroll();
  void OnVerticalScroll();
  void OnObjectLeftPressed(int32_t id);
  void OnCanvasMouseMoved(int32_t x, int32_t y, int32_t pressed);
  void OnObjectLeftReleased(int32_t id, int32_t pressed);
  void OnLeaveObject(int32_t id, int32_t pressed);
  void OnSaveClicked();

 private:
  int32_t ReadInt(uint32_t control, int32_t number);
  std::string ReadText(uint32_t control, int32_t number);
  Bytes ReadBytes(uint32_t control, int32_t number);
  void Write(uint32_t control, int32_t number, const PropertyValue& value);

  int32_t ScalePosition();
  // Re-creates the watermark at the target as shown at the current zoom.
  void PlaceWatermarkAtTarget();
  // Whether the current background object has a picture at natural size
  // (a zoom may have shrunk it to nothing on screen).
  bool HasBackgroundPicture();
  // Sets the dialog's kind and filter and runs it; true when confirmed.
  bool RunDialog(int32_t type, const char* filter);
  // Puts the watermark's picture back into the template, decoded with
  // black as its transparent colour.
  void RestoreWatermarkPicture(Bytes watermark);
  // Tells the user that `path` could not be loaded.
  void ReportLoadFailure(BusyPointer& busy, const std::string& path, const std::string& reason);
  // One scroll bar: enabled with the excess as maximum when the canvas is
  // larger than the viewport's client area, disabled otherwise.
  void UpdateScrollBar(uint32_t bar, int32_t canvasSize, int32_t viewportSize, int32_t canvasEdge);

  EditorHost& host_;
  EditorState state_;
  // Whether the background loaded last decoded to a picture.
  bool backgroundHasPicture_ = false;
  // The file the current background came from.
  std::string backgroundPath_;
  // The loaded background file's bytes, for a JPEG save that stamps its
  // blocks; empty when they are not a JPEG's.
  Bytes backgroundJpeg_;
};

}  // namespace vantrel::editor
