// Everything the editor reaches outside itself: control properties by
// number, the canvas operations, and the host services. The window layer
// implements it over the real controls and canvas; tests use a recording
// fake.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "shared/property_value.h"

namespace vantrel::editor {

using Bytes = std::vector<uint8_t>;
// Integer, truth value, text, or bytes, as the property's kind says.
using shared::PropertyValue;

class EditorHost {
 public:
  virtual ~EditorHost() = default;

  // Properties by window id, control id and number.
  virtual PropertyValue ReadProperty(uint32_t windowId, uint32_t controlId, int32_t number) = 0;
  virtual void WriteProperty(uint32_t windowId, uint32_t controlId, int32_t number,
                             const PropertyValue& value) = 0;

  // Canvas operations on the canvas 显示动画框; CreateObject stamps from the
  // template 动画物体1.
  virtual int32_t CreateObject(int32_t x, int32_t y, bool visible) = 0;
  virtual void DestroyObjects(int32_t id) = 0;
  virtual void SetObjectAlpha(int32_t id, int32_t alpha) = 0;
  virtual void SetObjectLayer(int32_t id, int32_t layer) = 0;
  virtual int32_t GetObjectWidth(int32_t id) = 0;
  virtual int32_t GetObjectHeight(int32_t id) = 0;
  virtual void SetObjectZoom(int32_t id, int32_t zoomX, int32_t zoomY) = 0;
  virtual Bytes CaptureRegion(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  // The same region of the composition as a JPEG file of the given quality
  // (1..100), carrying the EXIF, XMP and colour profile of the picture file
  // metadataFrom (the background; none when empty) as vantrel-stamp's
  // outputs carry them; empty bytes when it cannot be made.
  virtual Bytes CaptureRegionJpeg(int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t quality, const std::string& metadataFrom) = 0;
  // The JPEG file background (the background object's picture, as loaded)
  // with the watermark object stamped on at the level of its DCT blocks, as
  // the composition shows it: only the blocks under the watermark change,
  // the rest of the file is the background's. Empty bytes when the file
  // cannot be stamped so (the caller then saves the composition encoded
  // anew) or when the canvas does not show the whole picture.
  virtual Bytes StampBackgroundJpeg(const Bytes& background, int32_t backgroundId,
                                    int32_t watermarkId) = 0;
  // Whether the template's picture, as last written, decoded to an image;
  // when it did not, the reason to show the user (empty when none is known).
  virtual bool TemplateHasImage() = 0;
  virtual std::string TemplateFailureReason() = 0;

  // Host services.
  // Runs 通用对话框1 as its properties say; true when a file was confirmed
  // (its FileName property then holds the full path).
  virtual bool RunCommonDialog() = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  // Yes / No question; true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  virtual void ProcessPendingMessages() = 0;
  virtual Bytes ReadFileBytes(const std::string& path) = 0;
  virtual bool WriteFileBytes(const std::string& path, const Bytes& bytes) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  // Busy pointer on (true) or off while a large picture loads or saves.
  virtual void SetBusy(bool busy) = 0;
};

}  // namespace vantrel::editor
