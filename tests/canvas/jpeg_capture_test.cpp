// The JPEG capture: the composition of a client rectangle, cut to the
// client area as the BMP capture cuts it, encoded as libjpeg encodes those
// pixels at the quality asked for.
#include <gtest/gtest.h>

#include "canvas/jpeg_capture.h"
#include "tests/canvas/canvas_fixture.h"
#include "tests/support/picture_writers.h"

namespace vantrel::canvas::testing {
namespace {

class JpegCapture : public CanvasFixture {};

TEST_F(JpegCapture, HoldsTheRegionAsLibjpegEncodesIt) {
  box->SetBorder(1);  // a client area of 100 x 80
  box->SetPic(Bmp32(40, 30, std::vector<uint32_t>(1200, 0x00406080)));
  std::vector<uint32_t> mark(16 * 8);
  for (size_t i = 0; i < mark.size(); ++i) mark[i] = static_cast<uint32_t>(i * 0x030507);
  Stamp(Bmp32(16, 8, mark), 30, 20, 2);
  struct Case {
    const char* name;
    int32_t x, y, w, h;
    ClientRect kept;  // the rectangle the capture keeps; empty: no bytes
    int32_t quality;
  } cases[] = {
      {"whole client area, quality 92", 0, 0, 100, 80, {0, 0, 100, 80}, 92},
      {"cut at the corner, quality 40", 90, 70, 50, 50, {90, 70, 100, 80}, 40},
      {"reaching left of the canvas", -10, 5, 30, 20, {0, 5, 20, 25}, 92},
      {"empty", 100, 0, 5, 5, {}, 92},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> jpeg = CaptureRegionAsJpeg(*box, c.x, c.y, c.w, c.h, c.quality);
    if (c.kept.empty()) {
      EXPECT_TRUE(jpeg.empty());
      continue;
    }
    const std::optional<RegionBuffer> region = box->RenderRegion(c.kept);
    ASSERT_TRUE(region);
    vantrel::testing::JpegFixture f;
    f.width = static_cast<uint32_t>(region->width);
    f.height = static_cast<uint32_t>(region->height);
    f.quality = c.quality;
    for (uint32_t p : region->pixels)
      f.samples.insert(f.samples.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    uint32_t w = 0, h = 0, ew = 0, eh = 0;
    const std::vector<uint8_t> got = vantrel::testing::ReferenceJpegRgb(jpeg, &w, &h);
    const std::vector<uint8_t> want =
        vantrel::testing::ReferenceJpegRgb(vantrel::testing::WriteJpeg(f), &ew, &eh);
    ASSERT_FALSE(got.empty()) << "a JPEG file";
    EXPECT_EQ(w, f.width);
    EXPECT_EQ(h, f.height);
    EXPECT_TRUE(got == want) << "the region's pixels at quality " << c.quality;
  }
}

}  // namespace
}  // namespace vantrel::canvas::testing
