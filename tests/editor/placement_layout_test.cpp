// Watermark placement and the canvas layout with its scroll bars.
#include <gtest/gtest.h>

#include "tests/support/case_names.h"
#include "tests/editor/editor_fixture.h"

namespace vantrel::editor::testing {
namespace {

using ::testing::ElementsAre;

TEST_F(EditorTest, FirstPlacementDestroysNothingAndTakesSliderTransparency) {
  host.Set(ids::kTransparencySlider, prop::kSliderPosition, 70);
  editor.PlaceWatermark(12, -5);
  EXPECT_THAT(host.Changes(), ElementsAre("destroy(0)", "create(12,-5)->1", "alpha(1,70)", "layer(1,2)"));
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
  int32_t border;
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
// a bar is enabled only when that outer size exceeds the 568 viewport, and
// a disabled bar keeps its maximum (100 at start).
TEST_P(LayoutTest, CanvasAndBarsFollowTheBackground) {
  const LayoutCase& c = GetParam();
  host.Set(ids::kCanvas, prop::kCanvasBorder, c.border);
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
        LayoutCase{"OuterHeight568Disables", 1, 300, 564, 304, 568, false, 100, false, 100},
        LayoutCase{"OuterHeight569EnablesWithMaximum1", 1, 300, 565, 304, 569, false, 100, true, 1},
        LayoutCase{"NoBorder568Disables", 0, 568, 568, 568, 568, false, 100, false, 100},
        LayoutCase{"NoBorder569EnablesWithMaximum1", 0, 569, 569, 569, 569, true, 1, true, 1},
        LayoutCase{"Wide1200x400", 1, 1200, 400, 1204, 404, true, 636, false, 100},
        LayoutCase{"Photo800x600", 1, 800, 600, 804, 604, true, 236, true, 36},
        LayoutCase{"WiderThan32627IsHeld", 1, 40000, 100, 32627, 104, true, 32059, false, 100},
        LayoutCase{"RaisedFrame3", 2, 800, 600, 806, 606, true, 238, true, 38},
        LayoutCase{"ThinSunken1", 3, 800, 600, 802, 602, true, 234, true, 34},
        LayoutCase{"Framed5", 4, 800, 600, 810, 610, true, 242, true, 42},
        LayoutCase{"SingleLine1", 5, 800, 600, 802, 602, true, 234, true, 34},
        LayoutCase{"UndecodableGivesNothing", 1, 0, 0, 0, 0, false, 100, false, 100}),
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
  struct Case { const char* name; int32_t position; int32_t expectPosition; };
  for (const Case& c : {Case{"PastTheEnd", 600, 232}, Case{"WithinRange", 150, 150}}) {
    SCOPED_TRACE(c.name);
    host.Set(ids::kCanvas, prop::kLeft, -c.position);
    host.Set(ids::kHScrollBar, prop::kScrollPosition, c.position);
    host.AddPictureFile("bg", 796, 300);  // outer 800: maximum 232
    editor.LoadBackgroundFile("bg");
    EXPECT_FALSE(host.Flag(ids::kHScrollBar, prop::kDisable));
    EXPECT_EQ(host.Int(ids::kHScrollBar, prop::kScrollMaximum), 232);
    EXPECT_EQ(host.Int(ids::kHScrollBar, prop::kScrollPosition), c.expectPosition);
    EXPECT_EQ(host.Int(ids::kCanvas, prop::kLeft), -c.expectPosition);
  }
}

}  // namespace
}  // namespace vantrel::editor::testing
