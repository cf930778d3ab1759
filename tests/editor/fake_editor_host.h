// A recording fake of EditorHost: control properties with their stored start
// values and clamps, canvas objects sized from a picture table, an in-memory
// file system, queued dialog and question answers, and a hook that runs
// inside ProcessPendingMessages. Every call is logged in order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_host.h"
#include "editor/window_ids.h"
#include "shared/border_inset.h"
#include "shared/canvas_settings.h"

namespace vantrel::editor::testing {

// Stands in for the real window so that tests can drive the editor and inspect the outcome. The
// editor's property writes are logged, clamped and stored in one map, while test set-up writes
// straight to that map. Writing the template's picture or colour looks the picture's size up in a
// table, and creating an object stamps the template's current state into a list kept in layer
// order. Captures copy that list, so a test can see what was on the canvas at that moment. A
// picture therefore has to be registered before the editor loads it; bytes that are not in the
// table count as undecodable.
inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// a x b / c rounded to nearest, halves away from zero (the canvas's rule).
inline int64_t MulDivRound(int64_t a, int64_t b, int64_t c) {
  // The 64-bit product cannot overflow for the 32-bit sizes and zooms that Size() passes.
  const int64_t p = a * b;
  // Adding half of c to the magnitude turns truncating division into rounding: 5 x 500 / 1000
  // becomes (2500 + 500) / 1000 = 3. The sign is put back afterwards, so -5 gives -3. This needs a
  // positive c.
  const int64_t q = (p < 0 ? -p : p) + c / 2;
  return (p < 0 ? -1 : 1) * (q / c);
}

// A canvas object as stamped by CreateObject. Picture, colour and natural size are copies, so
// later template writes do not reach objects that already exist; alpha, layer and zoom change
// through the host's setters.
struct FakeObject {
  int32_t id = 0;
  int32_t x = 0;
  int32_t y = 0;
  bool visible = true;
  int32_t layer = 0;
  int32_t alpha = 0;
  int32_t zoomX = 1000;
  int32_t zoomY = 1000;
  int32_t naturalWidth = 0;  // of the template picture when stamped
  int32_t naturalHeight = 0;
  Bytes picture;                  // the template picture when stamped
  int32_t transparentColour = 0;  // the template's when stamped

  // The current image's size: natural, or zoomed with MulDivRound; a zoom
  // that shrinks either side below one pixel empties the image.
  std::pair<int32_t, int32_t> Size() const {
    // A zoom of 0 can arrive from the template property, whose lower bound is 0, and counts as
    // unzoomed here.
    if (zoomX <= 0 || zoomY <= 0 || (zoomX == 1000 && zoomY == 1000))
      return {naturalWidth, naturalHeight};
    // Computed from the natural size on each call, so repeated zooms do not add up rounding
    // errors: 64 x 32 at 500 is 32 x 16, and at 1000 again 64 x 32.
    const int64_t w = MulDivRound(naturalWidth, zoomX, 1000);
    const int64_t h = MulDivRound(naturalHeight, zoomY, 1000);
    // One vanished side empties both: 100 x 1 at 400 would be 40 x 0 and is reported as 0 x 0.
    if (w <= 0 || h <= 0) return {0, 0};
    return {static_cast<int32_t>(w), static_cast<int32_t>(h)};
  }
  int32_t Width() const { return Size().first; }
  int32_t Height() const { return Size().second; }
};

class FakeEditorHost : public EditorHost {
 public:
  // Bytes of the template's stored emblem, 100 x 100.
  static Bytes Emblem() { return ToBytes("emblem.png"); }

  // Fills in the start values through Set, so the log is empty and no decode is counted when a
  // test begins.
  FakeEditorHost() {
    using namespace ids;
    Set(kTransparencySlider, 17, 0);
    Set(kTransparencySlider, 18, 100);
    Set(kTransparencySlider, 19, 50);
    Set(kScaleSlider, 17, 1);
    Set(kScaleSlider, 18, 1000);
    Set(kScaleSlider, 19, 1000);
    // Both bars start alike. Property 6 is stored as a bool, which Flag requires; an integer 1
    // would read as false there.
    for (uint32_t bar : {kHScrollBar, kVScrollBar}) {
      Set(bar, 6, true);
      Set(bar, 8, 1);
      Set(bar, 9, 100);
      Set(bar, 12, 1);
    }
    Set(kCanvas, 0, 0);
    Set(kCanvas, 1, 0);
    Set(kCanvas, 2, 566);
    Set(kCanvas, 3, 566);
    Set(kCanvas, 8, 1);
    Set(kPictureBox, 2, 568);
    Set(kPictureBox, 3, 568);
    Set(kPictureBox, 8, 1);
    Set(kCommonDialog, 8, 0);
    Set(kCommonDialog, 10, std::string());
    Set(kCommonDialog, 11, std::string());
    Set(kCommonDialog, 12, 0);
    Set(kTemplate, 11, Emblem());
    Set(kTemplate, 13, 0);
    Set(kTemplate, 21, 1000);
    Set(kTemplate, 22, 0);
    Set(kWindowUnit, 6, false);
    // Needed when the editor writes the emblem back to the template later: RebuildTemplate then
    // finds 100 x 100. The Set of property 11 above does not rebuild, so until then the size comes
    // from the initial templateWidth_ and templateHeight_.
    AddPicture("emblem.png", 100, 100);
  }

  // --- set-up ------------------------------------------------------------

  // Registers a picture of the given size; its bytes are the name. Returns
  // the bytes.
  Bytes AddPicture(const std::string& name, int32_t width, int32_t height) {
    // The bytes are the lookup key, so registering a name again replaces its size for later
    // decodes but not for objects already stamped.
    Bytes b = ToBytes(name);
    pictures_[b] = {width, height};
    return b;
  }
  // A picture on disk at `path` (bytes = path, registered with the size).
  void AddPictureFile(const std::string& path, int32_t width, int32_t height) {
    // Because the content equals the path, a test can tell from an object's picture which file it
    // came from.
    files[path] = AddPicture(path, width, height);
  }

  // Bypasses the log, the clamping and the template rebuild that WriteProperty performs. Changing
  // the template's picture this way leaves the old size in force.
  void Set(uint32_t control, int32_t number, PropertyValue v) {
    props_[{control, number}] = std::move(v);
  }
  // A property that was never stored reads as a default-constructed value and is not added to the
  // map.
  PropertyValue Get(uint32_t control, int32_t number) const {
    auto it = props_.find({control, number});
    return it == props_.end() ? PropertyValue{} : it->second;
  }
  // Reads a bool as 0 or 1. A string or byte value yields -999999, which makes a comparison with
  // an ordinary number fail visibly.
  int32_t Int(uint32_t control, int32_t number) const {
    const PropertyValue v = Get(control, number);
    if (auto* i = std::get_if<int32_t>(&v)) return *i;
    if (auto* b = std::get_if<bool>(&v)) return *b;
    return -999999;
  }
  bool Flag(uint32_t control, int32_t number) const {
    const PropertyValue v = Get(control, number);
    auto* b = std::get_if<bool>(&v);
    return b && *b;
  }

  // Dialog answers: a path confirms, nullopt cancels. An empty queue cancels.
  std::deque<std::optional<std::string>> dialogAnswers;
  // The filter entry the user picks with each confirmed answer (0-based);
  // an empty queue leaves the entry the dialog opened with.
  std::deque<int32_t> dialogEntries;
  // The reason the template gives for a picture that does not decode.
  std::string failureReason = "损坏";
  // Answers to Yes / No questions; an empty queue answers No.
  std::deque<bool> questionAnswers;
  // Runs inside every ProcessPendingMessages while set.
  std::function<void()> onPump;
  // In-memory files; paths in failingWrites make WriteFileBytes fail.
  std::map<std::string, Bytes> files;
  std::set<std::string> failingWrites;
  // When set, CaptureRegion returns these bytes instead of its description.
  std::optional<Bytes> captureOverride;

  // --- observations ------------------------------------------------------

  std::vector<std::string> log;
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  // Copied before the answer is applied, so it shows what the editor had prepared and not what the
  // user chose.
  struct DialogRun {
    int32_t type;
    std::string filter;
    std::string fileName;  // the name field as the dialog opened
    int32_t filterIndex;   // the entry it opened at
  };
  std::vector<DialogRun> dialogs;
  // What the canvas held when CaptureRegion ran, and the region kept.
  struct Capture {
    int32_t width = 0;
    int32_t height = 0;
    // A full copy, not cut to the region, so it survives the destruction of objects after the
    // capture.
    std::vector<FakeObject> objects;
  };
  std::vector<Capture> captures;
  // The file each JPEG capture was to take its metadata from.
  std::vector<std::string> jpegMetadataFrom;
  // How often each picture was decoded by the template.
  std::map<Bytes, int> decodes;
  bool busy = false;
  // Counts calls, not transitions: switching on twice adds two.
  int busyChanges = 0;

  // Invariant: layers ascend, and within a layer the later inserted object comes last. Insert
  // keeps this up, so new objects should enter through it.
  std::vector<FakeObject> objects;  // in drawing order
  // Starts at 1 and is not reused, so 0 can stand for "no object", as the tests expect of
  // WatermarkId and BackgroundId.
  int32_t nextId = 1;

  // The pointer leads into the objects vector. Creating, destroying or re-layering an object can
  // invalidate it, so fetch it again after each step of the editor.
  const FakeObject* Find(int32_t id) const {
    for (const auto& o : objects)
      if (o.id == id) return &o;
    return nullptr;
  }
  int CountOnLayer(int32_t layer) const {
    return static_cast<int>(std::count_if(objects.begin(), objects.end(),
                                          [&](const FakeObject& o) { return o.layer == layer; }));
  }
  // Log entries that start with `prefix`.
  std::vector<std::string> Calls(const std::string& prefix) const {
    // The match is on plain text, so "write slider2.1" would collect both "write slider2.17=..."
    // and "write slider2.18=...".
    std::vector<std::string> out;
    for (const auto& l : log)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  // Log entries that change something: every entry except reads.
  std::vector<std::string> Changes() const {
    // The trailing space in "read " matters: readfile entries stay in the result, as do pump,
    // dialog and capture entries. "get" drops the width and height queries.
    std::vector<std::string> out;
    for (const auto& l : log)
      if (l.rfind("read ", 0) != 0 && l.rfind("get", 0) != 0 && l.rfind("exists", 0) != 0 &&
          l != "hasimage")
        out.push_back(l);
    return out;
  }

  // --- EditorHost ----------------------------------------------------------

  PropertyValue ReadProperty(uint32_t windowId, uint32_t controlId, int32_t number) override {
    log.push_back("read " + Name(controlId) + "." + std::to_string(number));
    // A read from another window is still logged, but yields a default-constructed value.
    if (windowId != ids::kMainWindow) return PropertyValue{};
    return Get(controlId, number);
  }

  void WriteProperty(uint32_t windowId, uint32_t controlId, int32_t number,
                     const PropertyValue& value) override {
    // Logged before clamping, so the log holds what the editor asked for and the map what took
    // effect: 40000 for a slider position is logged as 40000 and stored as 32767.
    log.push_back("write " + Name(controlId) + "." + std::to_string(number) + "=" + Show(value));
    if (windowId != ids::kMainWindow) return;
    PropertyValue v = value;
    if (auto* i = std::get_if<int32_t>(&v)) *i = Clamp(controlId, number, *i);
    props_[{controlId, number}] = v;
    // A colour write decodes the current picture again, just as a picture write does. Writing the
    // colour after the picture therefore counts two decodes of that picture, and writing it before
    // counts one.
    if (controlId == ids::kTemplate && (number == 11 || number == 13)) RebuildTemplate();
  }

  int32_t CreateObject(int32_t x, int32_t y, bool visible) override {
    FakeObject o;
    // An object is created even when the template holds no decodable picture; its size is then 0 x
    // 0.
    o.id = nextId++;
    o.x = x;
    o.y = y;
    o.visible = visible;
    o.layer = Int(ids::kTemplate, 22);
    o.zoomX = o.zoomY = Int(ids::kTemplate, 21);
    o.naturalWidth = templateWidth_;
    o.naturalHeight = templateHeight_;
    const PropertyValue pic = Get(ids::kTemplate, 11);
    if (auto* b = std::get_if<Bytes>(&pic)) o.picture = *b;
    o.transparentColour = Int(ids::kTemplate, 13);
    Insert(o);
    log.push_back("create(" + std::to_string(x) + "," + std::to_string(y) + ")->" +
                  std::to_string(o.id));
    return o.id;
  }
  void DestroyObjects(int32_t id) override {
    log.push_back("destroy(" + std::to_string(id) + ")");
    // An unknown id removes nothing, yet the call stays in the log.
    std::erase_if(objects, [&](const FakeObject& o) { return o.id == id; });
  }
  void SetObjectAlpha(int32_t id, int32_t alpha) override {
    log.push_back("alpha(" + std::to_string(id) + "," + std::to_string(alpha) + ")");
    if (auto* o = Mutable(id)) o->alpha = alpha;
  }
  void SetObjectLayer(int32_t id, int32_t layer) override {
    log.push_back("layer(" + std::to_string(id) + "," + std::to_string(layer) + ")");
    auto it = std::find_if(objects.begin(), objects.end(),
                           [&](const FakeObject& o) { return o.id == id; });
    // Staying on the same layer must not reorder: without this return the object would move in
    // front of its neighbours on that layer.
    if (it == objects.end() || it->layer == layer) return;
    // The copy has to be taken before erase, which invalidates the iterator. Insert then places
    // the object last on its new layer.
    FakeObject o = *it;
    objects.erase(it);
    o.layer = layer;
    Insert(o);
  }
  int32_t GetObjectWidth(int32_t id) override {
    log.push_back("getwidth(" + std::to_string(id) + ")");
    const auto* o = Find(id);
    // 0 means either an unknown id or an image that the zoom has emptied.
    return o ? o->Width() : 0;
  }
  int32_t GetObjectHeight(int32_t id) override {
    log.push_back("getheight(" + std::to_string(id) + ")");
    const auto* o = Find(id);
    return o ? o->Height() : 0;
  }
  void SetObjectZoom(int32_t id, int32_t zoomX, int32_t zoomY) override {
    log.push_back("zoom(" + std::to_string(id) + "," + std::to_string(zoomX) + "," +
                  std::to_string(zoomY) + ")");
    auto* o = Mutable(id);
    // A non-positive zoom leaves the previous one in place, though the refused values are in the
    // log.
    if (!o || zoomX <= 0 || zoomY <= 0) return;
    o->zoomX = zoomX;
    o->zoomY = zoomY;
  }
  Bytes CaptureRegion(int32_t x, int32_t y, int32_t width, int32_t height) override {
    log.push_back("capture(" + std::to_string(x) + "," + std::to_string(y) + "," +
                  std::to_string(width) + "," + std::to_string(height) + ")");
    // Kept: the rectangle within the client area inside the border.
    const int32_t inset = shared::BorderInset(Int(ids::kCanvas, 8));
    // A canvas narrower than its two borders has a client width of 0, not a negative one.
    const int32_t cw = std::max(0, Int(ids::kCanvas, 2) - 2 * inset);
    const int32_t ch = std::max(0, Int(ids::kCanvas, 3) - 2 * inset);
    // Width of the overlap. With a client width of 800, x = 750 and width 100 keep 800 - 750 = 50,
    // and x = -10 keeps 90 - 0 = 90. No overlap gives 0.
    const int32_t w = std::max(0, std::min(x + width, cw) - std::max(x, 0));
    const int32_t h = std::max(0, std::min(y + height, ch) - std::max(y, 0));
    // Recorded before the override and the empty check, so a capture that yields no bytes is still
    // observable.
    captures.push_back({w, h, objects});
    if (captureOverride) return *captureOverride;
    if (w == 0 || h == 0) return {};
    return ToBytes("BMP " + std::to_string(w) + "x" + std::to_string(h));
  }
  // Records the background it was given; answers blockStampResult.
  Bytes StampBackgroundJpeg(const Bytes& background, int32_t backgroundId,
                            int32_t watermarkId) override {
    // Only the size of the background's bytes is recorded, not their content.
    log.push_back("blocks(" + std::to_string(background.size()) + "," +
                  std::to_string(backgroundId) + "," + std::to_string(watermarkId) + ")");
    return blockStampResult;
  }
  // What StampBackgroundJpeg returns; empty until a test fills it.
  Bytes blockStampResult;
  Bytes CaptureRegionJpeg(int32_t x, int32_t y, int32_t width, int32_t height, int32_t quality,
                          const std::string& metadataFrom) override {
    jpegMetadataFrom.push_back(metadataFrom);
    const Bytes bmp = CaptureRegion(x, y, width, height);
    // CaptureRegion has just logged itself as the last entry. Overwriting that entry makes a JPEG
    // capture appear as one call, so CaptureRegion has to log exactly one line.
    log.back() = "jpeg(" + std::to_string(x) + "," + std::to_string(y) + "," +
                 std::to_string(width) + "," + std::to_string(height) + "," +
                 std::to_string(quality) + ")";
    // Empty and overridden results pass through unlabelled. Otherwise the text carries the kept
    // size and the quality, for example "JPEG 800x600 q90".
    if (bmp.empty() || captureOverride) return bmp;
    return ToBytes("JPEG " + std::to_string(captures.back().width) + "x" +
                   std::to_string(captures.back().height) + " q" + std::to_string(quality));
  }
  bool TemplateHasImage() override {
    log.push_back("hasimage");
    const PropertyValue pic = Get(ids::kTemplate, 11);
    const Bytes* b = std::get_if<Bytes>(&pic);
    // The size comes from the last RebuildTemplate, which leaves 0 x 0 for unregistered bytes;
    // that is how a failed decode shows.
    return b && !b->empty() && templateWidth_ > 0 && templateHeight_ > 0;
  }
  std::string TemplateFailureReason() override { return failureReason; }
  bool RunCommonDialog() override {
    dialogs.push_back({Int(ids::kCommonDialog, 8), Text(ids::kCommonDialog, 11),
                       Text(ids::kCommonDialog, 10), Int(ids::kCommonDialog, 12)});
    std::optional<std::string> answer;
    if (!dialogAnswers.empty()) {
      answer = dialogAnswers.front();
      dialogAnswers.pop_front();
    }
    log.push_back("dialog->" + (answer ? *answer : std::string("cancel")));
    // A cancelled dialog leaves its properties alone and does not use up an entry of
    // dialogEntries.
    if (!answer) return false;
    // Stored directly, so the user's choice does not appear in the log as a write by the editor.
    props_[{ids::kCommonDialog, 10}] = *answer;
    if (!dialogEntries.empty()) {
      props_[{ids::kCommonDialog, 12}] = dialogEntries.front();
      dialogEntries.pop_front();
    }
    return true;
  }
  void ShowMessage(const std::string& text) override {
    log.push_back("message(" + text + ")");
    messages.push_back(text);
  }
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    bool yes = false;
    if (!questionAnswers.empty()) {
      yes = questionAnswers.front();
      questionAnswers.pop_front();
    }
    log.push_back("ask(" + text + ")->" + (yes ? "yes" : "no"));
    return yes;
  }
  void ProcessPendingMessages() override {
    log.push_back("pump");
    // Logged first, so whatever the hook triggers follows "pump". The hook stays set: one that
    // leads back into this method runs again and must end that recursion itself.
    if (onPump) onPump();
  }
  Bytes ReadFileBytes(const std::string& path) override {
    log.push_back("readfile(" + path + ")");
    auto it = files.find(path);
    // An absent file and an empty one look the same here; FileExists tells them apart.
    return it == files.end() ? Bytes{} : it->second;
  }
  bool WriteFileBytes(const std::string& path, const Bytes& bytes) override {
    // A failed write leaves earlier content at that path untouched.
    const bool ok = !path.empty() && !failingWrites.count(path);
    log.push_back("writefile(" + path + "," + std::to_string(bytes.size()) + ")->" +
                  (ok ? "ok" : "fail"));
    if (ok) files[path] = bytes;
    return ok;
  }
  bool FileExists(const std::string& path) override {
    log.push_back("exists(" + path + ")");
    return files.count(path) > 0;
  }
  void SetBusy(bool b) override {
    log.push_back(std::string("busy(") + (b ? "on" : "off") + ")");
    busy = b;
    ++busyChanges;
  }

  // Tests compare log text with these names, so changing one breaks expectations such as "write
  // slider2.18=1000".
  static std::string Name(uint32_t id) {
    using namespace ids;
    switch (id) {
      case kWindowUnit: return "window";
      case kScaleSlider: return "slider2";
      case kTransparencySlider: return "slider1";
      case kCommonDialog: return "dialog";
      case kVScrollBar: return "vbar";
      case kHScrollBar: return "hbar";
      case kCanvas: return "canvas";
      case kTemplate: return "template";
      case kPictureBox: return "picbox";
      default: return "control" + std::to_string(id);
    }
  }

 private:
  std::string Text(uint32_t control, int32_t number) const {
    const PropertyValue v = Get(control, number);
    auto* s = std::get_if<std::string>(&v);
    return s ? *s : std::string();
  }
  std::string Show(const PropertyValue& v) const {
    if (auto* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
    if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (auto* s = std::get_if<std::string>(&v)) return "\"" + *s + "\"";
    // Whatever is left must be Bytes; std::get throws std::bad_variant_access for another type.
    const Bytes& b = std::get<Bytes>(v);
    if (b.empty()) return "<empty>";
    return "<" + std::string(b.begin(), b.end()) + ">";
  }
  // Limits each number on its own. A slider's position is not held between its minimum and
  // maximum.
  static int32_t Clamp(uint32_t control, int32_t number, int32_t v) {
    using namespace ids;
    // Applies to every control, and unlike 2 and 3 these two may be negative.
    if (number == 0 || number == 1)
      return std::clamp(v, -shared::kControlSizeLimit, shared::kControlSizeLimit);
    if (number == 2 || number == 3) return std::clamp(v, 0, shared::kControlSizeLimit);
    const bool rangeControl = control == kScaleSlider || control == kTransparencySlider ||
                              control == kHScrollBar || control == kVScrollBar;
    if (rangeControl && number >= 8) return std::clamp(v, 0, 32767);
    if (control == kTemplate && number == 21) return std::max(v, 0);
    return v;
  }
  void RebuildTemplate() {
    const PropertyValue pic = Get(ids::kTemplate, 11);
    const Bytes* b = std::get_if<Bytes>(&pic);
    // Cleared first, so both early returns leave a template without an image.
    templateWidth_ = templateHeight_ = 0;
    if (!b || b->empty()) return;
    // Counted before the lookup, so attempts on undecodable bytes count as well.
    ++decodes[*b];
    auto it = pictures_.find(*b);
    if (it == pictures_.end()) return;  // undecodable
    templateWidth_ = it->second.first;
    templateHeight_ = it->second.second;
  }
  FakeObject* Mutable(int32_t id) {
    for (auto& o : objects)
      if (o.id == id) return &o;
    return nullptr;
  }
  void Insert(const FakeObject& o) {
    // Finds the first object on a higher layer and inserts before it, that is, at the end of the
    // object's own layer. With layers 1, 2, 2, a new object on layer 1 lands at index 1.
    auto it = std::find_if(objects.begin(), objects.end(),
                           [&](const FakeObject& e) { return e.layer > o.layer; });
    objects.insert(it, o);
  }

  std::map<std::pair<uint32_t, int32_t>, PropertyValue> props_;
  std::map<Bytes, std::pair<int32_t, int32_t>> pictures_;
  // Has to match the emblem's registered size, because the constructor does not run
  // RebuildTemplate.
  int32_t templateWidth_ = 100;
  int32_t templateHeight_ = 100;
};

}  // namespace vantrel::editor::testing
