// The window's JPEG save of a JPEG background block by block: the canvas's
// background and watermark objects stamped onto the background's file, so
// that outside the blocks under the watermark the saved file decodes to the
// background itself and inside to the canvas's own composition.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "canvas/canvas_host.h"
#include "canvas/cartoon_box.h"
#include "canvas/cartoon_object.h"
#include "canvas/jpeg_capture.h"
#include "picture/decode.h"
#include "tests/cli/test_pictures.h"
#include "tests/support/case_names.h"
#include "tests/support/metadata_fixtures.h"
#include "tests/support/picture_writers.h"
#include "tests/support/sized_canvas_host.h"

namespace vantrel::app {
namespace {

using SaveHost = vantrel::testing::SizedCanvasHost;

constexpr int32_t kW = 150, kH = 110;

std::vector<uint8_t> Background(int lumaH, int lumaV, uint32_t orientation) {
  vantrel::testing::JpegFixture f;
  f.width = kW;
  f.height = kH;
  f.lumaH = lumaH;
  f.lumaV = lumaV;
  vantrel::testing::ExifFixture exif;
  exif.orientation = orientation;
  f.metadata.exif = vantrel::testing::MakeExif(exif);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x)
      f.samples.insert(f.samples.end(),
                       {static_cast<uint8_t>(40 + x), static_cast<uint8_t>(200 - y),
                        static_cast<uint8_t>(90 + 40 * std::sin((x + y) / 6.0))});
  return vantrel::testing::WriteJpeg(f);
}

struct Case {
  const char* name;
  int lumaH, lumaV;
  uint32_t orientation;
  int32_t x, y;  // the watermark on the upright picture
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"yuv420_middle", 2, 2, 1, 37, 21},
    {"yuv444_partly_outside", 1, 1, 1, -10, -5},
    {"yuv420_stored_turned", 2, 2, 6, 20, 60},
};

class JpegBlockSave : public ::testing::TestWithParam<Case> {};

TEST_P(JpegBlockSave, IsTheBackgroundOutsideAndTheCompositionInside) {
  const Case& c = GetParam();
  const std::vector<uint8_t> background = Background(c.lumaH, c.lumaV, c.orientation);
  ASSERT_FALSE(background.empty());
  SaveHost host;
  canvas::CartoonBox box(host);
  box.SetBorder(1);
  box.SetBackColour(picture::NoColour);
  canvas::CartoonObject tmpl;
  tmpl.WriteProperty(canvas::CartoonObject::kTransparentColor,
                     static_cast<int32_t>(picture::NoColour));
  tmpl.WriteProperty(canvas::CartoonObject::kPicture, background);
  tmpl.WriteProperty(canvas::CartoonObject::kLayer, int32_t{1});
  const canvas::ObjectId bg = box.CreateObject(&tmpl, 0, 0);
  const int32_t uw = box.GetObjectWidth(bg), uh = box.GetObjectHeight(bg);
  ASSERT_EQ(uw, c.orientation >= 5 ? kH : kW);
  tmpl.WriteProperty(canvas::CartoonObject::kTransparentColor, int32_t{0});
  tmpl.WriteProperty(
      canvas::CartoonObject::kPicture, cli::test::MakePngRgba(33, 19, [](int32_t x, int32_t y) {
        if (x < 2) return cli::test::Rgba{0, 0, 0, 255};  // black shows nothing
        return cli::test::Rgba{static_cast<uint8_t>(150 + x), 140, static_cast<uint8_t>(120 + y),
                               static_cast<uint8_t>(y < 6 ? 128 : 255)};
      }));
  tmpl.WriteProperty(canvas::CartoonObject::kLayer, int32_t{2});
  const canvas::ObjectId wm = box.CreateObject(&tmpl, c.x, c.y);
  box.SetObjectAlpha(wm, 30);
  box.SetObjectLayer(wm, 2);
  host.w = uw + 4;
  host.h = uh + 4;
  box.OnResized();

  const std::vector<uint8_t> saved = canvas::StampJpegBlocksOnCanvas(box, background, bg, wm);
  ASSERT_FALSE(saved.empty()) << c.name;
  const std::optional<canvas::RegionBuffer> canvas =
      box.RenderRegion(canvas::ClientRect{0, 0, uw, uh});
  ASSERT_TRUE(canvas);
  const picture::CanvasImage shown = picture::DecodePicture(saved, picture::NoColour, false);
  const picture::CanvasImage before = picture::DecodePicture(background, picture::NoColour, false);
  ASSERT_EQ(shown.width, uw);
  ASSERT_EQ(shown.height, uh);
  double sum = 0;
  int64_t n = 0;
  int far = 0;
  for (int32_t y = 0; y < uh; ++y)
    for (int32_t x = 0; x < uw; ++x) {
      const size_t i = static_cast<size_t>(y) * uw + x;
      const bool onMark = x >= c.x && x < c.x + 33 && y >= c.y && y < c.y + 19;
      const bool near = x >= c.x - 17 && x < c.x + 33 + 17 && y >= c.y - 17 && y < c.y + 19 + 17;
      if (!near && shown.frames[0].pixels[i] != before.frames[0].pixels[i] && far++ < 3)
        ADD_FAILURE() << c.name << ": pixel " << x << ", " << y
                      << " changed far from the watermark";
      if (onMark)
        for (int s = 0; s < 24; s += 8) {
          const double d = static_cast<double>((shown.frames[0].pixels[i] >> s) & 0xFF) -
                           static_cast<double>((canvas->pixels[i] >> s) & 0xFF);
          sum += d * d;
          ++n;
        }
    }
  EXPECT_EQ(far, 0) << c.name;
  // One requantization at quality 90 away (a hard-edged mark over 4:2:0
  // chroma stays above 30 dB; the other tests show the error is that of any
  // re-encode with the same tables).
  ASSERT_GT(n, 0);
  EXPECT_GE(10 * std::log10(255.0 * 255.0 * static_cast<double>(n) / std::max(sum, 1e-9)), 30.0)
      << c.name;
  // The orientation tag stays: the file is stored as it was.
  EXPECT_EQ(vantrel::testing::JpegMarkers(saved), vantrel::testing::JpegMarkers(background))
      << c.name;

  // A canvas that does not show the whole picture gives nothing: the save
  // then encodes what it shows.
  host.w = uw;
  box.OnResized();
  EXPECT_TRUE(canvas::StampJpegBlocksOnCanvas(box, background, bg, wm).empty()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegBlockSave, ::testing::ValuesIn(kCases),
                         vantrel::testing::ParamCaseName());

}  // namespace
}  // namespace vantrel::app
