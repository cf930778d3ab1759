/*
 * Passes the editor's requests on to the shell, the window's canvas and the file helpers. Canvas
 * and template are looked up again on each call and never stored, because the window can close
 * between two calls. Failures come back as 0, false or empty values; where creating or zooming an
 * object runs out of memory, the shell also ends the program with an error box. The one state kept
 * here is the depth of busy pointers.
 */
#include "app/qt_editor_host.h"

#include <QApplication>
#include <new>

#include "app/host_services.h"
#include "app/shell.h"
#include "canvas/cartoon_box.h"
#include "canvas/cartoon_object.h"
#include "canvas/jpeg_capture.h"
#include "picture/atomic_output_file.h"
#include "picture/picture_file.h"
#include "shared/canvas_settings.h"

namespace vantrel::app {
namespace {

// Bytes of a picture of 32-bit pixels, for the failed-allocation message.
size_t PixelBytes(int64_t width, int64_t height) {
  // An empty or negative side counts as no bytes; otherwise the casts below would turn it into a
  // huge size. A picture of 100 by 50 gives 20000.
  if (width <= 0 || height <= 0) return 0;
  return static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

}  // namespace

// The switch has no default, so a compiler can warn when a new failure kind lacks a text; a value
// outside the enum falls through to the empty string.
std::string DecodeFailureReason(picture::DecodeFailure failure) {
  switch (failure) {
    case picture::DecodeFailure::kNone: return {};
    case picture::DecodeFailure::kUnknownKind: return "不是可读取的图像格式";
    case picture::DecodeFailure::kDamaged: return "图像已损坏或不完整";
    case picture::DecodeFailure::kTooLarge: return "图像超过大小上限";
    case picture::DecodeFailure::kUnsupported: return "不支持的图像格式变体";
  }
  return {};
}

QtEditorHost::QtEditorHost(Shell& shell) : shell_(shell) {}

// Qt keeps override cursors on a stack that outlives this host, so the ones still pushed are
// popped one by one. The application must still exist at this point.
QtEditorHost::~QtEditorHost() {
  while (busyDepth_ > 0) SetBusy(false);
}

// The editor's and the window's property values are the same variant.
editor::PropertyValue QtEditorHost::ReadProperty(uint32_t windowId, uint32_t controlId,
                                                 int32_t number) {
  return shell_.ReadProperty(windowId, controlId, number);
}

void QtEditorHost::WriteProperty(uint32_t windowId, uint32_t controlId, int32_t number,
                                 const editor::PropertyValue& value) {
  shell_.WriteProperty(windowId, controlId, number, value);
}

int32_t QtEditorHost::CreateObject(int32_t x, int32_t y, bool visible) {
  canvas::CartoonBox* box = shell_.canvasBox();
  if (!box) return 0;
  // The template may be null here and is handed on as it is; the failure path below checks it
  // before asking for its image.
  const canvas::CartoonObject* tmpl = shell_.templateObject();
  try {
    return box->CreateObject(tmpl, x, y, visible);
  } catch (const std::bad_alloc&) {
    const picture::CanvasImage* image = tmpl ? &tmpl->TemplateImage() : nullptr;
    // This shows the fatal box, ends the program and then returns, so the editor still gets an
    // answer: 0, the same as without a canvas.
    shell_.AllocationFailed(image ? PixelBytes(image->width, image->height) : 0);
    return 0;
  }
}

void QtEditorHost::DestroyObjects(int32_t id) {
  // The canvas takes a list of ids, so the single id is wrapped in one.
  if (canvas::CartoonBox* box = shell_.canvasBox()) box->DestroyObjects({id});
}

void QtEditorHost::SetObjectAlpha(int32_t id, int32_t alpha) {
  if (canvas::CartoonBox* box = shell_.canvasBox()) box->SetObjectAlpha(id, alpha);
}

void QtEditorHost::SetObjectLayer(int32_t id, int32_t layer) {
  if (canvas::CartoonBox* box = shell_.canvasBox()) box->SetObjectLayer(id, layer);
}

int32_t QtEditorHost::GetObjectWidth(int32_t id) {
  const canvas::CartoonBox* box = shell_.canvasBox();
  return box ? box->GetObjectWidth(id) : 0;
}

int32_t QtEditorHost::GetObjectHeight(int32_t id) {
  const canvas::CartoonBox* box = shell_.canvasBox();
  return box ? box->GetObjectHeight(id) : 0;
}

void QtEditorHost::SetObjectZoom(int32_t id, int32_t zoomX, int32_t zoomY) {
  canvas::CartoonBox* box = shell_.canvasBox();
  if (!box) return;
  try {
    box->SetObjectZoom(id, zoomX, zoomY);
  } catch (const std::bad_alloc&) {
    // The product is formed in 64 bits before the division, so a long side times a large zoom does
    // not overflow 32 bits. At the natural zoom the side comes out unchanged.
    const auto scaled = [](int32_t side, int32_t zoom) {
      return static_cast<int64_t>(side) * zoom / shared::kNaturalZoom;
    };
    shell_.AllocationFailed(PixelBytes(scaled(box->GetObjectWidth(id), zoomX),
                                       scaled(box->GetObjectHeight(id), zoomY)));
  }
}

// Running out of memory is not fatal here, unlike in CreateObject and SetObjectZoom: the empty
// result is the failure sign, the same one a missing canvas gives.
editor::Bytes QtEditorHost::CaptureRegion(int32_t x, int32_t y, int32_t width, int32_t height) {
  canvas::CartoonBox* box = shell_.canvasBox();
  if (!box) return {};
  try {
    return box->CaptureRegion(x, y, width, height);
  } catch (const std::bad_alloc&) {
    // Too large to capture: the editor reports the save as failed.
    return {};
  }
}

editor::Bytes QtEditorHost::CaptureRegionJpeg(int32_t x, int32_t y, int32_t width, int32_t height,
                                              int32_t quality, const std::string& metadataFrom) {
  canvas::CartoonBox* box = shell_.canvasBox();
  return box ? canvas::CaptureRegionAsJpeg(*box, x, y, width, height, quality, metadataFrom)
             : editor::Bytes{};
}

editor::Bytes QtEditorHost::StampBackgroundJpeg(const editor::Bytes& background,
                                                int32_t backgroundId, int32_t watermarkId) {
  canvas::CartoonBox* box = shell_.canvasBox();
  return box ? canvas::StampJpegBlocksOnCanvas(*box, background, backgroundId, watermarkId)
             : editor::Bytes{};
}

bool QtEditorHost::TemplateHasImage() {
  const canvas::CartoonObject* tmpl = shell_.templateObject();
  // A template control without a usable picture answers false, just like a missing template;
  // TemplateFailureReason gives the text for a failed decode.
  return tmpl && tmpl->TemplateImage().usable();
}

std::string QtEditorHost::TemplateFailureReason() {
  const canvas::CartoonObject* tmpl = shell_.templateObject();
  return tmpl ? DecodeFailureReason(tmpl->PictureFailure()) : std::string();
}

bool QtEditorHost::RunCommonDialog() { return shell_.RunCommonDialog(); }

void QtEditorHost::ShowMessage(const std::string& text) { shell_.ShowMessage(text); }

// The app:: prefix is needed: the member hides the free function of the same name, and without it
// this would call itself without end.
bool QtEditorHost::AskYesNo(const std::string& text) { return app::AskYesNo(text); }

void QtEditorHost::ProcessPendingMessages() { shell_.ProcessPendingMessages(); }

editor::Bytes QtEditorHost::ReadFileBytes(const std::string& path) {
  try {
    // A file that cannot be read and an empty file both give empty bytes, so a caller that has to
    // tell them apart must ask FileExists or check by other means.
    return picture::ReadPictureFile(path).value_or(editor::Bytes{});
  } catch (const std::bad_alloc&) {
    return {};
  }
}

bool QtEditorHost::WriteFileBytes(const std::string& path, const editor::Bytes& bytes) {
  return picture::WriteFileAtomically(path, bytes);
}

bool QtEditorHost::FileExists(const std::string& path) { return picture::PathExists(path); }

// Calls nest, and Qt needs one restore for each cursor set. After true, true, false the depth is 1
// and the wait cursor stays; the next false removes it. A false at depth 0 is ignored, so a cursor
// set elsewhere is not popped by mistake.
void QtEditorHost::SetBusy(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++busyDepth_;
  } else if (busyDepth_ > 0) {
    QApplication::restoreOverrideCursor();
    --busyDepth_;
  }
}

}  // namespace vantrel::app
