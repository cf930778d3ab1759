// The editor's host over the real window: properties through the shell,
// canvas operations on the window's canvas with objects stamped from its
// template, and the platform services (dialogs, message boxes, pumping,
// files, the busy pointer) on Qt and POSIX.
#pragma once

#include <string>

#include "editor/editor_host.h"
#include "picture/decode.h"

namespace vantrel::app {

class Shell;

// The reason the window gives for a picture that did not decode, in the
// window's language; empty for kNone.
std::string DecodeFailureReason(picture::DecodeFailure failure);

class QtEditorHost : public editor::EditorHost {
 public:
  // The shell outlives the host. Canvas operations find nothing (and give
  // 0 or empty bytes) while the shell has no window.
  explicit QtEditorHost(Shell& shell);
  // A busy pointer still set is taken back.
  ~QtEditorHost() override;

  editor::PropertyValue ReadProperty(uint32_t windowId, uint32_t controlId,
                                     int32_t number) override;
  void WriteProperty(uint32_t windowId, uint32_t controlId, int32_t number,
                     const editor::PropertyValue& value) override;

  int32_t CreateObject(int32_t x, int32_t y, bool visible) override;
  void DestroyObjects(int32_t id) override;
  void SetObjectAlpha(int32_t id, int32_t alpha) override;
  void SetObjectLayer(int32_t id, int32_t layer) override;
  int32_t GetObjectWidth(int32_t id) override;
  int32_t GetObjectHeight(int32_t id) override;
  void SetObjectZoom(int32_t id, int32_t zoomX, int32_t zoomY) override;
  editor::Bytes CaptureRegion(int32_t x, int32_t y, int32_t width, int32_t height) override;
  editor::Bytes StampBackgroundJpeg(const editor::Bytes& background, int32_t backgroundId,
                                    int32_t watermarkId) override;
  editor::Bytes CaptureRegionJpeg(int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t quality, const std::string& metadataFrom) override;
  bool TemplateHasImage() override;
  std::string TemplateFailureReason() override;

  bool RunCommonDialog() override;
  void ShowMessage(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  void ProcessPendingMessages() override;
  editor::Bytes ReadFileBytes(const std::string& path) override;
  bool WriteFileBytes(const std::string& path, const editor::Bytes& bytes) override;
  bool FileExists(const std::string& path) override;
  void SetBusy(bool busy) override;

  // How many busy pointers this host has set and not yet taken back.
  int busyDepth() const { return busyDepth_; }

 private:
  Shell& shell_;
  int busyDepth_ = 0;
};

}  // namespace vantrel::app
