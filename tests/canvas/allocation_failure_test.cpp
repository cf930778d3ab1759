// A full memory inside canvas operations: every allocation they make is
// failed in turn. Nothing may escape as an exception, nothing may stay
// referenced in the pool, and the canvas stays usable.
#include <gtest/gtest.h>

#include <new>

#include "tests/canvas/canvas_fixture.h"
#include "tests/support/failing_allocations.h"

namespace vantrel::canvas::testing {
namespace {

class AllocationFailure : public CanvasFixture {
 protected:
  AllocationFailure() {
    // The recording host must not allocate while failures are armed.
    host.invalidated.reserve(4096);
    host.sounds.reserve(4096);
  }

  // A template whose objects need a private current image (mirrored) and
  // hold sounds in the pool.
  void PrepareTemplate(int32_t w, int32_t h) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w * h));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x00102030u + static_cast<uint32_t>(i);
    SetPicture(Bmp32(w, h, pixels));
    SetInt(CartoonObject::kTurnType, 1);
    tmpl.WriteProperty(CartoonObject::kDestroySound, PropertyValue(picture::PictureBytes{1, 2, 3}));
    tmpl.WriteProperty(CartoonObject::kCollidedSound, PropertyValue(picture::PictureBytes{4, 5}));
  }

  void DestroyAll() {
    for (const ObjectView& v : box->Objects()) box->DestroyObjects({v.id});
  }
};

TEST_F(AllocationFailure, CreateObjectLeavesNoHalfMadeObjectAndNoReference) {
  PrepareTemplate(6, 4);
  for (int64_t n = 0;; ++n) {
    SCOPED_TRACE(::testing::Message() << "allocation " << n << " fails");
    const size_t before = box->ObjectCount();
    ObjectId id = 0;
    bool failed = false;
    {
      FailAllocations fail(n);
      EXPECT_NO_THROW(id = box->CreateObject(&tmpl, 3, 2));
      failed = fail.failed();
    }
    if (id == 0) {
      EXPECT_TRUE(failed);
      EXPECT_EQ(box->ObjectCount(), before);
    } else {
      ASSERT_TRUE(box->Object(id).has_value());
      EXPECT_EQ(box->ObjectCount(), before + 1);
      // Without its mirrored image the object has no size, as after a zoom
      // beyond the limits.
      if (box->GetObjectWidth(id) == 0) {
        EXPECT_TRUE(failed);
      }
    }
    DestroyAll();
    EXPECT_EQ(box->PooledImageCount(), 0u);
    EXPECT_EQ(box->PooledBlobCount(), 0u);
    if (!failed) break;  // every allocation of the operation has been failed once
  }
}

TEST_F(AllocationFailure, FailedCurrentImageKeepsTheSourceForALaterZoom) {
  PrepareTemplate(64, 64);
  ObjectId id = 0;
  {
    // The mirrored copy of the 64 x 64 source (16 KB of pixels) fails.
    FailLargeAllocations fail(64 * 64 * 4);
    EXPECT_NO_THROW(id = box->CreateObject(&tmpl, 0, 0));
  }
  ASSERT_GT(id, 0);
  EXPECT_EQ(box->GetObjectWidth(id), 0);
  EXPECT_NE(box->Object(id)->sourceImage, nullptr);
  EXPECT_EQ(box->PooledImageCount(), 1u);  // the source only

  box->SetObjectZoom(id, 500);
  EXPECT_EQ(box->GetObjectWidth(id), 32);
  box->DestroyObjects({id});
  EXPECT_EQ(box->PooledImageCount(), 0u);
}

TEST_F(AllocationFailure, SetObjectZoomLeavesTheObjectWhole) {
  PrepareTemplate(6, 4);
  const ObjectId id = box->CreateObject(&tmpl, 0, 0);
  ASSERT_GT(id, 0);
  for (int64_t n = 0;; ++n) {
    SCOPED_TRACE(::testing::Message() << "allocation " << n << " fails");
    const int32_t zoom = n % 2 == 0 ? 1500 : 700;
    bool failed = false;
    {
      FailAllocations fail(n);
      EXPECT_NO_THROW(box->SetObjectZoom(id, zoom, 1200));
      failed = fail.failed();
    }
    ASSERT_TRUE(box->Object(id).has_value());
    EXPECT_EQ(box->Object(id)->zoomX, zoom);
    if (!failed) {
      EXPECT_EQ(box->GetObjectWidth(id), picture::MulDivRound(6, zoom, 1000));
      break;
    }
    EXPECT_LE(box->PooledImageCount(), 2u);  // the source and at most one current image
  }
  box->DestroyObjects({id});
  EXPECT_EQ(box->PooledImageCount(), 0u);
}

TEST_F(AllocationFailure, CompositionAndCaptureGiveNothing) {
  StampSolid(8, 8, 0x00123456u, 0, 0);
  {
    FailLargeAllocations fail(4096);
    std::optional<RegionBuffer> region;
    EXPECT_NO_THROW(region = box->RenderRegion(ClientRect{0, 0, 100, 80}));
    EXPECT_FALSE(region.has_value());
    picture::PictureBytes bytes{1};
    EXPECT_NO_THROW(bytes = box->CaptureRegion(0, 0, 100, 80));
    EXPECT_TRUE(bytes.empty());
  }
  // Nothing was left broken: the next composition works.
  EXPECT_TRUE(box->RenderRegion(ClientRect{0, 0, 100, 80}).has_value());
  EXPECT_EQ(box->CaptureRegion(0, 0, 100, 80).size(), 54u + 100u * 80u * 4u);
}

TEST_F(AllocationFailure, BackgroundWithoutMemoryShowsTheFillColour) {
  const uint32_t fill = 0x00332211u;  // colour value: red 0x11, blue 0x33
  const uint32_t picture = 0x00C0C0C0u, fillPixel = picture::ColourToPixel(fill);
  box->SetBackColour(fill);
  box->SetPic(SolidBmp(30, 20, picture));
  for (const int32_t mode : {0, 1, 2, 3}) {
    box->SetPicDrawMode(mode);
    for (int64_t n = 0;; ++n) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << ", allocation " << n << " fails");
      // A new client size needs a new surface.
      host.controlWidth = n % 2 == 0 ? 120 : 104;
      bool failed = false;
      {
        FailAllocations fail(n);
        EXPECT_NO_THROW(box->OnResized());
        failed = fail.failed();
      }
      std::optional<RegionBuffer> region =
          box->RenderRegion(ClientRect{0, 0, box->ClientWidth(), box->ClientHeight()});
      ASSERT_TRUE(region.has_value());
      // Each pixel is the picture or, where it is missing, the fill colour.
      size_t pictureCount = 0;
      for (uint32_t p : region->pixels) {
        ASSERT_TRUE(p == picture || p == fillPixel) << std::hex << p;
        pictureCount += p == picture;
      }
      if (!failed) {
        EXPECT_GT(pictureCount, 0u);
        break;
      }
    }
  }
}

TEST_F(AllocationFailure, PictureThatCannotBeCopiedLeavesNoPicture) {
  SetPicture(SolidBmp(4, 4, 0x00FF0000u));
  ASSERT_TRUE(tmpl.TemplateImage().usable());
  const PropertyValue larger(SolidBmp(64, 64, 0x0000FF00u));
  {
    FailLargeAllocations fail(std::get<picture::PictureBytes>(larger).size());
    EXPECT_NO_THROW(tmpl.WriteProperty(CartoonObject::kPicture, larger));
  }
  // Not the previous picture: an object stamped now has no image.
  EXPECT_TRUE(tmpl.picture().empty());
  EXPECT_FALSE(tmpl.TemplateImage().usable());
  EXPECT_EQ(box->GetObjectWidth(box->CreateObject(&tmpl, 0, 0)), 0);
}

}  // namespace
}  // namespace vantrel::canvas::testing
