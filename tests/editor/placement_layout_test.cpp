// Watermark placement and the canvas layout with its scroll bars.
#include <gtest/gtest.h>

#include "tests/editor/editor_fixture.h"
#include "tests/support/case_names.h"

namespace vantrel::editor::testing {
namespace {

using ::testing::ElementsAre;

TEST_F(EditorTest, FirstPlacementDestroysNothingAndTakesSliderTransparency) {
  host.Set(ids::kTransparencySlider, prop::kSliderPosition, 70);
  editor.PlaceWatermark(12, -5);
  EXPECT_THAT(host.Changes(),
              ElementsAre("destroy(0)", "create(12,-5)->1", "alpha(1,70)", "layer(1,2)"));
  ASSERT_NE(Watermark(), nullptr);
  EXPECT_EQ(Watermark()->alpha, 70);
  EXPECT_EQ(Watermark()->layer, 2);
}

TEST_F(EditorTest, TwoPlacementsLeaveOneWatermarkTheLastCreated) {
  editor.PlaceWatermark(1, 2);
  editor.PlaceWatermark(3, 4);
  ASSERT_EQ(host.objects.size(), 1u);
  EXPECT_EQ(host.objects[0].id, 2);
  EXPECT_EQ(editor.state().WatermarkId, 2);
  EXPECT_EQ(host.objects[0].x, 3);
  EXPECT_EQ(host.objects[0].y, 4);
}

struct LayoutCase {
  const char* name;
  int32_t border;          // the canvas's
  int32_t viewportBorder;  // the picture box's: 1 leaves 564 x 564 of its 568 x 568
  int32_t bgWidth;
  int32_t bgHeight;
  int32_t canvasWidth;
  int32_t canvasHeight;
  bool hEnabled;
  int32_t hMaximum;
  bool vEnabled;
  int32_t vMaximum;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LayoutTest : public EditorTest, public ::testing::WithParamInterface<LayoutCase> {};

// The canvas's outer size is the background plus its border on both sides;
// a bar is enabled only when that outer size exceeds what shows of the
// viewport, its client area inside its own border (564 of its 568 as
// stored), and a disabled bar keeps its maximum (100 at start). Scrolled to
// the end, the canvas's last column then shows: against the outer 568 the
// last 4 stayed hidden, and a 564 x 564 picture had no bar at all.
TEST_P(LayoutTest, CanvasAndBarsFollowTheBackground) {
  const LayoutCase& c = GetParam();
  host.Set(ids::kCanvas, prop::kCanvasBorder, c.border);
  host.Set(ids::kPictureBox, prop::kPictureBoxBorder, c.viewportBorder);
  host.AddPictureFile("bg", c.bgWidth, c.bgHeight);
  editor.LoadBackgroundFile("bg");

  EXPECT_EQ(CanvasWidth(), c.canvasWidth);
  EXPECT_EQ(CanvasHeight(), c.canvasHeight);
  EXPECT_EQ(!host.Flag(ids::kHScrollBar, prop::kDisable), c.hEnabled);
  EXPECT_EQ(host.Int(ids::kHScrollBar, prop::kScrollMaximum), c.hMaximum);
  EXPECT_EQ(!host.Flag(ids::kVScrollBar, prop::kDisable), c.vEnabled);
  EXPECT_EQ(host.Int(ids::kVScrollBar, prop::kScrollMaximum), c.vMaximum);
  ASSERT_NE(Background(), nullptr);
  EXPECT_EQ(Background()->layer, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutTest,
    ::testing::Values(
        LayoutCase{"OuterHeight564FitsTheClient", 1, 1, 300, 560, 304, 564, false, 100, false, 100},
        LayoutCase{"OuterHeight565EnablesWithMaximum1", 1, 1, 300, 561, 304, 565, false, 100, true,
                   1},
        LayoutCase{"Picture564NeedsBars", 1, 1, 564, 564, 568, 568, true, 4, true, 4},
        LayoutCase{"NoBorder564FitsTheClient", 0, 1, 564, 564, 564, 564, false, 100, false, 100},
        LayoutCase{"NoBorder565EnablesWithMaximum1", 0, 1, 565, 565, 565, 565, true, 1, true, 1},
        LayoutCase{"ViewportWithoutBorder568Fits", 1, 0, 564, 564, 568, 568, false, 100, false,
                   100},
        LayoutCase{"ViewportFramed558Client", 1, 4, 554, 555, 558, 559, false, 100, true, 1},
        LayoutCase{"Wide1200x400", 1, 1, 1200, 400, 1204, 404, true, 640, false, 100},
        LayoutCase{"Photo800x600", 1, 1, 800, 600, 804, 604, true, 240, true, 40},
        LayoutCase{"WiderThan32627IsHeld", 1, 1, 40000, 100, 32627, 104, true, 32063, false, 100},
        LayoutCase{"RaisedFrame3", 2, 1, 800, 600, 806, 606, true, 242, true, 42},
        LayoutCase{"ThinSunken1", 3, 1, 800, 600, 802, 602, true, 238, true, 38},
        LayoutCase{"Framed5", 4, 1, 800, 600, 810, 610, true, 246, true, 46},
        LayoutCase{"SingleLine1", 5, 1, 800, 600, 802, 602, true, 238, true, 38}),
    vantrel::testing::ParamCaseName());

TEST_F(EditorTest, LayoutWithoutBackgroundHidesCanvasAndDisablesBars) {
  host.Set(ids::kHScrollBar, prop::kDisable, false);
  host.Set(ids::kVScrollBar, prop::kDisable, false);
  editor.UpdateCanvasLayout();
  EXPECT_EQ(CanvasWidth(), 0);
  EXPECT_EQ(CanvasHeight(), 0);
  EXPECT_TRUE(host.Flag(ids::kHScrollBar, prop::kDisable));
  EXPECT_TRUE(host.Flag(ids::kVScrollBar, prop::kDisable));
  EXPECT_THAT(host.Calls("layer"), ElementsAre("layer(0,1)"));
}

// A picture that fits the view is shown from its edge: a view scrolled by
// an earlier, larger picture would otherwise hide part of it out of reach.
TEST_F(EditorTest, LayoutShowsAFittingPictureFromItsEdge) {
  host.Set(ids::kCanvas, prop::kLeft, -200);
  host.Set(ids::kHScrollBar, prop::kScrollPosition, 200);
  host.AddPictureFile("bg", 300, 300);
  editor.LoadBackgroundFile("bg");
  EXPECT_EQ(host.Int(ids::kCanvas, prop::kLeft), 0);
  EXPECT_EQ(host.Int(ids::kHScrollBar, prop::kScrollPosition), 1);
  EXPECT_TRUE(host.Flag(ids::kHScrollBar, prop::kDisable));
}

// A view scrolled past the end of a smaller picture is brought back to its
// end; a view within the range stays where it is.
TEST_F(EditorTest, LayoutKeepsTheViewWithinTheScrollRange) {
  struct Case {
    const char* name;
    int32_t position;
    int32_t expectPosition;
  };
  for (const Case& c : {Case{"PastTheEnd", 600, 236}, Case{"WithinRange", 150, 150}}) {
    SCOPED_TRACE(c.name);
    host.Set(ids::kCanvas, prop::kLeft, -c.position);
    host.Set(ids::kHScrollBar, prop::kScrollPosition, c.position);
    host.AddPictureFile("bg", 796, 300);  // outer 800 in the 564 client: maximum 236
    editor.LoadBackgroundFile("bg");
    EXPECT_FALSE(host.Flag(ids::kHScrollBar, prop::kDisable));
    EXPECT_EQ(host.Int(ids::kHScrollBar, prop::kScrollMaximum), 236);
    EXPECT_EQ(host.Int(ids::kHScrollBar, prop::kScrollPosition), c.expectPosition);
    EXPECT_EQ(host.Int(ids::kCanvas, prop::kLeft), -c.expectPosition);
  }
}

}  // namespace
}  // namespace vantrel::editor::testing
