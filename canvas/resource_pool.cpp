/*
 * Keeps each distinct image or byte blob once, in two multimaps keyed by a 64-bit content hash.
 * Interning hashes the content unless the caller brings the hash, looks among the entries with
 * that hash for an equal one, and adds a reference to it or inserts a new entry with one
 * reference. The hash only narrows the search; identity or a full comparison decides, so two
 * contents with one hash stay apart. Counts are plain integers without a lock, so calls that
 * change one pool must not overlap.
 */
#include "canvas/resource_pool.h"

#include <cstring>
#include <utility>

namespace vantrel::canvas {

namespace {

constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;

// Shifting h into the sum makes the order of the values count: a width of 2 with a height of 3
// hashes differently from 3 with 2.
inline uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + kMul + (h << 6) + (h >> 2);
  return h;
}

// Each xor-shift and each multiplication by an odd constant can be undone, so distinct values stay
// distinct; the steps only spread differences over the bits.
inline uint64_t Finish(uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

// A fast non-cryptographic hash of a byte range: four independent lanes of
// multiply-rotate over 8-byte words, so the loop is bound by memory speed.
uint64_t HashRange(const uint8_t* p, size_t n, uint64_t seed) {
  // The lanes start from different values, so the same word leaves a different state in each.
  uint64_t a = seed ^ 0x243F6A8885A308D3ull, b = seed ^ 0x13198A2E03707344ull,
           c = seed ^ 0xA4093822299F31D0ull, d = seed ^ 0x082EFA98EC4E6C89ull;
  auto lane = [](uint64_t h, uint64_t w) {
    h ^= w * 0x87C37B91114253D5ull;
    h = (h << 31) | (h >> 33);
    return h * 0x4CF5AD432745937Full;
  };
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    uint64_t w[4];
    // memcpy allows p any alignment. The words are in host byte order, so the hash is not one to
    // store or send to another machine.
    std::memcpy(w, p + i, 32);
    a = lane(a, w[0]);
    b = lane(b, w[1]);
    c = lane(c, w[2]);
    d = lane(d, w[3]);
  }
  uint64_t tail = 0;
  for (; i < n; ++i) tail = (tail << 8) | p[i];
  uint64_t h = Mix(Mix(Mix(Mix(Mix(seed, a), b), c), d), tail);
  // The length goes in because leading zero bytes vanish in tail: the bytes 00 01 and the single
  // byte 01 both give 1.
  return Finish(Mix(h, n));
}

// Takes one reference from entry; the last one removes it from entries,
// the pool's entries keyed by hash.
template <typename Entries, typename Entry>
void DropReference(Entries& entries, Entry* entry) {
  if (--entry->refs > 0) return;
  // Different contents may share a hash, so the entry is found by address. Erasing it destroys it,
  // and every copy of its handle is invalid from then on.
  auto [first, last] = entries.equal_range(entry->hash);
  for (auto it = first; it != last; ++it) {
    if (it->second.get() == entry) {
      entries.erase(it);
      return;
    }
  }
}

}  // namespace

// Defined where ImageEntry and BlobEntry are complete types, as destroying their unique_ptrs
// requires.
ResourcePool::ResourcePool() = default;
ResourcePool::~ResourcePool() = default;

// Takes in only what ImagesEqual compares: equal images must hash alike, or InternContent would
// miss the pooled one. Each frame's pixels are hashed with the running value as seed, so the order
// of the frames counts.
uint64_t ResourcePool::HashImage(const picture::CanvasImage& image) {
  uint64_t h =
      Mix(Mix(Mix(0, static_cast<uint32_t>(image.width)), static_cast<uint32_t>(image.height)),
          image.frames.size());
  for (const picture::ImageFrame& f : image.frames) {
    h = Mix(Mix(h, f.transparentColour), static_cast<uint32_t>(f.delay));
    h = Mix(h, HashRange(reinterpret_cast<const uint8_t*>(f.pixels.data()),
                         f.pixels.size() * sizeof(uint32_t), h));
  }
  return Finish(h);
}

uint64_t ResourcePool::HashBytes(const picture::PictureBytes& bytes) {
  return HashRange(bytes.data(), bytes.size(), 0x5BD1E995u);
}

bool ResourcePool::ImagesEqual(const picture::CanvasImage& a, const picture::CanvasImage& b) {
  if (&a == &b) return true;
  if (a.width != b.width || a.height != b.height || a.frames.size() != b.frames.size())
    return false;
  for (size_t i = 0; i < a.frames.size(); ++i) {
    const picture::ImageFrame& fa = a.frames[i];
    const picture::ImageFrame& fb = b.frames[i];
    // The pixels are compared last, after the cheap fields have had their chance to differ.
    if (fa.transparentColour != fb.transparentColour || fa.delay != fb.delay ||
        !(fa.pixels == fb.pixels))
      return false;
  }
  return true;
}

ResourcePool::ImageEntry* ResourcePool::FindImage(
    const std::shared_ptr<const picture::CanvasImage>& image, uint64_t hash) const {
  auto [first, last] = images_.equal_range(hash);
  // The very same image first: sharing it needs no comparison.
  for (auto it = first; it != last; ++it)
    if (it->second->image == image) return it->second.get();
  // Contents are compared only once no entry holds this very image, so another image with the same
  // hash costs nothing when the identity search succeeds.
  return FindImage(*image, hash);
}

ResourcePool::ImageEntry* ResourcePool::FindImage(const picture::CanvasImage& image,
                                                  uint64_t hash) const {
  auto [first, last] = images_.equal_range(hash);
  for (auto it = first; it != last; ++it)
    if (ImagesEqual(*it->second->image, image)) return it->second.get();
  return nullptr;
}

// The caller must have searched first: nothing here stops a second entry with equal content.
ResourcePool::ImageHandle ResourcePool::AddImage(std::shared_ptr<const picture::CanvasImage> image,
                                                 uint64_t hash) {
  auto entry = std::make_unique<ImageEntry>();
  entry->image = std::move(image);
  entry->hash = hash;
  entry->refs = 1;
  // Taken before the move empties the unique_ptr. The entry stays at this heap address when the
  // map rehashes, which keeps handles valid.
  ImageEntry* raw = entry.get();
  images_.emplace(hash, std::move(entry));
  return raw;
}

// hash must equal HashImage of the image. It is not recomputed, and another value would hide the
// entry from later searches by content.
ResourcePool::ImageHandle ResourcePool::InternImage(
    std::shared_ptr<const picture::CanvasImage> image, uint64_t hash) {
  if (!image || !image->usable()) return nullptr;
  if (ImageEntry* found = FindImage(image, hash)) {
    ++found->refs;
    return found;
  }
  return AddImage(std::move(image), hash);
}

template <typename ImageRef>
ResourcePool::ImageHandle ResourcePool::InternContent(ImageRef&& image) {
  if (!image.usable()) return nullptr;
  const uint64_t hash = HashImage(image);
  if (ImageEntry* found = FindImage(image, hash)) {
    ++found->refs;
    return found;
  }
  // Forwarded only now, after hashing and searching: an image handed over is left untouched when
  // an equal one was found.
  return AddImage(std::make_shared<const picture::CanvasImage>(std::forward<ImageRef>(image)),
                  hash);
}

ResourcePool::ImageHandle ResourcePool::InternImage(const picture::CanvasImage& image) {
  return InternContent(image);
}

ResourcePool::ImageHandle ResourcePool::InternImage(picture::CanvasImage&& image) {
  return InternContent(std::move(image));
}

ResourcePool::ImageHandle ResourcePool::Retain(ImageHandle handle) {
  // Handles point to const so that holders cannot alter entries; the entries themselves are
  // created non-const, which makes the cast legal.
  if (handle) ++const_cast<ImageEntry*>(handle)->refs;
  return handle;
}

void ResourcePool::Release(ImageHandle handle) {
  if (!handle) return;
  DropReference(images_, const_cast<ImageEntry*>(handle));
}

ResourcePool::BlobEntry* ResourcePool::FindBytes(const picture::PictureBytes& bytes,
                                                 uint64_t hash) const {
  auto [first, last] = blobs_.equal_range(hash);
  for (auto it = first; it != last; ++it)
    if (it->second->bytes == bytes) return it->second.get();
  return nullptr;
}

ResourcePool::BlobHandle ResourcePool::InternBytes(const picture::PictureBytes& bytes) {
  if (bytes.empty()) return nullptr;
  // The copy is made before the search, so it is spent even when an equal blob is already pooled.
  return InternBytes(picture::PictureBytes(bytes));
}

ResourcePool::BlobHandle ResourcePool::InternBytes(picture::PictureBytes&& bytes) {
  if (bytes.empty()) return nullptr;
  const uint64_t hash = HashBytes(bytes);
  if (BlobEntry* found = FindBytes(bytes, hash)) {
    ++found->refs;
    return found;
  }
  auto entry = std::make_unique<BlobEntry>();
  entry->bytes = std::move(bytes);
  entry->hash = hash;
  entry->refs = 1;
  BlobEntry* raw = entry.get();
  blobs_.emplace(hash, std::move(entry));
  return raw;
}

void ResourcePool::Release(BlobHandle handle) {
  if (!handle) return;
  DropReference(blobs_, const_cast<BlobEntry*>(handle));
}

const picture::CanvasImage* ResourcePool::Image(ImageHandle handle) {
  return handle ? handle->image.get() : nullptr;
}
const picture::PictureBytes* ResourcePool::Bytes(BlobHandle handle) {
  return handle ? &handle->bytes : nullptr;
}
int32_t ResourcePool::RefCount(ImageHandle handle) { return handle ? handle->refs : 0; }
int32_t ResourcePool::RefCount(BlobHandle handle) { return handle ? handle->refs : 0; }

// Handles still held become invalid and must not be released afterwards. An image lives on if
// someone outside the pool shares it.
void ResourcePool::Clear() {
  images_.clear();
  blobs_.clear();
}

}  // namespace vantrel::canvas
