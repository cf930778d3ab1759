// Transparency, scale and scrolling.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/editor/editor_fixture.h"
#include "tests/support/case_names.h"

namespace vantrel::editor::testing {
namespace {

using ::testing::ElementsAre;

// Loading may log alpha calls of its own, so the last entry is the one checked. It must carry the
// id the state holds now, since each placement creates a new object.
TEST_F(EditorTest, TransparencySetsWatermarkAlpha) {
  LoadWatermark("mark.png", 10, 10);
  host.Set(ids::kTransparencySlider, prop::kSliderPosition, 30);
  editor.OnTransparencyChanged();
  EXPECT_EQ(Watermark()->alpha, 30);
  EXPECT_EQ(host.Calls("alpha").back(),
            "alpha(" + std::to_string(editor.state().WatermarkId) + ",30)");
}

TEST_F(EditorTest, TransparencyWithoutWatermarkTouchesNoObject) {
  LoadBackground("photo.jpg", 800, 600);
  host.Set(ids::kTransparencySlider, prop::kSliderPosition, 30);
  editor.OnTransparencyChanged();
  EXPECT_EQ(Background()->alpha, 0);
  // With no watermark the id is 0. The call still reaches the host with that id, and the
  // background must keep its alpha of 0.
  EXPECT_EQ(host.Calls("alpha").back(), "alpha(0,30)");
}

// The target is in natural-size pixels and p is the zoom in thousandths, so 1000 is full size. The
// placed values are what the zoomed view must show.
struct ScaleCase {
  const char* name;
  int32_t targetX;
  int32_t targetY;
  int32_t p;
  int32_t placedX;
  int32_t placedY;
};

// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// bytes.
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class ScaleTest : public EditorTest, public ::testing::WithParamInterface<ScaleCase> {};

// The placement is the target times p / 1000, truncated toward zero; the
// origin keeps the unscaled target.
TEST_P(ScaleTest, WatermarkGoesToScaledTarget) {
  const ScaleCase& c = GetParam();
  LoadBackground("photo.jpg", 800, 600);
  LoadWatermark("mark.png", 100, 50);
  // Written straight into the state, so a case can use targets such as -7 without a drag.
  editor.state().TargetX = c.targetX;
  editor.state().TargetY = c.targetY;
  const int32_t before = editor.state().WatermarkId;
  Scale(c.p);
  EXPECT_EQ(editor.state().OriginX, c.targetX);
  EXPECT_EQ(editor.state().OriginY, c.targetY);
  // A new id shows that the watermark was created again, not moved. The count on layer 2 at the
  // end shows that the old one is gone.
  EXPECT_NE(editor.state().WatermarkId, before);
  ASSERT_NE(Watermark(), nullptr);
  EXPECT_EQ(Watermark()->x, c.placedX);
  EXPECT_EQ(Watermark()->y, c.placedY);
  EXPECT_EQ(Watermark()->zoomX, c.p);
  EXPECT_EQ(Background()->zoomX, c.p);
  EXPECT_EQ(host.Int(ids::kTemplate, prop::kTemplateZoom), c.p);
  EXPECT_EQ(host.CountOnLayer(2), 1);
}

// 100 * 333 / 1000 is 33.3 and gives 33. -7 * 500 / 1000 is -3.5 and gives -3, where rounding down
// would give -4. At zoom 1, 999 gives 0 and 1999 gives 1.
INSTANTIATE_TEST_SUITE_P(Cases, ScaleTest,
                         ::testing::Values(ScaleCase{"Half", 300, 120, 500, 150, 60},
                                           ScaleCase{"TruncatesDown", 100, 0, 333, 33, 0},
                                           ScaleCase{"NegativeTruncatesTowardZero", -7, -1, 500, -3,
                                                     0},
                                           ScaleCase{"Unchanged1000", 41, 17, 1000, 41, 17},
                                           ScaleCase{"SmallestZoom", 999, 1999, 1, 0, 1}),
                         vantrel::testing::ParamCaseName());

// The second scale gives 300 * 250 / 1000 = 75. Starting from the placed 150 would give 37, and
// the error would grow with every change of zoom.
TEST_F(EditorTest, SuccessiveScalesStartFromTheTarget) {
  LoadBackground("photo.jpg", 800, 600);
  editor.state().TargetX = 300;
  Scale(500);
  EXPECT_EQ(Watermark()->x, 150);
  Scale(250);
  EXPECT_EQ(Watermark()->x, 75);
}

// At natural size the outer 804 x 604 needs both bars. At half size the border is not zoomed: 400
// + 4 and 300 + 4 fit the view, so both go off.
TEST_F(EditorTest, ScaleResizesCanvasToZoomedBackground) {
  LoadBackground("photo.jpg", 800, 600);
  Scale(500);
  EXPECT_EQ(Background()->Width(), 400);
  EXPECT_EQ(CanvasWidth(), 404);
  EXPECT_EQ(CanvasHeight(), 304);
  EXPECT_TRUE(host.Flag(ids::kHScrollBar, prop::kDisable));
  EXPECT_TRUE(host.Flag(ids::kVScrollBar, prop::kDisable));
}

// An unchanged zoom is no shortcut. Ids rise with each creation, so a greater one means a newer
// object.
TEST_F(EditorTest, SameScaleAgainStillRecreatesWatermark) {
  LoadBackground("photo.jpg", 800, 600);
  Scale(600);
  const int32_t first = editor.state().WatermarkId;
  Scale(600);
  EXPECT_GT(editor.state().WatermarkId, first);
}

// Scaling places a watermark even when no picture was loaded: the emblem, at the untouched target
// 0,0. The canvas stays at zero size because only a background gives it one.
TEST_F(EditorTest, ScaleBeforeAnyBackgroundStampsTheEmblem) {
  Scale(800);
  ASSERT_NE(Watermark(), nullptr);
  EXPECT_EQ(Watermark()->x, 0);
  EXPECT_EQ(Watermark()->y, 0);
  EXPECT_EQ(Watermark()->alpha, 50);
  EXPECT_EQ(Watermark()->picture, FakeEditorHost::Emblem());
  EXPECT_EQ(CanvasWidth(), 0);
  EXPECT_EQ(CanvasHeight(), 0);
}

struct ScrollCase {
  const char* name;
  bool horizontal;
  int32_t position;
  int32_t expect;
};

void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class ScrollTest : public EditorTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollTest, CanvasMovesByTheNegatedPosition) {
  const ScrollCase& c = GetParam();
  const uint32_t bar = c.horizontal ? ids::kHScrollBar : ids::kVScrollBar;
  host.Set(bar, prop::kScrollPosition, c.position);
  if (c.horizontal)
    editor.OnHorizontalScroll();
  else
    editor.OnVerticalScroll();
  EXPECT_EQ(host.Int(ids::kCanvas, c.horizontal ? prop::kLeft : prop::kTop), c.expect);
  // Each handler moves its own axis and leaves the other at 0.
  EXPECT_EQ(host.Int(ids::kCanvas, c.horizontal ? prop::kTop : prop::kLeft), 0);
}

// Position 1 still shifts the canvas by one pixel. The largest position, 32767, is held at -32627
// instead of being negated in full.
INSTANTIATE_TEST_SUITE_P(Cases, ScrollTest,
                         ::testing::Values(ScrollCase{"HorizontalMinimum", true, 1, -1},
                                           ScrollCase{"Horizontal200", true, 200, -200},
                                           ScrollCase{"VerticalMinimum", false, 1, -1},
                                           ScrollCase{"VerticalLargest", false, 32767, -32627}),
                         vantrel::testing::ParamCaseName());

TEST_F(EditorTest, ScrolledCanvasReturnsToItsEdgeWhenAFittingBackgroundLoads) {
  LoadBackground("big.jpg", 1200, 400);
  host.Set(ids::kHScrollBar, prop::kScrollPosition, 200);
  editor.OnHorizontalScroll();
  // Makes sure the view really was scrolled, or the final check for 0 would pass without proving
  // anything.
  ASSERT_EQ(host.Int(ids::kCanvas, prop::kLeft), -200);
  LoadBackground("small.jpg", 300, 300);
  EXPECT_TRUE(host.Flag(ids::kHScrollBar, prop::kDisable));
  EXPECT_EQ(host.Int(ids::kCanvas, prop::kLeft), 0);
}

}  // namespace
}  // namespace vantrel::editor::testing
