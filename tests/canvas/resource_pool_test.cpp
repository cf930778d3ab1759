/*
 * Checks a pool that stores equal images and byte blobs once and counts their users. Interning
 * returns a handle; equal content gives the same handle and a higher count, and Release lowers the
 * count until the entry goes. MakeImage supplies repeatable content, so two separately built
 * images can be equal without sharing memory. The parameterised suites vary one property of the
 * second image, or the way in which it is handed to the pool, and compare handles, entry counts
 * and reference counts.
 */
#include "canvas/resource_pool.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/support/case_names.h"

namespace vantrel::canvas {
namespace {

// Equal arguments give equal content in separate buffers, so sharing between two results can come
// only from comparing content. Changing the seed by one changes each pixel.
picture::CanvasImage MakeImage(int32_t w, int32_t h, int frames, uint32_t seed) {
  picture::CanvasImage image;
  image.width = w;
  image.height = h;
  for (int f = 0; f < frames; ++f) {
    picture::ImageFrame frame;
    frame.delay = 40;
    frame.transparentColour = picture::NoColour;
    // The cast makes the product size_t, so it is not computed in 32-bit signed arithmetic.
    frame.pixels = picture::PixelBuffer(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < frame.pixels.size(); ++i)
      frame.pixels[i] = static_cast<uint32_t>(i * 2654435761u + seed + f);
    image.frames.push_back(std::move(frame));
  }
  return image;
}

struct EqualityCase {
  const char* name;
  // Receives a copy of the image already interned in content, so what it alters is the only
  // difference between the two.
  std::function<void(picture::CanvasImage&)> change;  // applied to the second image
  bool shared;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// raw bytes of the struct.
void PrintTo(const EqualityCase& c, std::ostream* os) { *os << c.name; }

class PoolEquality : public ::testing::TestWithParam<EqualityCase> {};

TEST_P(PoolEquality, SharesOnlyEqualContent) {
  const EqualityCase& c = GetParam();
  ResourcePool pool;
  const picture::CanvasImage a = MakeImage(6, 4, 2, 7);
  picture::CanvasImage b = MakeImage(6, 4, 2, 7);
  c.change(b);
  // Both images are passed as lvalues, so the pool must not take their buffers from the caller.
  auto ha = pool.InternImage(a);
  auto hb = pool.InternImage(b);
  ASSERT_NE(ha, nullptr);
  ASSERT_NE(hb, nullptr);
  EXPECT_EQ(ha == hb, c.shared) << c.name;
  EXPECT_EQ(pool.ImageEntryCount(), c.shared ? 1u : 2u) << c.name;
  // Each interning adds one reference: two on a shared entry, or one on each of two entries.
  EXPECT_EQ(ResourcePool::RefCount(ha), c.shared ? 2 : 1) << c.name;
}

// The changed pixel, index 23 of frame 1, is the very last of 6 x 4 pixels in two frames, so a
// comparison that stops early would miss it. Delay, transparent colour and frame count take part
// in equality as well as pixels.
INSTANTIATE_TEST_SUITE_P(
    Cases, PoolEquality,
    ::testing::Values(
        EqualityCase{"identical", [](picture::CanvasImage&) {}, true},
        EqualityCase{"one pixel byte",
                     [](picture::CanvasImage& b) { b.frames[1].pixels[23] ^= 0x100; }, false},
        EqualityCase{"transparency byte",
                     [](picture::CanvasImage& b) { b.frames[0].pixels[0] ^= 0x01000000; }, false},
        EqualityCase{"transparent colour",
                     [](picture::CanvasImage& b) { b.frames[0].transparentColour = 0; }, false},
        EqualityCase{"delay", [](picture::CanvasImage& b) { b.frames[1].delay = 41; }, false},
        EqualityCase{"frame count", [](picture::CanvasImage& b) { b.frames.pop_back(); }, false},
        EqualityCase{"same pixels, other shape",
                     [](picture::CanvasImage& b) {
                       // 4 x 6 holds the same 24 pixels as 6 x 4, so only the stored width and
                       // height can tell the images apart.
                       b.width = 4;
                       b.height = 6;
                     },
                     false}),
    testing::ParamCaseName());

TEST(ResourcePool, EmptyImagesAndBlobsPoolNothing) {
  ResourcePool pool;
  EXPECT_EQ(pool.InternImage(picture::CanvasImage{}), nullptr);
  // A size without frames is still an empty image; the dimensions alone must not create an entry.
  picture::CanvasImage noFrames;
  noFrames.width = 3;
  noFrames.height = 3;
  EXPECT_EQ(pool.InternImage(noFrames), nullptr);
  EXPECT_EQ(pool.InternBytes(picture::PictureBytes{}), nullptr);
  // A null shared image gives a null handle, whatever hash comes with it.
  EXPECT_EQ(pool.InternImage(std::shared_ptr<const picture::CanvasImage>{}, 0), nullptr);
  auto sharedEmpty = std::make_shared<const picture::CanvasImage>(noFrames);
  EXPECT_EQ(pool.InternImage(sharedEmpty, ResourcePool::HashImage(*sharedEmpty)), nullptr);
  EXPECT_EQ(pool.ImageEntryCount(), 0u);
  EXPECT_EQ(pool.BlobEntryCount(), 0u);
  pool.Release(ResourcePool::ImageHandle{nullptr});  // releasing nothing is harmless
}

TEST(ResourcePool, HandedOverContentIsTakenWithoutCopy) {
  ResourcePool pool;
  picture::CanvasImage image = MakeImage(5, 5, 1, 1);
  // Taken before the move; the same address inside the pool afterwards shows that the buffer
  // itself changed hands.
  const uint32_t* pixels = image.frames[0].pixels.data();
  auto h = pool.InternImage(std::move(image));
  EXPECT_EQ(ResourcePool::Image(h)->frames[0].pixels.data(), pixels);
  picture::PictureBytes bytes = {1, 2, 3};
  const uint8_t* data = bytes.data();
  auto b = pool.InternBytes(std::move(bytes));
  EXPECT_EQ(ResourcePool::Bytes(b)->data(), data);
}

TEST(ResourcePool, ReleaseFreesAtZeroAndAnEqualContentStartsAfresh) {
  ResourcePool pool;
  const picture::CanvasImage a = MakeImage(3, 3, 1, 9);
  auto h1 = pool.InternImage(a);
  // The temporary is equal to the entry already there, so this only adds a second reference.
  auto h2 = pool.InternImage(MakeImage(3, 3, 1, 9));
  ASSERT_EQ(h1, h2);
  // h1 and h2 name the same entry, each standing for one reference. After the first release the
  // entry lives on for h2.
  pool.Release(h1);
  EXPECT_EQ(pool.ImageEntryCount(), 1u);
  EXPECT_EQ(ResourcePool::RefCount(h2), 1);
  pool.Release(h2);
  EXPECT_EQ(pool.ImageEntryCount(), 0u);
  // The count begins at 1 again: nothing of the two earlier references outlives the entry.
  auto h3 = pool.InternImage(a);
  EXPECT_EQ(ResourcePool::RefCount(h3), 1);
  EXPECT_EQ(pool.ImageEntryCount(), 1u);
}

// The same image object interned again is recognised by comparison; a
// change made to it in place in between must still be noticed.
TEST(ResourcePool, SameImageObjectChangedInPlaceGetsItsOwnEntry) {
  ResourcePool pool;
  picture::CanvasImage t = MakeImage(8, 8, 1, 3);
  auto h1 = pool.InternImage(t);
  auto h2 = pool.InternImage(t);
  EXPECT_EQ(h1, h2);
  // Pixel 63 is the last of 8 x 8, and only its lowest bit flips, at an unchanged object address.
  // Recognising the image by address alone would wrongly return h1.
  t.frames[0].pixels[63] ^= 1;
  auto h3 = pool.InternImage(t);
  EXPECT_NE(h3, h1);
  EXPECT_EQ(ResourcePool::Image(h3)->frames[0].pixels[63], t.frames[0].pixels[63]);
  // The first entry keeps the old value, which shows that it holds its own copy of the pixels and
  // not a view of the caller's.
  EXPECT_NE(ResourcePool::Image(h1)->frames[0].pixels[63], t.frames[0].pixels[63]);
  // Once its entry is gone, the object is hashed and pooled again.
  pool.Release(h3);
  auto h4 = pool.InternImage(t);
  EXPECT_EQ(ResourcePool::RefCount(h4), 1);
  // One entry is the new one; the other holds the unchanged content, still referenced by h1 and
  // h2.
  EXPECT_EQ(pool.ImageEntryCount(), 2u);
}

// A shared image is pooled by reference; a second interning finds it by
// identity, by equal content, or (a hash that collides) not at all.
struct SharedCase {
  const char* name;
  // Performs the second interning. It receives the first image so that a case can reuse either the
  // object or its hash.
  std::function<ResourcePool::ImageHandle(ResourcePool&,
                                          const std::shared_ptr<const picture::CanvasImage>&)>
      second;
  bool shared;
};
void PrintTo(const SharedCase& c, std::ostream* os) { *os << c.name; }

class PoolSharedImage : public ::testing::TestWithParam<SharedCase> {};

TEST_P(PoolSharedImage, EntryHoldsTheCallersImage) {
  const SharedCase& c = GetParam();
  ResourcePool pool;
  auto first = std::make_shared<const picture::CanvasImage>(MakeImage(7, 5, 2, 11));
  const uint32_t* pixels = first->frames[1].pixels.data();
  auto ha = pool.InternImage(first, ResourcePool::HashImage(*first));
  ASSERT_NE(ha, nullptr) << c.name;
  EXPECT_EQ(ResourcePool::Image(ha), first.get()) << c.name;
  EXPECT_EQ(ResourcePool::Image(ha)->frames[1].pixels.data(), pixels) << c.name;
  // One owner is this test and the other is the pool; a copy inside the pool would have left the
  // count at 1.
  EXPECT_EQ(first.use_count(), 2) << c.name;

  auto hb = c.second(pool, first);
  ASSERT_NE(hb, nullptr) << c.name;
  EXPECT_EQ(ha == hb, c.shared) << c.name;
  EXPECT_EQ(pool.ImageEntryCount(), c.shared ? 1u : 2u) << c.name;
  EXPECT_EQ(ResourcePool::RefCount(ha), c.shared ? 2 : 1) << c.name;
  // Whatever came second, the first entry still points to the first image; an equal newcomer does
  // not replace it.
  EXPECT_EQ(ResourcePool::Image(ha), first.get()) << c.name;

  // The last release drops the pool's reference; the caller's image stays.
  pool.Release(ha);
  // In the shared cases hb still refers to the entry, so the pool keeps its reference to the image
  // until the next release.
  if (!c.shared) {
    EXPECT_EQ(first.use_count(), 1) << c.name;
  }
  pool.Release(hb);
  EXPECT_EQ(pool.ImageEntryCount(), 0u) << c.name;
  EXPECT_EQ(first.use_count(), 1) << c.name;
  EXPECT_EQ(first->frames[1].pixels.data(), pixels) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PoolSharedImage,
    ::testing::Values(
        SharedCase{
            "the same image",
            [](ResourcePool& pool, const std::shared_ptr<const picture::CanvasImage>& first) {
              return pool.InternImage(first, ResourcePool::HashImage(*first));
            },
            true},
        SharedCase{"an equal image of another owner",
                   [](ResourcePool& pool, const std::shared_ptr<const picture::CanvasImage>&) {
                     // This owner goes out of scope when the lambda returns, so the handle must
                     // refer to the entry already in the pool.
                     auto other =
                         std::make_shared<const picture::CanvasImage>(MakeImage(7, 5, 2, 11));
                     return pool.InternImage(other, ResourcePool::HashImage(*other));
                   },
                   true},
        SharedCase{"an equal image handed over",
                   [](ResourcePool& pool, const std::shared_ptr<const picture::CanvasImage>&) {
                     return pool.InternImage(MakeImage(7, 5, 2, 11));
                   },
                   true},
        SharedCase{"an equal image copied in",
                   [](ResourcePool& pool, const std::shared_ptr<const picture::CanvasImage>&) {
                     // Being const, the image cannot be moved from, so the overload that leaves
                     // the caller's image intact is used.
                     const picture::CanvasImage copy = MakeImage(7, 5, 2, 11);
                     return pool.InternImage(copy);
                   },
                   true},
        SharedCase{
            "other content with a colliding hash",
            [](ResourcePool& pool, const std::shared_ptr<const picture::CanvasImage>& first) {
              // Seed 12 gives different pixels, interned under the hash of the first image. A
              // matching hash therefore may only select candidates; the content has to decide.
              auto other = std::make_shared<const picture::CanvasImage>(MakeImage(7, 5, 2, 12));
              return pool.InternImage(other, ResourcePool::HashImage(*first));
            },
            false}),
    testing::ParamCaseName());

TEST(ResourcePool, BlobsShareByLengthAndBytes) {
  ResourcePool pool;
  auto a = pool.InternBytes(picture::PictureBytes{1, 2, 3});
  auto b = pool.InternBytes(picture::PictureBytes{1, 2, 3});
  // The first three bytes equal the first blob, so only the length sets this one apart.
  auto c = pool.InternBytes(picture::PictureBytes{1, 2, 3, 0});
  auto d = pool.InternBytes(picture::PictureBytes{1, 2, 4});
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(a, d);
  // Four internings, three entries: a and b share one, c and d have their own.
  EXPECT_EQ(pool.BlobEntryCount(), 3u);
  pool.Release(a);
  pool.Release(b);
  EXPECT_EQ(pool.BlobEntryCount(), 2u);
}

}  // namespace
}  // namespace vantrel::canvas
