// An EditorHost without a window: a real canvas and template, a plain
// property store for the other controls, file dialogs answered from a queue.
// Repaints render the pending area of the visible viewport into a buffer
// nobody shows, so drawing costs what it would in the window.
#pragma once

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "canvas/cartoon_box.h"
#include "canvas/cartoon_object.h"
#include "canvas/jpeg_capture.h"
#include "editor/editor_host.h"
#include "editor/window_ids.h"
#include "picture/atomic_output_file.h"
#include "picture/decode.h"
#include "picture/picture_file.h"
#include "shared/canvas_settings.h"

namespace vantrel::bench {

// Answers the editor's calls and the canvas's callbacks from one object, so both sides share the
// same state. Property writes land in a map keyed by control and number, except template numbers
// from 8 up, which go to the template object. The canvas box reads its size back from that map and
// reports damage through InvalidateRect, which gathers it in one pending rectangle.
// RepaintPendingNow and ProcessPendingMessages both drain that rectangle through Repaint. The box
// holds a reference to this host, so the map must be filled before the box is used.
class HeadlessEditorHost : public editor::EditorHost, public canvas::CanvasHost {
 public:
  // The viewport's client size (the picture box less its sunken edge).
  static constexpr int32_t kViewport = 564;

  // Stores into props_ directly, because WriteProperty on the canvas size calls box_->OnResized()
  // and box_ is still null here. The canvas size has to be in the map before OnResized runs, since
  // ControlSize answers from it.
  explicit HeadlessEditorHost(const editor::Bytes& emblem) {
    using namespace ids;
    props_[{kTransparencySlider, 19}] = 50;
    props_[{kScaleSlider, 17}] = 1;
    props_[{kScaleSlider, 18}] = 1000;
    props_[{kScaleSlider, 19}] = 1000;
    for (uint32_t bar : {kHScrollBar, kVScrollBar}) {
      props_[{bar, 6}] = true;
      props_[{bar, 9}] = 100;
      props_[{bar, 12}] = 1;
    }
    props_[{kCanvas, 0}] = 0;
    props_[{kCanvas, 1}] = 0;
    props_[{kCanvas, 2}] = 566;
    props_[{kCanvas, 3}] = 566;
    // 568 is kViewport plus 4, the sunken edge taking 2 on each side.
    props_[{kPictureBox, 2}] = 568;
    props_[{kPictureBox, 3}] = 568;
    props_[{kPictureBox, 8}] = 1;
    template_.WriteProperty(canvas::CartoonObject::kTransparentColor, 0);
    template_.WriteProperty(canvas::CartoonObject::kPicture, emblem);
    box_ = std::make_unique<canvas::CartoonBox>(*this);
    box_->SetBorder(1);
    box_->OnResized();
  }

  canvas::CartoonBox& box() { return *box_; }
  // Used from the front, one entry for each dialog that is run.
  std::deque<std::string> dialogAnswers;
  bool writeToDisk = false;
  size_t lastWrittenSize = 0;
  std::string lastMessage;

  // Renders what is pending inside the visible part of the canvas.
  void Repaint() {
    // A scrolled canvas has a negative position, so negating it gives the first visible column: at
    // -100 the view covers columns 100 up to 664.
    const int32_t left = -Int(ids::kCanvas, 0);
    const int32_t top = -Int(ids::kCanvas, 1);
    canvas::ClientRect r{std::max(pending_.left, left), std::max(pending_.top, top),
                         std::min(pending_.right, left + kViewport),
                         std::min(pending_.bottom, top + kViewport)};
    // Cleared before rendering, so damage reported while RenderRegion runs is kept for the next
    // repaint. Whatever lay outside the viewport is dropped here too.
    pending_ = {};
    if (!r.empty()) box_->RenderRegion(r);
  }

  // --- EditorHost ----------------------------------------------------------
  editor::PropertyValue ReadProperty(uint32_t, uint32_t control, int32_t number) override {
    // Template numbers below 8 fall through to the plain store, matching the split in
    // WriteProperty.
    if (control == ids::kTemplate && number >= 8) return template_.ReadProperty(number);
    if (control == ids::kCanvas && number == 8) return box_->border();
    auto it = props_.find({control, number});
    // A property never written reads as a default-constructed value, not as an error.
    return it == props_.end() ? editor::PropertyValue{} : it->second;
  }
  void WriteProperty(uint32_t, uint32_t control, int32_t number,
                     const editor::PropertyValue& value) override {
    if (control == ids::kTemplate && number >= 8) {
      template_.WriteProperty(number, value);
      return;
    }
    editor::PropertyValue v = value;
    // Only integers are clamped, whichever control they belong to: 0 and 1 may be negative, 2 and
    // 3 may not. Other types are stored as given.
    if (auto* i = std::get_if<int32_t>(&v)) {
      if (number == 0 || number == 1)
        *i = std::clamp(*i, -shared::kControlSizeLimit, shared::kControlSizeLimit);
      if (number == 2 || number == 3) *i = std::clamp(*i, 0, shared::kControlSizeLimit);
    }
    props_[{control, number}] = v;
    // Comes after the store, because ControlSize must already return the new size when the box
    // asks for it.
    if (control == ids::kCanvas && (number == 2 || number == 3)) box_->OnResized();
  }
  int32_t CreateObject(int32_t x, int32_t y, bool visible) override {
    // The box receives a pointer to the host's own template, which stays owned here.
    return box_->CreateObject(&template_, x, y, visible);
  }
  void DestroyObjects(int32_t id) override { box_->DestroyObjects({id}); }
  void SetObjectAlpha(int32_t id, int32_t alpha) override { box_->SetObjectAlpha(id, alpha); }
  void SetObjectLayer(int32_t id, int32_t layer) override { box_->SetObjectLayer(id, layer); }
  int32_t GetObjectWidth(int32_t id) override { return box_->GetObjectWidth(id); }
  int32_t GetObjectHeight(int32_t id) override { return box_->GetObjectHeight(id); }
  void SetObjectZoom(int32_t id, int32_t zx, int32_t zy) override {
    box_->SetObjectZoom(id, zx, zy);
  }
  editor::Bytes StampBackgroundJpeg(const editor::Bytes& background, int32_t backgroundId,
                                    int32_t watermarkId) override {
    return canvas::StampJpegBlocksOnCanvas(*box_, background, backgroundId, watermarkId);
  }
  editor::Bytes CaptureRegion(int32_t x, int32_t y, int32_t w, int32_t h) override {
    return box_->CaptureRegion(x, y, w, h);
  }
  editor::Bytes CaptureRegionJpeg(int32_t x, int32_t y, int32_t w, int32_t h, int32_t quality,
                                  const std::string& metadataFrom) override {
    return canvas::CaptureRegionAsJpeg(*box_, x, y, w, h, quality, metadataFrom);
  }
  bool TemplateHasImage() override { return template_.TemplateImage().usable(); }
  std::string TemplateFailureReason() override {
    return picture::DecodeFailureText(template_.PictureFailure());
  }
  bool RunCommonDialog() override {
    // With no answer queued the dialog reports false and property 10 keeps its earlier value.
    if (dialogAnswers.empty()) return false;
    props_[{ids::kCommonDialog, 10}] = dialogAnswers.front();
    dialogAnswers.pop_front();
    return true;
  }
  void ShowMessage(const std::string& text) override { lastMessage = text; }
  bool AskYesNo(const std::string&) override { return true; }
  void ProcessPendingMessages() override { Repaint(); }
  editor::Bytes ReadFileBytes(const std::string& path) override {
    // A failed read and an empty file look the same to the caller: both give empty bytes.
    return picture::ReadPictureFile(path).value_or(editor::Bytes{});
  }
  bool WriteFileBytes(const std::string& path, const editor::Bytes& bytes) override {
    // Recorded before the write, so it holds the attempted size even when writing fails or is
    // switched off.
    lastWrittenSize = bytes.size();
    return writeToDisk ? picture::WriteFileAtomically(path, bytes) : true;
  }
  bool FileExists(const std::string&) override { return false; }
  void SetBusy(bool) override {}

  // --- CanvasHost ----------------------------------------------------------
  void InvalidateRect(const canvas::ClientRect& r) override {
    // An empty rectangle still has coordinates, which would stretch the union below.
    if (r.empty()) return;
    if (pending_.empty()) {
      pending_ = r;
      return;
    }
    // Keeps one bounding rectangle, so distant damage also covers the gap: columns 0 to 10 and 500
    // to 510 become 0 to 510.
    pending_ = {std::min(pending_.left, r.left), std::min(pending_.top, r.top),
                std::max(pending_.right, r.right), std::max(pending_.bottom, r.bottom)};
  }
  void RepaintPendingNow() override { Repaint(); }
  uint32_t TickMs() override {
    // The cast keeps the low 32 bits, so the count wraps about every 49.7 days; unsigned
    // subtraction of two ticks still gives the right interval across one wrap.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
  bool IsPointerOverCanvas() override { return true; }
  bool WindowExists() override { return true; }
  uint32_t FaceColour() override { return 0xF0F0F0; }
  void ControlSize(int32_t* w, int32_t* h) override {
    *w = Int(ids::kCanvas, 2);
    *h = Int(ids::kCanvas, 3);
  }
  void RaiseEvent(int32_t, std::span<const int32_t>) override {}
  void PlaySound(const picture::PictureBytes&) override {}

 private:
  // Gives 0 both for a missing property and for one holding another type.
  int32_t Int(uint32_t control, int32_t number) const {
    auto it = props_.find({control, number});
    if (it == props_.end()) return 0;
    const int32_t* i = std::get_if<int32_t>(&it->second);
    return i ? *i : 0;
  }

  std::map<std::pair<uint32_t, int32_t>, editor::PropertyValue> props_;
  canvas::CartoonObject template_;
  canvas::ClientRect pending_;
  // Declared last so that it is destroyed first, while the map, template and pending rectangle
  // behind its callbacks still exist.
  std::unique_ptr<canvas::CartoonBox> box_;
};

}  // namespace vantrel::bench
