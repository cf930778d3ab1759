// Dragging the watermark.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/editor/editor_fixture.h"
#include "tests/support/case_names.h"

namespace vantrel::editor::testing {
namespace {

using ::testing::ElementsAre;

TEST_F(EditorTest, FirstMoveSetsAnchorLaterMovesPlaceAtOriginPlusOffset) {
  LoadBackground("photo.jpg", 800, 600);
  LoadWatermark("mark.png", 20, 20);
  editor.state().TargetX = 40;
  editor.state().TargetY = 30;
  Scale(1000);  // the watermark now stands at (40, 30)
  const int32_t id = editor.state().WatermarkId;

  editor.OnObjectLeftPressed(id);
  EXPECT_EQ(editor.state().Dragging, 1);
  EXPECT_EQ(editor.state().AnchorX, -100);
  editor.OnCanvasMouseMoved(52, 51, id);
  EXPECT_EQ(editor.state().AnchorX, 52);
  EXPECT_EQ(editor.state().AnchorY, 51);
  EXPECT_EQ(editor.state().WatermarkId, id);  // not moved by the first move

  editor.OnCanvasMouseMoved(60, 55, -1);
  EXPECT_EQ(Watermark()->x, 48);
  EXPECT_EQ(Watermark()->y, 34);
  EXPECT_EQ(editor.state().TargetX, 48);
  EXPECT_EQ(editor.state().TargetY, 34);
  EXPECT_EQ(editor.state().OriginX, 40);
  EXPECT_EQ(editor.state().OriginY, 30);
  EXPECT_EQ(host.CountOnLayer(2), 1);
}

TEST_F(EditorTest, DragStepPumpsTwiceAndZoomsTheNewWatermark) {
  LoadBackground("photo.jpg", 800, 600);
  LoadWatermark("mark.png", 20, 20);
  Scale(700);
  editor.OnObjectLeftPressed(editor.state().WatermarkId);
  editor.OnCanvasMouseMoved(10, 10, -1);
  host.log.clear();
  editor.OnCanvasMouseMoved(17, 10, -1);
  const std::string id = std::to_string(editor.state().WatermarkId);
  EXPECT_THAT(host.Changes(), ElementsAre(::testing::StartsWith("destroy("), "create(7,0)->" + id,
                                          "alpha(" + id + ",50)", "layer(" + id + ",2)", "pump",
                                          "zoom(" + id + ",700,700)", "pump"));
}

TEST_F(EditorTest, PressOnAnotherObjectChangesNothing) {
  LoadBackground("photo.jpg", 800, 600);
  LoadWatermark("mark.png", 20, 20);
  const EditorState before = editor.state();
  editor.OnObjectLeftPressed(editor.state().BackgroundId);
  editor.OnObjectLeftPressed(0);
  EXPECT_EQ(editor.state().Dragging, 0);
  EXPECT_EQ(editor.state().AnchorX, before.AnchorX);
  EXPECT_EQ(editor.state().OriginX, before.OriginX);
}

TEST_F(EditorTest, PressOnEmptyCanvasBeforeAnyWatermarkCreatesOneFromTheEmblem) {
  editor.OnObjectLeftPressed(0);
  EXPECT_EQ(editor.state().Dragging, 1);
  editor.OnCanvasMouseMoved(100, 100, -1);
  EXPECT_TRUE(host.objects.empty());
  editor.OnCanvasMouseMoved(130, 90, -1);
  ASSERT_NE(Watermark(), nullptr);
  EXPECT_EQ(Watermark()->x, 30);
  EXPECT_EQ(Watermark()->y, -10);
  EXPECT_EQ(Watermark()->picture, FakeEditorHost::Emblem());
}

TEST_F(EditorTest, NewPressDuringDragResetsAnchor) {
  LoadWatermark("mark.png", 20, 20);
  Drag(5, 5);
  editor.OnObjectLeftPressed(editor.state().WatermarkId);
  const int32_t id = editor.state().WatermarkId;
  editor.OnCanvasMouseMoved(300, 300, -1);
  EXPECT_EQ(editor.state().WatermarkId, id);
  EXPECT_EQ(editor.state().AnchorX, 300);
  EXPECT_EQ(editor.state().OriginX, 5);
}

enum class End { kRelease, kLeave };
struct EndCase {
  const char* name;
  End event;
  bool currentId;   // the event names the current watermark (else the one before)
  int32_t pressed;  // the object the canvas saw pressed: 0 none (button up),
                    // 1 the current watermark, -1 one that is gone
  int32_t dragging;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class DragEndTest : public EditorTest, public ::testing::WithParamInterface<EndCase> {};

// Only an event naming the current watermark ends a drag; every placement
// gives the watermark a new id. Leaving the watermark ends it only with the
// button up: while the button holds the watermark (or the one it replaced)
// a fast move that overtakes it keeps dragging.
TEST_P(DragEndTest, ReleaseOrLeaveEndsOnlyForTheCurrentWatermark) {
  const EndCase& c = GetParam();
  LoadWatermark("mark.png", 20, 20);
  const int32_t old = editor.state().WatermarkId;
  Drag(5, 5);
  const int32_t id = c.currentId ? editor.state().WatermarkId : old;
  const int32_t pressed = c.pressed == 1 ? editor.state().WatermarkId : c.pressed;
  if (c.event == End::kRelease)
    editor.OnObjectLeftReleased(id, pressed);
  else
    editor.OnLeaveObject(id, pressed);
  EXPECT_EQ(editor.state().Dragging, c.dragging);

  const int32_t placed = editor.state().WatermarkId;
  editor.OnCanvasMouseMoved(50, 50, -1);
  EXPECT_EQ(editor.state().WatermarkId != placed, c.dragging == 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DragEndTest,
    ::testing::Values(EndCase{"ReleaseOnWatermark", End::kRelease, true, -1, 0},
                      EndCase{"ReleaseStaleId", End::kRelease, false, -1, 1},
                      EndCase{"LeaveWatermarkButtonUp", End::kLeave, true, 0, 0},
                      EndCase{"LeaveStaleId", End::kLeave, false, 0, 1},
                      EndCase{"LeaveWhileHeldOnWatermark", End::kLeave, true, 1, 1},
                      EndCase{"LeaveWhileHeldOnOneReplaced", End::kLeave, true, -1, 1}),
    vantrel::testing::ParamCaseName());

struct PressedCase {
  const char* name;
  int32_t pressed;  // 0: the canvas saw no left button held
  bool moves;
};

void PrintTo(const PressedCase& c, std::ostream* os) { *os << c.name; }

class PressedArgumentTest : public EditorTest, public ::testing::WithParamInterface<PressedCase> {};

// A move with no button held ends the drag, so a release outside the
// canvas does not leave the watermark stuck to the pointer.
TEST_P(PressedArgumentTest, MoveWithoutButtonEndsTheDrag) {
  const PressedCase& c = GetParam();
  LoadWatermark("mark.png", 20, 20);
  Drag(5, 5);
  const int32_t id = editor.state().WatermarkId;
  editor.OnCanvasMouseMoved(80, 80, c.pressed == 1 ? id : c.pressed);
  EXPECT_EQ(editor.state().WatermarkId != id, c.moves);
  EXPECT_EQ(editor.state().Dragging, c.moves ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PressedArgumentTest,
                         ::testing::Values(PressedCase{"ButtonUp", 0, false},
                                           PressedCase{"HeldOverNothing", -1, true},
                                           PressedCase{"HeldOnWatermark", 1, true}),
                         vantrel::testing::ParamCaseName());

TEST_F(EditorTest, MoveWithoutButtonWhileIdleStaysIdle) {
  LoadWatermark("mark.png", 20, 20);
  host.log.clear();
  editor.OnCanvasMouseMoved(80, 80, 0);
  EXPECT_EQ(editor.state().Dragging, 0);
  EXPECT_TRUE(host.Changes().empty());
}

struct DragZoomCase {
  const char* name;
  int32_t p;
  int32_t dx;
  int32_t targetX;  // origin 0
  int32_t placedX;
};

void PrintTo(const DragZoomCase& c, std::ostream* os) { *os << c.name; }

class DragAtZoomTest : public EditorTest, public ::testing::WithParamInterface<DragZoomCase> {};

// The target is in natural-size pixels at every zoom: the pointer's
// offset is scaled back by 1000 / p, toward zero, and the placement shows
// the target at zoom p.
TEST_P(DragAtZoomTest, TargetIsKeptAtNaturalSize) {
  const DragZoomCase& c = GetParam();
  LoadBackground("photo.jpg", 4000, 3000);
  LoadWatermark("mark.png", 20, 20);
  Scale(c.p);
  Drag(c.dx, 0, 1000, 1000);
  EXPECT_EQ(editor.state().TargetX, c.targetX);
  EXPECT_EQ(Watermark()->x, c.placedX);
  EXPECT_EQ(Watermark()->zoomX, c.p);
}

INSTANTIATE_TEST_SUITE_P(Cases, DragAtZoomTest,
                         ::testing::Values(DragZoomCase{"NaturalSize", 1000, 37, 37, 37},
                                           DragZoomCase{"Half", 500, 100, 200, 100},
                                           DragZoomCase{"HalfNegative", 500, -7, -14, -7},
                                           DragZoomCase{"ThirdTruncates", 333, 10, 30, 9},
                                           DragZoomCase{"ThirdNegativeTowardZero", 333, -10, -30,
                                                        -9},
                                           DragZoomCase{"Zoom140", 140, 3, 21, 2},
                                           // Offsets whose natural size has a fraction of
                                           // .5 or more: truncated, never rounded.
                                           DragZoomCase{"OffsetSixTenthsOver", 600, 1, 1, 0},
                                           DragZoomCase{"OffsetSixTenthsUnder", 600, -1, -1, 0},
                                           DragZoomCase{"OffsetExactHalf", 400, 3, 7, 2},
                                           DragZoomCase{"OffsetTwoThirdsOver", 300, 2, 6, 1}),
                         vantrel::testing::ParamCaseName());

TEST_F(EditorTest, PressTakesTheTargetAsOriginAtAnyZoom) {
  LoadBackground("photo.jpg", 4000, 3000);
  LoadWatermark("mark.png", 20, 20);
  Scale(500);
  Drag(100, 40);  // target (200, 80), shown at (100, 40)
  editor.OnObjectLeftReleased(editor.state().WatermarkId, editor.state().WatermarkId);
  Drag(10, 0);
  EXPECT_EQ(editor.state().OriginX, 200);
  EXPECT_EQ(editor.state().TargetX, 220);
  EXPECT_EQ(Watermark()->x, 110);
}

// A move that arrives while the step pumps runs to its end first; the outer
// step then zooms the watermark the nested one created, at the zoom the
// slider shows after the pumping.
TEST_F(EditorTest, NestedMoveInsidePumpingIsZoomedByTheOuterStep) {
  LoadBackground("photo.jpg", 4000, 3000);
  LoadWatermark("mark.png", 20, 20);
  Scale(800);
  editor.OnObjectLeftPressed(editor.state().WatermarkId);
  editor.OnCanvasMouseMoved(100, 100, -1);

  int nested = 0;
  int32_t nestedId = 0;
  host.onPump = [&] {
    if (nested++ > 0) return;
    editor.OnCanvasMouseMoved(140, 100, -1);
    nestedId = editor.state().WatermarkId;
    host.Set(ids::kScaleSlider, prop::kSliderPosition, 900);
  };
  editor.OnCanvasMouseMoved(120, 100, -1);
  host.onPump = nullptr;

  EXPECT_EQ(editor.state().WatermarkId, nestedId);
  EXPECT_EQ(host.CountOnLayer(2), 1);
  EXPECT_EQ(editor.state().TargetX, 50);  // 40 shown pixels at zoom 800
  ASSERT_NE(Watermark(), nullptr);
  EXPECT_EQ(Watermark()->zoomX, 900);
  EXPECT_EQ(host.Calls("zoom(" + std::to_string(nestedId)).back(),
            "zoom(" + std::to_string(nestedId) + ",900,900)");
}

}  // namespace
}  // namespace vantrel::editor::testing
