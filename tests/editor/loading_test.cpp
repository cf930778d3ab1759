// Loading the background and the watermark.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/case_names.h"
#include "tests/editor/editor_fixture.h"

namespace vantrel::editor::testing {
namespace {

using ::testing::ElementsAre;

TEST_F(EditorTest, BackgroundLoadResetsSliderAndOriginAndSizesCanvas) {
  host.Set(ids::kScaleSlider, prop::kSliderMinimum, 5);
  host.Set(ids::kScaleSlider, prop::kSliderMaximum, 300);
  host.Set(ids::kScaleSlider, prop::kSliderPosition, 300);
  editor.state().OriginX = 7;
  editor.state().OriginY = 8;
  LoadBackground("/pics/photo.jpg", 800, 600);

  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].type, 0);
  EXPECT_EQ(host.dialogs[0].filter, "图像文件|*.bmp;*.jpg;*.gif;*.png");
  EXPECT_THAT(host.Calls("write slider2"),
              ElementsAre("write slider2.18=1000", "write slider2.17=1", "write slider2.19=1000"));
  EXPECT_EQ(editor.state().OriginX, 0);
  EXPECT_EQ(editor.state().OriginY, 0);
  ASSERT_NE(Background(), nullptr);
  EXPECT_EQ(Background()->x, 0);
  EXPECT_EQ(Background()->y, 0);
  EXPECT_EQ(Background()->picture, ToBytes("/pics/photo.jpg"));
  EXPECT_EQ(CanvasWidth(), 804);
  EXPECT_EQ(CanvasHeight(), 604);
}

TEST_F(EditorTest, WatermarkBeforeBackgroundGoesToOrigin) {
  LoadWatermark("/pics/mark.png", 64, 32);
  ASSERT_NE(Watermark(), nullptr);
  EXPECT_EQ(Watermark()->x, 0);
  EXPECT_EQ(Watermark()->y, 0);
  EXPECT_EQ(Watermark()->alpha, 50);
  EXPECT_EQ(Watermark()->layer, 2);
  EXPECT_EQ(Watermark()->Width(), 64);
  EXPECT_EQ(Watermark()->picture, ToBytes("/pics/mark.png"));
}

TEST_F(EditorTest, WatermarkLoadedTwiceLeavesOneWatermark) {
  LoadBackground("bg", 800, 600);
  LoadWatermark("a.png", 10, 10);
  LoadWatermark("b.png", 20, 20);
  EXPECT_EQ(host.CountOnLayer(2), 1);
  EXPECT_EQ(Watermark()->picture, ToBytes("b.png"));
}

TEST_F(EditorTest, MissingFileGivesEmptyPictures) {
  host.dialogAnswers.push_back("/nowhere/bg.jpg");
  editor.OnLoadBackgroundClicked();
  EXPECT_EQ(CanvasWidth(), 0);
  host.dialogAnswers.push_back("/nowhere/mark.png");
  editor.OnLoadWatermarkClicked();
  ASSERT_NE(Watermark(), nullptr);
  EXPECT_EQ(Watermark()->Width(), 0);
}

// The watermark keeps its own picture through a background load, so a
// later scale change or drag does not turn it into the background.
TEST_F(EditorTest, BackgroundLoadKeepsTheWatermarksPicture) {
  LoadWatermark("mark.png", 64, 32);
  LoadBackground("photo.jpg", 800, 600);
  EXPECT_EQ(std::get<Bytes>(host.Get(ids::kTemplate, prop::kTemplatePicture)), ToBytes("mark.png"));
  Scale(500);
  EXPECT_EQ(Watermark()->picture, ToBytes("mark.png"));
  Drag(5, 5);
  EXPECT_EQ(Watermark()->picture, ToBytes("mark.png"));
  EXPECT_EQ(Watermark()->Width(), 32);
}

TEST_F(EditorTest, BeforeAnyWatermarkTheEmblemStaysTheWatermarksPicture) {
  LoadBackground("photo.jpg", 800, 600);
  Scale(1000);
  ASSERT_NE(Watermark(), nullptr);
  EXPECT_EQ(Watermark()->picture, FakeEditorHost::Emblem());
  EXPECT_EQ(Watermark()->Width(), 100);
}

// The background is stamped without a transparent colour, the
// watermark keeps black, and the background is decoded once.
TEST_F(EditorTest, BackgroundHasNoTransparentColourAndDecodesOnce) {
  LoadWatermark("mark.png", 64, 32);
  LoadBackground("photo.jpg", 800, 600);
  EXPECT_EQ(Background()->transparentColour, kNoColour);
  EXPECT_EQ(host.Int(ids::kTemplate, prop::kTemplateTransparentColor), 0);
  EXPECT_EQ(host.decodes[ToBytes("photo.jpg")], 1);
  Scale(700);
  EXPECT_EQ(Watermark()->transparentColour, 0);
}

// A background load replaces the previous background.
TEST_F(EditorTest, SecondBackgroundReplacesTheFirst) {
  LoadBackground("one.jpg", 800, 600);
  const int32_t first = editor.state().BackgroundId;
  LoadBackground("two.jpg", 300, 200);
  EXPECT_EQ(host.Find(first), nullptr);
  EXPECT_EQ(host.CountOnLayer(1), 1);
  EXPECT_EQ(Background()->picture, ToBytes("two.jpg"));
  EXPECT_EQ(CanvasWidth(), 304);
}

// After zooming, a background load shows it at natural size, as the
// reset slider says.
TEST_F(EditorTest, BackgroundLoadAfterZoomShowsNaturalSize) {
  LoadBackground("one.jpg", 800, 600);
  Scale(500);
  LoadBackground("two.jpg", 800, 600);
  EXPECT_EQ(Background()->zoomX, 1000);
  EXPECT_EQ(Background()->Width(), 800);
  EXPECT_EQ(CanvasWidth(), 804);
  EXPECT_EQ(host.Int(ids::kScaleSlider, prop::kSliderPosition), 1000);
}

struct TargetCase {
  const char* name;
  int32_t targetX;
  int32_t targetY;
  int32_t bgWidth;
  int32_t bgHeight;
  int32_t expectX;
  int32_t expectY;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class BackgroundTargetTest : public EditorTest, public ::testing::WithParamInterface<TargetCase> {};

// The watermark stays where the user put it on the next photograph,
// unless that place lies outside it; it is placed again at zoom 1000 from
// its own picture.
TEST_P(BackgroundTargetTest, WatermarkKeepsItsPlaceOnTheNextPhoto) {
  const TargetCase& c = GetParam();
  LoadBackground("first.jpg", 2000, 2000);
  LoadWatermark("mark.png", 64, 32);
  Scale(500);
  editor.state().TargetX = c.targetX;
  editor.state().TargetY = c.targetY;
  const int32_t before = editor.state().WatermarkId;

  LoadBackground("next.jpg", c.bgWidth, c.bgHeight);
  EXPECT_EQ(editor.state().TargetX, c.expectX);
  EXPECT_EQ(editor.state().TargetY, c.expectY);
  EXPECT_EQ(host.CountOnLayer(2), 1);
  ASSERT_NE(Watermark(), nullptr);
  EXPECT_NE(editor.state().WatermarkId, before);
  EXPECT_EQ(Watermark()->x, c.expectX);
  EXPECT_EQ(Watermark()->y, c.expectY);
  EXPECT_EQ(Watermark()->zoomX, 1000);
  EXPECT_EQ(Watermark()->picture, ToBytes("mark.png"));

  // A watermark loaded now goes to the same place.
  LoadWatermark("other.png", 10, 10);
  EXPECT_EQ(Watermark()->x, c.expectX);
  EXPECT_EQ(Watermark()->y, c.expectY);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackgroundTargetTest,
    ::testing::Values(TargetCase{"Inside", 300, 100, 800, 600, 300, 100},
                      TargetCase{"LastColumnAndRow", 799, 599, 800, 600, 799, 599},
                      TargetCase{"AtWidth", 800, 100, 800, 600, 0, 0},
                      TargetCase{"BeyondHeight", 10, 700, 800, 600, 0, 0},
                      TargetCase{"EmptyPicture", 10, 10, 0, 0, 0, 0}),
    vantrel::testing::ParamCaseName());

TEST_F(EditorTest, BackgroundLoadWithoutWatermarkCreatesNone) {
  LoadBackground("photo.jpg", 800, 600);
  EXPECT_EQ(editor.state().WatermarkId, 0);
  EXPECT_EQ(host.objects.size(), 1u);
}

TEST_F(EditorTest, WatermarkLoadAtZoomGoesToTheScaledTarget) {
  LoadBackground("photo.jpg", 800, 600);
  editor.state().TargetX = 300;
  editor.state().TargetY = 101;
  Scale(500);
  LoadWatermark("mark.png", 64, 32);
  EXPECT_EQ(Watermark()->x, 150);
  EXPECT_EQ(Watermark()->y, 50);
  EXPECT_EQ(Watermark()->zoomX, 500);
}

}  // namespace
}  // namespace vantrel::editor::testing
