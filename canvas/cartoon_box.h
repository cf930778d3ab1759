// The picture canvas (CartoonBox): an ordered list of picture objects drawn
// over a background surface, with mouse events, a timer, and capture to BMP.
// Plain C++: everything a window knows is asked through CanvasHost.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "canvas/canvas_host.h"
#include "canvas/cartoon_object.h"
#include "picture/image.h"

namespace vantrel::canvas {

using ObjectId = int32_t;

// Canvas event indices (bound by the window by these numbers).
enum CanvasEvent : int32_t {
  kObjectLeftPressed = 0,       // 物体左键被按下 (id)
  kObjectRightPressed = 1,      // 物体右键被按下 (id)
  kObjectLeftReleased = 2,      // 物体左键被放开 (id, pressed)
  kObjectRightReleased = 3,     // 物体右键被放开 (id)
  kObjectDoubleClicked = 4,     // 双击物体 (id)
  kEnterObject = 5,             // 进入物体 (id, pressed)
  kLeaveObject = 6,             // 离开物体 (id, pressed)
  kCanvasMouseMoved = 7,        // 动画框鼠标位置改变 (x, y, pressed)
  kObjectWillBeDestroyed = 10,  // 物体将销毁 (id)
  kAnimationFinished = 16,      // 动画播放完毕 (id)
};

// A composed region: width x height words, rows top to bottom, bytes
// B, G, R, 0.
struct RegionBuffer {
  int32_t width = 0;
  int32_t height = 0;
  picture::PixelBuffer pixels;
};

// Inset on each side for a border value, from the one table of insets;
// values outside 0..5 are first held within that range, as the canvas's
// border property is.
int32_t BorderInset(int32_t border);

// What one object shows, as the drawing code and tests see it. The image
// pointers are valid until the next operation on the canvas.
struct ObjectView {
  ObjectId id = 0;
  double x = 0;
  double y = 0;
  bool visible = false;
  int32_t alpha = 0;
  int32_t layer = 0;
  int32_t zoomX = 0;
  int32_t zoomY = 0;
  int32_t frameIndex = 0;
  bool playGIF = false;
  uint32_t expiry = 0;
  const picture::CanvasImage* currentImage = nullptr;  // null: no image
  const picture::CanvasImage* sourceImage = nullptr;   // null: no image

  // The frame of currentImage that the canvas draws: frameIndex, or the
  // first frame when frameIndex is past the last. Only for a usable
  // currentImage.
  const picture::ImageFrame& shownFrame() const {
    const size_t index = static_cast<size_t>(frameIndex);
    return currentImage->frames[index < currentImage->frames.size() ? index : 0];
  }
};

class CartoonBox {
 public:
  // The canvas window has just been created; the host outlives the canvas.
  // Events are raised synchronously and a handler may close the canvas
  // window (the host then answers WindowExists() false): the window layer
  // must delete this object only after the call that raised the event has
  // returned (e.g. with deleteLater), never from inside the handler.
  explicit CartoonBox(CanvasHost& host);
  ~CartoonBox();  // frees all objects without events, sounds or repaints
  CartoonBox(const CartoonBox&) = delete;
  CartoonBox& operator=(const CartoonBox&) = delete;

  // Drawing settings (clamped as the canvas type says); writing BackColor,
  // pic or PicDrawMode rebuilds the background and repaints everything.
  void SetBorder(int32_t border);
  int32_t border() const;
  void SetBackColour(uint32_t colour);
  uint32_t backColour() const;
  void SetPic(picture::PictureBytes bytes);
  const picture::PictureBytes& pic() const;
  void SetPicDrawMode(int32_t mode);
  int32_t picDrawMode() const;

  // Client size: the control size less the border insets, never negative.
  int32_t ClientWidth() const;
  int32_t ClientHeight() const;
  // The control was resized: rebuild the background when the client size
  // changed and repaint the whole canvas.
  void OnResized();

  // Objects.
  ObjectId CreateObject(const CartoonObject* tmpl, int32_t x, int32_t y, bool visible = true,
                        std::string note = {});
  void DestroyObjects(std::span<const ObjectId> ids);
  void DestroyObjects(std::initializer_list<ObjectId> ids) {
    DestroyObjects(std::span<const ObjectId>(ids.begin(), ids.size()));
  }
  void SetObjectAlpha(ObjectId id, int32_t alpha);
  void SetObjectLayer(ObjectId id, int32_t layer);
  int32_t GetObjectLeft(ObjectId id) const;
  int32_t GetObjectTop(ObjectId id) const;
  int32_t GetObjectWidth(ObjectId id) const;
  int32_t GetObjectHeight(ObjectId id) const;
  void SetObjectZoom(ObjectId id, int32_t zoomX, int32_t zoomY);
  void SetObjectZoom(ObjectId id, int32_t zoom) { SetObjectZoom(id, zoom, zoom); }
  // The topmost object whose pixel at (x, y) is hit, or -1.
  ObjectId ObjectAtPoint(int32_t x, int32_t y) const;

  // Mouse input in client coordinates.
  void OnLeftButtonDown(int32_t x, int32_t y);
  void OnLeftButtonUp(int32_t x, int32_t y);
  void OnLeftDoubleClick(int32_t x, int32_t y);
  void OnRightButtonDown(int32_t x, int32_t y);
  void OnRightButtonUp(int32_t x, int32_t y);
  void OnMouseMove(int32_t x, int32_t y, bool leftButtonHeld);
  int32_t pressedObject() const;
  int32_t hoverObject() const;

  // One tick of the 5 ms timer: leave detection, expiry, animation, and the
  // forced repaint at most every 100 ms.
  void OnTimerTick();

  // Composition of a client rectangle over the background surface (colour
  // NoColour) or over a plain colour; nothing for an empty rectangle.
  std::optional<RegionBuffer> RenderRegion(const ClientRect& rect,
                                           uint32_t colour = picture::NoColour);
  // The bytes of a 32-bit BMP of the client rectangle, or empty bytes.
  picture::PictureBytes CaptureRegion(int32_t x, int32_t y, int32_t width, int32_t height,
                                      uint32_t colour = picture::NoColour);

  // Number of objects, in drawing order (for tests and diagnostics).
  size_t ObjectCount() const;
  // The objects in drawing order (first drawn first).
  std::vector<ObjectView> Objects() const;
  // The object named by id, or nullopt.
  std::optional<ObjectView> Object(ObjectId id) const;
  // Distinct images and byte blobs held in the canvas's pool.
  size_t PooledImageCount() const;
  size_t PooledBlobCount() const;
  // References held on the pooled image of an object's current image.
  int32_t CurrentImageRefCount(ObjectId id) const;

  // For tests of id exhaustion: the id the next object would get.
  void SetNextIdForTesting(int64_t nextId);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vantrel::canvas
