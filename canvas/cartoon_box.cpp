// CartoonBox: the object list, object ids, creation from the template,
// destruction with its event, layers, zoom and the object getters.
#include "canvas/cartoon_box.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <utility>

#include "canvas/cartoon_box_impl.h"
#include "picture/image_ops.h"
#include "shared/border_inset.h"
#include "shared/canvas_settings.h"

namespace vantrel::canvas {

namespace {

constexpr int64_t kLastId = std::numeric_limits<int32_t>::max();

// The zoom step applied to image, as a new image. Factors <= 0 or a pair of
// 1000 leave it as it is (nullopt); a side below one pixel, or a result
// beyond the frame limits, gives the empty image; otherwise the frames are
// resampled from the unchanged input, in two passes when one axis shrinks
// and the other grows.
std::optional<picture::CanvasImage> ZoomedImage(const picture::CanvasImage& image, int32_t zoomX,
                                                int32_t zoomY) {
  if (zoomX <= 0 || zoomY <= 0 || (zoomX == shared::kNaturalZoom && zoomY == shared::kNaturalZoom))
    return std::nullopt;
  if (!image.usable()) return std::nullopt;
  const int64_t nw = picture::MulDivRound(image.width, zoomX, shared::kNaturalZoom);
  const int64_t nh = picture::MulDivRound(image.height, zoomY, shared::kNaturalZoom);
  const bool twoPasses = (zoomX < shared::kNaturalZoom && zoomY > shared::kNaturalZoom) ||
                         (zoomX > shared::kNaturalZoom && zoomY < shared::kNaturalZoom);
  auto fits = [&](int64_t w, int64_t h) {
    return picture::FrameSizeAllowed(w, h) &&
           static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * image.frames.size() <=
               picture::kMaxTotalPixelWords;
  };
  if (nw <= 0 || nh <= 0 || !fits(nw, nh) || (twoPasses && !fits(nw, image.height)))
    return picture::CanvasImage{};
  if (twoPasses)
    return picture::ResampledNearest(
        picture::ResampledNearest(image, static_cast<int32_t>(nw), image.height),
        static_cast<int32_t>(nw), static_cast<int32_t>(nh));
  return picture::ResampledNearest(image, static_cast<int32_t>(nw), static_cast<int32_t>(nh));
}

ObjectView MakeView(const CanvasObject& o) {
  ObjectView v;
  v.id = o.id;
  v.x = o.x;
  v.y = o.y;
  v.visible = o.visible;
  v.alpha = o.alpha;
  v.layer = o.layer;
  v.zoomX = o.zoomX;
  v.zoomY = o.zoomY;
  v.frameIndex = o.frameIndex;
  v.playGIF = o.playGIF;
  v.expiry = o.expiry;
  v.currentImage = ResourcePool::Image(o.current);
  v.sourceImage = ResourcePool::Image(o.source);
  return v;
}

}  // namespace

int32_t BorderInset(int32_t border) {
  return shared::BorderInset(std::clamp(border, 0, shared::kBorderCount - 1));
}

// ---- Impl helpers ----

CanvasObject* CartoonBox::Impl::Find(ObjectId id) const {
  const size_t index = IndexOf(id);
  return index == npos ? nullptr : objects[index].get();
}

size_t CartoonBox::Impl::IndexOf(ObjectId id) const {
  if (id <= 0) return npos;
  for (size_t i = 0; i < objects.size(); ++i)
    if (objects[i]->id == id) return i;
  return npos;
}

bool CartoonBox::Impl::Raise(int32_t index, std::initializer_list<int32_t> args) {
  host.RaiseEvent(index, std::span<const int32_t>(args.begin(), args.size()));
  return host.WindowExists();
}

size_t CartoonBox::Impl::InsertionIndex(int32_t layer) const {
  for (size_t i = 0; i < objects.size(); ++i)
    if (objects[i]->layer > layer) return i;
  return objects.size();
}

void CartoonBox::Impl::InvalidateObject(const CanvasObject& o) {
  const picture::CanvasImage* image = o.usableImage();
  if (!o.visible || !image) return;
  const int64_t left = static_cast<int64_t>(o.x);
  const int64_t top = static_cast<int64_t>(o.y);
  auto clip = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  };
  host.InvalidateRect(
      ClientRect{clip(left), clip(top), clip(left + image->width), clip(top + image->height)});
}

void CartoonBox::Impl::BuildCurrentImage(CanvasObject& o) {
  o.current = nullptr;
  // Memory running out on the way leaves no current image, as a zoom beyond
  // the limits does; nothing has been taken from the pool then.
  try {
    BuildCurrentImageSteps(o);
  } catch (const std::bad_alloc&) {
    o.current = nullptr;
  }
}

void CartoonBox::Impl::BuildCurrentImageSteps(CanvasObject& o) {
  const picture::CanvasImage* source = ResourcePool::Image(o.source);
  if (!source) return;
  const bool flip = o.turnType >= 1 && o.turnType <= 3;
  const bool rotate = o.rotateFollow && o.angle != 0;
  // The steps work on a private image; the source is copied only when a
  // flip or rotation must change it in place, and zooming reads it as it is.
  picture::CanvasImage image;
  const picture::CanvasImage* input = source;
  if (flip || rotate) {
    image = *source;
    if (flip) picture::FlipImage(image, o.turnType);
    if (rotate) picture::RotateImage(image, o.angle);
    input = &image;
  }
  if (std::optional<picture::CanvasImage> zoomed = ZoomedImage(*input, o.zoomX, o.zoomY)) {
    image = std::move(*zoomed);
    input = &image;
  }
  const bool recolour = o.trendDepth > 0 || o.light != 0;
  if (input == source) {
    // No flip or rotation and a zoom that changes nothing: without a
    // recolouring the result is the source itself, held once more.
    if (!recolour) {
      o.current = pool.Retain(o.source);
      return;
    }
    image = *source;
  }
  if (o.trendDepth > 0) picture::TrendImage(image, o.trendColour, o.trendDepth);
  if (o.light != 0) picture::LightImage(image, o.light);
  o.current = pool.InternImage(std::move(image));
}

void CartoonBox::Impl::FreeObject(CanvasObject& o) {
  pool.Release(o.current);
  pool.Release(o.source);
  pool.Release(o.destroySound);
  pool.Release(o.collidedSound);
  o.current = o.source = nullptr;
  o.destroySound = o.collidedSound = nullptr;
}

bool CartoonBox::Impl::DestroyObject(ObjectId id) {
  if (!Find(id)) return true;
  if (!Raise(kObjectWillBeDestroyed, {id})) return false;
  const size_t index = IndexOf(id);
  if (index == npos) return true;  // the handler destroyed it already
  std::unique_ptr<CanvasObject> o = std::move(objects[index]);
  objects.erase(objects.begin() + static_cast<ptrdiff_t>(index));
  InvalidateObject(*o);
  if (const picture::PictureBytes* sound = ResourcePool::Bytes(o->destroySound))
    host.PlaySound(*sound);
  FreeObject(*o);
  return true;
}

void CartoonBox::Impl::ClientSize(int32_t* width, int32_t* height) const {
  int32_t w = 0, h = 0;
  host.ControlSize(&w, &h);
  const int64_t inset2 = 2 * int64_t{BorderInset(border)};
  *width = static_cast<int32_t>(std::max<int64_t>(0, int64_t{w} - inset2));
  *height = static_cast<int32_t>(std::max<int64_t>(0, int64_t{h} - inset2));
}

void CartoonBox::Impl::InvalidateClient() {
  int32_t cw = 0, ch = 0;
  ClientSize(&cw, &ch);
  if (cw > 0 && ch > 0) host.InvalidateRect(ClientRect{0, 0, cw, ch});
}

// ---- CartoonBox ----

CartoonBox::CartoonBox(CanvasHost& host) : impl_(std::make_unique<Impl>(host)) {
  impl_->RebuildBackground();
}

CartoonBox::~CartoonBox() = default;

void CartoonBox::SetBorder(int32_t border) {
  border = std::clamp(border, 0, 5);
  if (border == impl_->border) return;
  impl_->border = border;
  impl_->EnsureBackground();
  impl_->InvalidateClient();
}
int32_t CartoonBox::border() const { return impl_->border; }

void CartoonBox::SetBackColour(uint32_t colour) {
  impl_->backColour = colour;
  impl_->RebuildBackground();
  impl_->InvalidateClient();
}
uint32_t CartoonBox::backColour() const { return impl_->backColour; }

void CartoonBox::SetPic(picture::PictureBytes bytes) {
  impl_->pic = std::move(bytes);
  impl_->RebuildBackground();
  impl_->InvalidateClient();
}
const picture::PictureBytes& CartoonBox::pic() const { return impl_->pic; }

void CartoonBox::SetPicDrawMode(int32_t mode) {
  impl_->picDrawMode = std::clamp(mode, 0, 3);
  impl_->RebuildBackground();
  impl_->InvalidateClient();
}
int32_t CartoonBox::picDrawMode() const { return impl_->picDrawMode; }

int32_t CartoonBox::ClientWidth() const {
  int32_t w = 0, h = 0;
  impl_->ClientSize(&w, &h);
  return w;
}
int32_t CartoonBox::ClientHeight() const {
  int32_t w = 0, h = 0;
  impl_->ClientSize(&w, &h);
  return h;
}

void CartoonBox::OnResized() {
  impl_->EnsureBackground();
  impl_->InvalidateClient();
}

ObjectId CartoonBox::CreateObject(const CartoonObject* tmpl, int32_t x, int32_t y, bool visible,
                                  std::string note) {
  Impl& d = *impl_;
  if (d.nextId > kLastId) return 0;  // every id has been handed out
  // Memory running out while the object is made creates nothing: what it
  // holds in the pool so far is released and its id is not used up. (Its
  // current image cannot fail that way: without memory for it the object
  // simply has none.)
  std::unique_ptr<CanvasObject> o;
  try {
    // Room for one more first (growing as insertion would), so that the
    // insertion below cannot fail.
    if (d.objects.size() == d.objects.capacity())
      d.objects.reserve(std::max<size_t>(8, 2 * d.objects.size()));
    o = std::make_unique<CanvasObject>();
    o->id = static_cast<ObjectId>(d.nextId);
    o->x = x;
    o->y = y;
    o->visible = visible;
    if (tmpl) {
      if (tmpl->existTime() != 0) {
        o->expiry = d.host.TickMs() + static_cast<uint32_t>(tmpl->existTime());
        if (o->expiry == 0) o->expiry = 1;  // 0 means "never"
      }
      o->playGIF = tmpl->playGIF();
      o->cyclesLeft = tmpl->gifAutoDestroy();
      o->destroyAfterCycles = tmpl->gifAutoDestroy() >= 1;
      o->gifDelay = tmpl->gifDelay();
      o->trendColour = tmpl->trendColour();
      o->trendDepth = tmpl->trendDepth();
      o->light = tmpl->light();
      o->alpha = tmpl->alpha();
      o->zoomX = o->zoomY = tmpl->zoom();
      o->layer = tmpl->layer();
      o->angle = tmpl->angle();
      o->rotateFollow = tmpl->rotateFollow();
      o->turnType = tmpl->turnType();
      o->destroySound = d.pool.InternBytes(tmpl->destroySound());
      o->text = tmpl->text();
      o->textColour = tmpl->textColour();
      if (tmpl->font().size() == 60) o->font = tmpl->font();
      o->type = tmpl->type();
      o->collideAllowed = tmpl->collideAllowed();
      o->collidedSound = d.pool.InternBytes(tmpl->collidedSound());
      // The template's own image is pooled by reference: no copy, and its
      // hash is computed once per template image.
      o->source = d.pool.InternImage(tmpl->TemplateImageShared(), tmpl->TemplateImageHash());
      d.BuildCurrentImage(*o);
    }
  } catch (const std::bad_alloc&) {
    if (o) d.FreeObject(*o);
    return 0;
  }
  o->note = std::move(note);
  const ObjectId id = o->id;
  ++d.nextId;
  CanvasObject& placed = **d.objects.insert(
      d.objects.begin() + static_cast<ptrdiff_t>(d.InsertionIndex(o->layer)), std::move(o));
  d.InvalidateObject(placed);
  if (tmpl && !tmpl->createSound().empty()) d.host.PlaySound(tmpl->createSound());
  return id;
}

void CartoonBox::DestroyObjects(std::span<const ObjectId> ids) {
  for (ObjectId id : ids)
    if (!impl_->DestroyObject(id)) return;  // the canvas window is gone
}

void CartoonBox::SetObjectAlpha(ObjectId id, int32_t alpha) {
  CanvasObject* o = impl_->Find(id);
  if (!o || o->alpha == alpha) return;
  o->alpha = alpha;
  impl_->InvalidateObject(*o);
}

void CartoonBox::SetObjectLayer(ObjectId id, int32_t layer) {
  Impl& d = *impl_;
  const size_t index = d.IndexOf(id);
  if (index == Impl::npos || d.objects[index]->layer == layer) return;
  std::unique_ptr<CanvasObject> o = std::move(d.objects[index]);
  d.objects.erase(d.objects.begin() + static_cast<ptrdiff_t>(index));
  o->layer = layer;
  CanvasObject& placed = **d.objects.insert(
      d.objects.begin() + static_cast<ptrdiff_t>(d.InsertionIndex(layer)), std::move(o));
  d.InvalidateObject(placed);
}

int32_t CartoonBox::GetObjectLeft(ObjectId id) const {
  const CanvasObject* o = impl_->Find(id);
  return o ? static_cast<int32_t>(o->x) : 0;
}
int32_t CartoonBox::GetObjectTop(ObjectId id) const {
  const CanvasObject* o = impl_->Find(id);
  return o ? static_cast<int32_t>(o->y) : 0;
}
int32_t CartoonBox::GetObjectWidth(ObjectId id) const {
  const CanvasObject* o = impl_->Find(id);
  const picture::CanvasImage* image = o ? o->usableImage() : nullptr;
  return image ? image->width : 0;
}
int32_t CartoonBox::GetObjectHeight(ObjectId id) const {
  const CanvasObject* o = impl_->Find(id);
  const picture::CanvasImage* image = o ? o->usableImage() : nullptr;
  return image ? image->height : 0;
}

void CartoonBox::SetObjectZoom(ObjectId id, int32_t zoomX, int32_t zoomY) {
  CanvasObject* o = impl_->Find(id);
  if (!o || zoomX <= 0 || zoomY <= 0 || (o->zoomX == zoomX && o->zoomY == zoomY)) return;
  impl_->InvalidateObject(*o);
  o->zoomX = zoomX;
  o->zoomY = zoomY;
  impl_->pool.Release(o->current);
  impl_->BuildCurrentImage(*o);
  impl_->InvalidateObject(*o);
}

size_t CartoonBox::ObjectCount() const { return impl_->objects.size(); }

std::vector<ObjectView> CartoonBox::Objects() const {
  std::vector<ObjectView> views;
  views.reserve(impl_->objects.size());
  for (const auto& o : impl_->objects) views.push_back(MakeView(*o));
  return views;
}

std::optional<ObjectView> CartoonBox::Object(ObjectId id) const {
  const CanvasObject* o = impl_->Find(id);
  if (!o) return std::nullopt;
  return MakeView(*o);
}

size_t CartoonBox::PooledImageCount() const { return impl_->pool.ImageEntryCount(); }
size_t CartoonBox::PooledBlobCount() const { return impl_->pool.BlobEntryCount(); }

int32_t CartoonBox::CurrentImageRefCount(ObjectId id) const {
  const CanvasObject* o = impl_->Find(id);
  return o ? ResourcePool::RefCount(o->current) : 0;
}

void CartoonBox::SetNextIdForTesting(int64_t nextId) {
  impl_->nextId = std::max(impl_->nextId, nextId);  // ids are never handed out twice
}

}  // namespace vantrel::canvas
