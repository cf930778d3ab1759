// Sharing of decoded images and byte blobs between the objects of one
// canvas: equal contents are kept once, with a reference count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "picture/image.h"

namespace vantrel::canvas {

class ResourcePool {
 public:
  struct ImageEntry;
  struct BlobEntry;
  // Handles name one pooled content; null names nothing. A handle stays
  // valid until the reference it stands for is released.
  using ImageHandle = const ImageEntry*;
  using BlobHandle = const BlobEntry*;

  ResourcePool();
  ~ResourcePool();
  ResourcePool(const ResourcePool&) = delete;
  ResourcePool& operator=(const ResourcePool&) = delete;

  // Interns a shared immutable image whose content hash (HashImage) is
  // known. An entry holding this very image is found by identity; an entry
  // holding another image with the same hash is compared in full. When the
  // content is new, the entry takes a reference to the same image, without
  // copying or hashing it. An absent or unusable image pools nothing and
  // gives null.
  ImageHandle InternImage(std::shared_ptr<const picture::CanvasImage> image, uint64_t hash);
  // Interns a copy of image (copied only when no equal entry exists).
  ImageHandle InternImage(const picture::CanvasImage& image);
  // Interns an image handed over: taken without copy when it is new.
  ImageHandle InternImage(picture::CanvasImage&& image);
  // One more reference to an entry already held.
  ImageHandle Retain(ImageHandle handle);
  void Release(ImageHandle handle);

  // Byte blobs; empty bytes pool nothing and give null.
  BlobHandle InternBytes(const picture::PictureBytes& bytes);
  BlobHandle InternBytes(picture::PictureBytes&& bytes);
  void Release(BlobHandle handle);

  static const picture::CanvasImage* Image(ImageHandle handle);
  static const picture::PictureBytes* Bytes(BlobHandle handle);
  static int32_t RefCount(ImageHandle handle);
  static int32_t RefCount(BlobHandle handle);

  size_t ImageEntryCount() const { return images_.size(); }
  size_t BlobEntryCount() const { return blobs_.size(); }
  // Frees every entry regardless of its count.
  void Clear();

  // The content hashes that find candidates for equality.
  static uint64_t HashImage(const picture::CanvasImage& image);
  static uint64_t HashBytes(const picture::PictureBytes& bytes);
  static bool ImagesEqual(const picture::CanvasImage& a, const picture::CanvasImage& b);

 private:
  ImageEntry* FindImage(const std::shared_ptr<const picture::CanvasImage>& image,
                        uint64_t hash) const;
  ImageEntry* FindImage(const picture::CanvasImage& image, uint64_t hash) const;
  ImageHandle AddImage(std::shared_ptr<const picture::CanvasImage> image, uint64_t hash);
  // InternImage of a copy or of an image handed over (ImageRef deduced as
  // const CanvasImage& or CanvasImage).
  template <typename ImageRef>
  ImageHandle InternContent(ImageRef&& image);
  BlobEntry* FindBytes(const picture::PictureBytes& bytes, uint64_t hash) const;

  std::unordered_multimap<uint64_t, std::unique_ptr<ImageEntry>> images_;
  std::unordered_multimap<uint64_t, std::unique_ptr<BlobEntry>> blobs_;
};

// The image is never changed once pooled; others (the template that made
// it, other canvases' pools) may hold it too.
struct ResourcePool::ImageEntry {
  std::shared_ptr<const picture::CanvasImage> image;
  uint64_t hash = 0;
  int32_t refs = 0;
};

struct ResourcePool::BlobEntry {
  picture::PictureBytes bytes;
  uint64_t hash = 0;
  int32_t refs = 0;
};

}  // namespace vantrel::canvas
