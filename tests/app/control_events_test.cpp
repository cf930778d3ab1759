// When sliders and scroll bars raise position changed under real mouse and
// key input, and that program writes raise nothing.
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include "tests/app/window_fixture.h"

namespace vantrel::app {
namespace {

using testing::WindowTest;

// The widgets' own initStyleOption is protected, so the tests fill the option by hand to ask the
// style where the parts lie. The result is a snapshot: take a new one after the range or the value
// changes.
QStyleOptionSlider OptionOf(QAbstractSlider* s) {
  QStyleOptionSlider opt;
  opt.initFrom(s);
  opt.orientation = s->orientation();
  opt.minimum = s->minimum();
  opt.maximum = s->maximum();
  opt.sliderPosition = s->sliderPosition();
  opt.sliderValue = s->value();
  opt.singleStep = s->singleStep();
  opt.pageStep = s->pageStep();
  opt.upsideDown = s->orientation() == Qt::Vertical;
  opt.direction = Qt::LeftToRight;
  if (s->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
  // Ticks belong to QSlider and not to QAbstractSlider, hence the cast. They are passed on because
  // a style may place the handle differently beside them.
  if (auto* slider = qobject_cast<QSlider*>(s)) {
    opt.tickPosition = slider->tickPosition();
    opt.tickInterval = slider->tickInterval();
    opt.upsideDown = false;
  }
  return opt;
}

// In the slider's own coordinates, and right only for its present value; the handle moves with it.
QRect SliderHandle(QSlider* s) {
  const QStyleOptionSlider opt = OptionOf(s);
  return s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s);
}

// Gives the middle of the part, so a click lands well inside it. Call it after the range and
// position are written, since the thumb and the track on either side of it depend on both.
QPoint ScrollBarPart(QScrollBar* s, QStyle::SubControl part) {
  const QStyleOptionSlider opt = OptionOf(s);
  return s->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, s).center();
}

// Reduces the events to their positions, so one comparison checks their number, order and values
// together.
std::vector<int32_t> Positions(const std::vector<testing::RecordedEvent>& events) {
  std::vector<int32_t> p;
  for (const auto& e : events) p.push_back(e.position);
  return p;
}

TEST_F(WindowTest, SliderDragRaisesPerMoveAndOnRelease) {
  auto* slider = control<QSlider>(ids::kTransparencySlider);
  const QPoint start = SliderHandle(slider).center();
  QTest::mousePress(slider, Qt::LeftButton, {}, start);
  ASSERT_TRUE(slider->isSliderDown());
  EXPECT_TRUE(events_.empty()) << "pressing the thumb is no movement";
  // One pixel per move: most moves leave the thumb on its value, and each
  // of them raises all the same, with the position it left.
  std::vector<int32_t> perMove;
  int dx = 0;
  // The limit of 100 pixels ends the loop if the thumb never gets to 60; the assertion after it
  // then fails instead of the test hanging.
  while (slider->sliderPosition() < 60 && dx < 100) {
    QTest::mouseMove(slider, start + QPoint(++dx, 0));
    perMove.push_back(slider->sliderPosition());
  }
  ASSERT_EQ(slider->sliderPosition(), 60);
  // The slider starts at 50. If every move changed the value, 10 moves at most would reach 60, so
  // more than 10 prove that some left it unchanged.
  ASSERT_GT(perMove.size(), 10u) << "the test needs moves that leave the value as it was";
  // A move back onto the same pixel moves nothing and still raises.
  QTest::mouseMove(slider, start + QPoint(dx, 0));
  perMove.push_back(60);
  QTest::mouseRelease(slider, Qt::LeftButton, {}, start + QPoint(dx, 0));

  std::vector<int32_t> expected = perMove;
  expected.push_back(60);  // the release, where the last move left the thumb
  EXPECT_EQ(Positions(events_), expected);
  for (const auto& e : events_) EXPECT_EQ(e.handler, Handler::OnTransparencyChanged);
  EXPECT_EQ(ReadInt(ids::kTransparencySlider, 19), 60);
}

// The press near the right end pages once, from 50 to 55. The thumb was never grabbed, so the two
// moves and the release must add nothing to that single event.
TEST_F(WindowTest, PointerMovesWithoutADraggedThumbRaiseNothing) {
  auto* slider = control<QSlider>(ids::kTransparencySlider);
  const QRect handle = SliderHandle(slider);
  // Pressed on the channel: a page step, then moves with the button held.
  const QPoint channel(slider->width() - 3, handle.center().y());
  QTest::mousePress(slider, Qt::LeftButton, {}, channel);
  QTest::mouseMove(slider, channel - QPoint(1, 0));
  QTest::mouseMove(slider, channel - QPoint(2, 0));
  QTest::mouseRelease(slider, Qt::LeftButton, {}, channel - QPoint(2, 0));
  EXPECT_EQ(Positions(events_), std::vector<int32_t>{55});
}

TEST_F(WindowTest, SliderKeysRaiseEvenWhenThePositionStays) {
  struct Case {
    const char* what;
    uint32_t slider;
    Qt::Key key;
    int32_t position;  // read in the handler
  };
  // The cases run in order and each starts where the one before left its slider. Scale: 1000,
  // 1000, 999, 1, 1, then 1 + 5 = 6. Transparency: 50 + 1 = 51, then back to 50. Moving a case
  // changes the expected numbers of those after it.
  const Case cases[] = {
      {"End at the end", ids::kScaleSlider, Qt::Key_End, 1000},
      {"right arrow at the end", ids::kScaleSlider, Qt::Key_Right, 1000},
      {"left arrow", ids::kScaleSlider, Qt::Key_Left, 999},
      {"Home", ids::kScaleSlider, Qt::Key_Home, 1},
      {"Page Up at the start", ids::kScaleSlider, Qt::Key_PageUp, 1},
      {"Page Down", ids::kScaleSlider, Qt::Key_PageDown, 6},
      {"right arrow on the transparency", ids::kTransparencySlider, Qt::Key_Right, 51},
      {"up arrow goes down", ids::kTransparencySlider, Qt::Key_Up, 50},
  };
  for (const Case& c : cases) {
    events_.clear();
    QTest::keyClick(control<QSlider>(c.slider), c.key);
    // Fatal, because the next line reads the first event and there may be none.
    ASSERT_EQ(events_.size(), 1u) << c.what;
    EXPECT_EQ(events_[0].position, c.position) << c.what;
  }
}

// The page step is 5 and the slider starts at 50, so one click beyond the thumb gives 55 and one
// event, with none added by the release.
TEST_F(WindowTest, SliderChannelClickMovesByPageStep) {
  auto* slider = control<QSlider>(ids::kTransparencySlider);
  const QRect handle = SliderHandle(slider);
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 3, handle.center().y()));
  EXPECT_EQ(Positions(events_), std::vector<int32_t>{55});
}

TEST_F(WindowTest, ScrollBarActionsStartFromTheStoredPosition) {
  struct Case {
    const char* what;
    uint32_t bar;
    int32_t maximum;          // written first
    int32_t position;         // then this
    // Lowers the maximum below the stored position, which must stay as written while the bar's own
    // value is limited.
    int32_t laterMaximum;     // then this, 0 for none
    QStyle::SubControl part;  // clicked
    std::vector<int32_t> raised;
    int32_t after;
  };
  // With 250 stored and the maximum lowered to 200, the up arrow computes 249, which is limited to
  // 200 and raised as a change from 250. Had it started from the thumb at 200, it would have given
  // 199. At either end nothing changes, so nothing is raised. A track click adds the page step: 1
  // + 10 = 11.
  const Case cases[] = {
      {"up arrow at the lower end",
       ids::kVScrollBar,
       100,
       1,
       0,
       QStyle::SC_ScrollBarSubLine,
       {},
       1},
      {"left arrow at the lower end",
       ids::kHScrollBar,
       100,
       1,
       0,
       QStyle::SC_ScrollBarSubLine,
       {},
       1},
      {"down arrow", ids::kVScrollBar, 100, 1, 0, QStyle::SC_ScrollBarAddLine, {2}, 2},
      {"down arrow beyond a lowered maximum",
       ids::kVScrollBar,
       300,
       250,
       200,
       QStyle::SC_ScrollBarAddLine,
       {200},
       200},
      {"up arrow beyond a lowered maximum",
       ids::kHScrollBar,
       300,
       250,
       200,
       QStyle::SC_ScrollBarSubLine,
       {200},
       200},
      {"down arrow at the upper end",
       ids::kVScrollBar,
       100,
       100,
       0,
       QStyle::SC_ScrollBarAddLine,
       {},
       100},
      {"track after the thumb", ids::kHScrollBar, 100, 1, 0, QStyle::SC_ScrollBarAddPage, {11}, 11},
  };
  for (const Case& c : cases) {
    // Writing false to property 6 makes the bar usable; as it starts out, it ignores clicks.
    // Property 9 is its maximum and 12 its position.
    Write(c.bar, 6, false);
    Write(c.bar, 9, c.maximum);
    Write(c.bar, 12, c.position);
    if (c.laterMaximum) {
      Write(c.bar, 9, c.laterMaximum);
      EXPECT_EQ(ReadInt(c.bar, 12), c.position) << c.what;
    }
    // The bars and the event list are shared by the cases, so events of the case before must go
    // first.
    events_.clear();
    auto* bar = control<QScrollBar>(c.bar);
    QTest::mouseClick(bar, Qt::LeftButton, {}, ScrollBarPart(bar, c.part));
    EXPECT_EQ(Positions(events_), c.raised) << c.what;
    EXPECT_EQ(ReadInt(c.bar, 12), c.after) << c.what;
    EXPECT_EQ(bar->value(), std::min(c.after, bar->maximum())) << c.what;
  }
}

// Unlike the slider, the scroll bar raises nothing on release when the last move already stored
// that position: one move and one release give one event.
TEST_F(WindowTest, ScrollBarThumbDragRaisesOnlyOnChange) {
  Write(ids::kHScrollBar, 6, false);
  auto* bar = control<QScrollBar>(ids::kHScrollBar);
  const QPoint start = ScrollBarPart(bar, QStyle::SC_ScrollBarSlider);
  QTest::mousePress(bar, Qt::LeftButton, {}, start);
  QTest::mouseMove(bar, start + QPoint(40, 0));
  // Read before the release, so the final comparison also shows that the release left the position
  // alone.
  const int32_t dragged = ReadInt(ids::kHScrollBar, 12);
  EXPECT_GT(dragged, 1);
  QTest::mouseRelease(bar, Qt::LeftButton, {}, start + QPoint(40, 0));
  EXPECT_EQ(Positions(events_), std::vector<int32_t>{dragged});
}

// Without TrackThumb the moves of a dragged thumb are no scroll actions;
// its release is, with the thumb's position.
TEST_F(WindowTest, ScrollBarWithoutTrackThumbRaisesOnlyOnRelease) {
  Write(ids::kHScrollBar, 6, false);
  Write(ids::kHScrollBar, 13, false);
  auto* bar = control<QScrollBar>(ids::kHScrollBar);
  const QPoint start = ScrollBarPart(bar, QStyle::SC_ScrollBarSlider);
  QTest::mousePress(bar, Qt::LeftButton, {}, start);
  QTest::mouseMove(bar, start + QPoint(20, 0));
  QTest::mouseMove(bar, start + QPoint(40, 0));
  EXPECT_TRUE(events_.empty());
  // The stored position must lag behind the dragged thumb until the button is let go.
  EXPECT_EQ(ReadInt(ids::kHScrollBar, 12), 1);
  QTest::mouseRelease(bar, Qt::LeftButton, {}, start + QPoint(40, 0));
  const int32_t released = ReadInt(ids::kHScrollBar, 12);
  EXPECT_GT(released, 1);
  EXPECT_EQ(bar->value(), released);
  EXPECT_EQ(Positions(events_), std::vector<int32_t>{released});
}

// The bar's own context menu: "scroll here" puts the thumb at the pointer,
// which is the thumb's position as a scroll action; the ends are the range's.
TEST_F(WindowTest, ScrollBarContextMenuScrollsLikeTheOtherActions) {
  struct Case {
    const char* what;
    int downs;         // Down presses from the menu's first entry
    int32_t expected;  // 0: where the pointer was, past the middle
  };
  // The keys skip the menu's separator, so two Down presses from "scroll here" pass the left end
  // and reach the right end, which is the maximum of 300.
  const Case cases[] = {{"scroll here", 0, 0}, {"to the right end", 2, 300}};
  for (const Case& c : cases) {
    Write(ids::kHScrollBar, 6, false);
    Write(ids::kHScrollBar, 9, 300);
    Write(ids::kHScrollBar, 12, 1);
    events_.clear();
    auto* bar = control<QScrollBar>(ids::kHScrollBar);
    // Three quarters along the bar. The exact position there depends on the style's arrow and
    // thumb sizes, so the test asks only for more than 150, half of the 300 range.
    const QPoint at(bar->width() * 3 / 4, bar->height() / 2);
    // The menu runs its own event loop inside sendEvent, so the answer must come from a timer
    // started beforehand. It tries every 10 ms until the menu is up, then stops so that the keys
    // are sent only once.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      answer.stop();
      // Makes the first entry the active one, so the Down presses are counted from a known place.
      menu->setActiveAction(menu->actions().value(0));
      for (int i = 0; i < c.downs; ++i) QTest::keyClick(menu, Qt::Key_Down);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    answer.start();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
    // Returns only when the menu has closed, which keeps the locals captured by reference alive
    // for the timer and makes the stored position final below.
    QApplication::sendEvent(bar, &menuEvent);
    const int32_t stored = ReadInt(ids::kHScrollBar, 12);
    if (c.expected)
      EXPECT_EQ(stored, c.expected) << c.what;
    else
      EXPECT_GT(stored, 150) << c.what;
    EXPECT_EQ(bar->value(), stored) << c.what;
    EXPECT_EQ(Positions(events_), std::vector<int32_t>{stored}) << c.what;
  }
}

// Property 6 is left as it starts, so the click on the arrow must change neither the position nor
// the event list.
TEST_F(WindowTest, DisabledScrollBarRaisesNothing) {
  auto* bar = control<QScrollBar>(ids::kVScrollBar);
  QTest::mouseClick(bar, Qt::LeftButton, {}, ScrollBarPart(bar, QStyle::SC_ScrollBarAddLine));
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(ReadInt(ids::kVScrollBar, 12), 1);
}

TEST_F(WindowTest, ProgramWritesRaiseNothing) {
  struct Case {
    uint32_t id;
    int32_t number;
    PropertyValue value;
  };
  // Order matters for the checks at the end: the scale position is written as 1000 before its
  // maximum drops to 400, and the horizontal bar's 250 before its maximum drops to 200.
  const Case writes[] = {
      {ids::kScaleSlider, 19, 500}, {ids::kScaleSlider, 19, 1000},
      {ids::kScaleSlider, 18, 400}, {ids::kScaleSlider, 17, 10},
      {ids::kScaleSlider, 15, 50},  {ids::kTransparencySlider, 19, 70},
      {ids::kHScrollBar, 6, false}, {ids::kHScrollBar, 9, 300},
      {ids::kHScrollBar, 12, 250},  {ids::kHScrollBar, 9, 200},
      {ids::kVScrollBar, 12, 40},   {ids::kCanvas, 0, -20},
      {ids::kCanvas, 2, 800},       {ids::kWindowUnit, 6, true},
      {ids::kWindowUnit, 6, false}, {ids::kCommonDialog, 8, 1},
  };
  for (const Case& w : writes) Write(w.id, w.number, w.value);
  // Gives events that were queued or delayed by a timer the chance to arrive; without the wait an
  // empty list would prove less.
  QTest::qWait(20);
  EXPECT_TRUE(events_.empty());
  // Lowering the maximum leaves the stored position at 1000 and limits only the thumb.
  EXPECT_EQ(ReadInt(ids::kScaleSlider, 19), 1000);
  EXPECT_EQ(control<QSlider>(ids::kScaleSlider)->value(), 400);  // limited to the range
}

TEST_F(WindowTest, WrittenValuesAreClamped) {
  struct Case {
    const char* what;
    uint32_t id;
    int32_t number;
    PropertyValue written;
    PropertyValue read;
  };
  // The limits belong to the property, not to the control's present range: a slider or scroll bar
  // position stops at 32767 and 0, steps are at least 1, and a canvas size is never negative
  // although its left and top may be. A value of the wrong type leaves the old one, here 1000.
  const Case cases[] = {
      {"canvas left -40000", ids::kCanvas, 0, -40000, -32627},
      {"canvas top 40000", ids::kCanvas, 1, 40000, 32627},
      {"canvas width 40000", ids::kCanvas, 2, 40000, 32627},
      {"canvas width -5", ids::kCanvas, 2, -5, 0},
      {"canvas height -1", ids::kCanvas, 3, -1, 0},
      {"dialog type 7", ids::kCommonDialog, 8, 7, 3},
      {"dialog type -2", ids::kCommonDialog, 8, -2, 0},
      {"filter index -1", ids::kCommonDialog, 12, -1, 0},
      {"slider position 40000", ids::kTransparencySlider, 19, 40000, 32767},
      {"slider position -3", ids::kTransparencySlider, 19, -3, 0},
      {"slider page step 0", ids::kTransparencySlider, 15, 0, 1},
      {"slider tick marks 9", ids::kTransparencySlider, 10, 9, 3},
      {"slider border 8", ids::kTransparencySlider, 8, 8, 5},
      {"scroll bar maximum 99999", ids::kHScrollBar, 9, 99999, 32767},
      {"scroll bar minimum -1", ids::kHScrollBar, 8, -1, 0},
      {"scroll bar line step 0", ids::kHScrollBar, 11, 0, 1},
      {"scroll bar position 50000", ids::kVScrollBar, 12, 50000, 32767},
      {"a text into an integer is ignored", ids::kScaleSlider, 19, std::string("12"), 1000},
  };
  for (const Case& c : cases) {
    Write(c.id, c.number, c.written);
    EXPECT_EQ(Read(c.id, c.number), c.read) << c.what;
  }
  // The last position written to this slider was -3, stored as 0, and the widget has followed it.
  EXPECT_EQ(control<QSlider>(ids::kTransparencySlider)->value(), 0);
}

// Properties 0 to 3 are left, top, width and height. Writing only left and height must leave the
// top at 0 and the width at 566, and a negative left is kept, as scrolling needs it.
TEST_F(WindowTest, PlaceWritesKeepTheOtherEdgeAndSize) {
  Write(ids::kCanvas, 0, -200);
  Write(ids::kCanvas, 3, 300);
  Control* canvas = window()->FindControl(ids::kCanvas);
  EXPECT_EQ(canvas->widget()->geometry(), QRect(-200, 0, 566, 300));
  EXPECT_EQ(ReadInt(ids::kCanvas, 0), -200);
  EXPECT_EQ(ReadInt(ids::kCanvas, 1), 0);
}

TEST_F(WindowTest, SliderPositionIsKeptWhileTheThumbIsLimited) {
  Write(ids::kScaleSlider, 17, 600);
  Write(ids::kScaleSlider, 18, 300);  // minimum above maximum: the maximum wins
  Write(ids::kScaleSlider, 19, 100);
  EXPECT_EQ(ReadInt(ids::kScaleSlider, 19), 100);
  auto* slider = control<QSlider>(ids::kScaleSlider);
  // Property 17 was written as 600 and 18 as 300, and the widget holds them in rising order as 300
  // to 600. The position 100 lies below that range, so the thumb stands at 300 while the property
  // still reads 100.
  EXPECT_EQ(slider->minimum(), 300);
  EXPECT_EQ(slider->maximum(), 600);
  EXPECT_EQ(slider->value(), 300);
}

}  // namespace
}  // namespace vantrel::app
