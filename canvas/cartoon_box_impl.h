// The inside of CartoonBox, shared by the files that implement it (objects
// and commands, mouse, timer, rendering). Not for use outside canvas/.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "canvas/cartoon_box.h"
#include "canvas/resource_pool.h"

namespace vantrel::canvas {

// One picture object of a canvas.
struct CanvasObject {
  ObjectId id = 0;
  double x = 0;
  double y = 0;
  bool visible = true;
  uint32_t expiry = 0;  // tick at which the object goes; 0 for never
  ResourcePool::ImageHandle source = nullptr;
  ResourcePool::ImageHandle current = nullptr;
  int32_t frameIndex = 0;
  uint32_t frameClock = 0;
  bool frameClockStarted = false;
  bool playGIF = false;
  int32_t cyclesLeft = 0;
  bool destroyAfterCycles = false;
  int32_t gifDelay = 0;
  uint32_t trendColour = 0xFFFFFF;
  int32_t trendDepth = 0;
  int32_t light = 0;
  int32_t alpha = 0;
  int32_t zoomX = shared::kNaturalZoom;
  int32_t zoomY = shared::kNaturalZoom;
  int32_t layer = 0;
  int32_t angle = 0;
  bool rotateFollow = false;
  int32_t turnType = 0;
  ResourcePool::BlobHandle destroySound = nullptr;
  // Copied from the template and kept, though nothing reads them.
  std::string text;
  uint32_t textColour = 0;
  picture::PictureBytes font;
  int32_t type = 0;
  bool collideAllowed = false;
  ResourcePool::BlobHandle collidedSound = nullptr;
  std::string note;

  const picture::CanvasImage* currentImage() const { return ResourcePool::Image(current); }
  // The current image when it can be drawn or hit, else null.
  const picture::CanvasImage* usableImage() const {
    const picture::CanvasImage* image = currentImage();
    return image && image->usable() ? image : nullptr;
  }
  // The frame of image (the usable current image) that shows: the frame
  // index, or the first frame when the index lies outside.
  const picture::ImageFrame& shownFrame(const picture::CanvasImage& image) const {
    const size_t i = static_cast<size_t>(frameIndex);
    return image.frames[i < image.frames.size() ? i : 0];
  }
};

struct CartoonBox::Impl {
  explicit Impl(CanvasHost& h) : host(h) {}

  CanvasHost& host;
  std::vector<std::unique_ptr<CanvasObject>> objects;  // drawing order
  int64_t nextId = 1;
  ResourcePool pool;
  int32_t pressedObject = 0;
  int32_t hoverObject = 0;

  int32_t border = 0;
  uint32_t backColour = picture::NoColour;
  picture::PictureBytes pic;
  int32_t picDrawMode = 0;
  picture::PixelBuffer surface;
  int32_t surfaceWidth = 0;
  int32_t surfaceHeight = 0;
  // The client size the surface was last built for.
  int32_t builtWidth = -1;
  int32_t builtHeight = -1;

  // Lookup by id; null or npos when the id names no object.
  CanvasObject* Find(ObjectId id) const;
  size_t IndexOf(ObjectId id) const;
  static constexpr size_t npos = static_cast<size_t>(-1);

  // Raises an event; true when the canvas window still exists afterwards.
  bool Raise(int32_t index, std::initializer_list<int32_t> args);

  // Index at which an object of this layer goes: before the first object
  // of a greater layer.
  size_t InsertionIndex(int32_t layer) const;
  void InvalidateObject(const CanvasObject& object);
  // Makes the object's current image from its source image (none when
  // memory runs out). Never throws.
  void BuildCurrentImage(CanvasObject& object);
  void BuildCurrentImageSteps(CanvasObject& object);
  // Destroys one object with its event; false when the window is gone.
  bool DestroyObject(ObjectId id);
  void FreeObject(CanvasObject& object);

  void ClientSize(int32_t* width, int32_t* height) const;
  void RebuildBackground();
  void EnsureBackground();
  uint32_t FillPixel() const;
  void InvalidateClient();
  // Composes rect into buffer (w x h words, the fourth byte of each 0); the
  // surface must match the client size when colour is NoColour.
  void Compose(const ClientRect& rect, uint32_t colour, uint32_t* buffer);

  // Timer work.
  bool AnimationStep(ObjectId id, uint32_t now);
};

}  // namespace vantrel::canvas
