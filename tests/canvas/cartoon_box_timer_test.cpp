// The canvas timer: expiry of objects, animation with cycles, and the
// forced repaint shared by all canvases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/canvas/canvas_fixture.h"

namespace vantrel::canvas::testing {
namespace {

using TimerTest = CanvasFixture;

TEST_F(TimerTest, ObjectsExpireWithTheirEventAndTheWalkGoesOn) {
  host.tick = 5000;
  // SetInt writes to the template, so a lifetime applies to the objects stamped after it. The
  // expiry is the tick at creation plus the lifetime: 5050 for a and b, 5080 for c.
  SetInt(CartoonObject::kExistTime, 50);
  const ObjectId a = StampSolid(2, 2, 0x0000FF, 0, 0);
  const ObjectId b = StampSolid(2, 2, 0x0000FF, 4, 0);  // adjacent: same tick
  SetInt(CartoonObject::kExistTime, 80);
  const ObjectId c = StampSolid(2, 2, 0x0000FF, 8, 0);
  SetInt(CartoonObject::kExistTime, 0);
  const ObjectId d = StampSolid(2, 2, 0x0000FF, 12, 0);
  // A lifetime of 0 gives expiry 0, which stands for no expiry and not for a tick already passed.
  EXPECT_EQ(box->Object(d)->expiry, 0u);
  host.ClearRecords();

  host.tick = 5049;
  box->OnTimerTick();
  EXPECT_TRUE(host.events.empty());
  // The expiry tick itself counts as expired. Objects a and b are neighbours in the list, so
  // removing a must not make the walk step over b.
  host.tick = 5050;
  box->OnTimerTick();
  EXPECT_EQ(host.events, (std::vector<RaisedEvent>{{kObjectWillBeDestroyed, {a}},
                                                   {kObjectWillBeDestroyed, {b}}}));
  EXPECT_EQ(Order(), (std::vector<ObjectId>{c, d}));
  host.tick = 5200;
  box->OnTimerTick();
  EXPECT_EQ(Order(), (std::vector<ObjectId>{d}));
}

// Made 16 ms before the 32-bit tick wraps, living 32 ms: it expires at tick
// 0x10 after the wrap. Ticks before the wrap are numerically larger than the
// expiry and still early.
TEST_F(TimerTest, ExpiryAcrossTheWrapOfTheTick) {
  // 0xFFFFFFF0 + 0x20 wraps to 0x10. A plain "tick >= expiry" would remove the object on the first
  // step; what counts is the wrapped difference, such as 0x10 - 0xFFFFFFF5 = 27 ms still to go.
  host.tick = 0xFFFFFFF0u;
  SetInt(CartoonObject::kExistTime, 0x20);
  const ObjectId a = StampSolid(2, 2, 0x0000FF, 0, 0);
  struct Step {
    uint32_t tick;
    bool alive;
  };
  const Step steps[] = {
      {0xFFFFFFF1u, true},  // just after it was made
      {0xFFFFFFF5u, true},  // 27 ms early
      {0xFFFFFFFFu, true},  // the last tick before the wrap
      {0x00000000u, true},  // the wrap
      {0x0000000Fu, true},  // 1 ms early
      {0x00000010u, false},
  };
  for (const Step& step : steps) {
    host.tick = step.tick;
    box->OnTimerTick();
    EXPECT_EQ(box->Object(a).has_value(), step.alive) << "tick 0x" << std::hex << step.tick;
  }
}

TEST_F(TimerTest, ClosingTheWindowInsideAnExpiryStopsTheWalk) {
  host.tick = 100;
  SetInt(CartoonObject::kExistTime, 10);
  const ObjectId a = StampSolid(2, 2, 0x0000FF, 0, 0);
  const ObjectId b = StampSolid(2, 2, 0x0000FF, 0, 0);
  host.ClearRecords();
  // The event comes before the removal, so the handler can close the window while a is still in
  // the list. The walk must then leave both objects in place, raise nothing for b and skip the
  // repaint.
  host.onEvent = [&](const RaisedEvent&) { host.windowExists = false; };
  host.tick = 200;
  box->OnTimerTick();
  EXPECT_EQ(host.events, (std::vector<RaisedEvent>{{kObjectWillBeDestroyed, {a}}}));
  EXPECT_EQ(Order(), (std::vector<ObjectId>{a, b}));
  EXPECT_EQ(host.repaintsNow, 0);
}

// A three-frame GIF (10, 20 and 30 ms) with GIFDelay 5 ms on frame 0.
class Animation : public CanvasFixture {
 protected:
  ObjectId StampAnimation(int32_t cycles, bool visible = true) {
    const uint32_t palette[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
    SetBool(CartoonObject::kPlayGIF, true);
    // Added to the delay of frame 0, so the frames last 15, 20 and 30 ms and a cycle takes 65 ms.
    SetInt(CartoonObject::kGIFDelay, 5);
    // The number of cycles to play before the object is destroyed; 0 loops without end.
    SetInt(CartoonObject::kGIFAutoDestroy, cycles);
    SetPicture(Gif(2, 1, palette, {{{0, 0}, 1, -1}, {{1, 1}, 2, -1}, {{2, 2}, 3, -1}}));
    host.tick = 1000;
    return box->CreateObject(&tmpl, 0, 0, visible);
  }
  // Runs the timer at each tick and notes the frame shown afterwards and
  // the events raised.
  std::string Run(ObjectId id, const std::vector<uint32_t>& ticks) {
    std::string out;
    for (uint32_t t : ticks) {
      host.tick = t;
      // Cleared before each tick, so the events on a line belong to that tick alone. The other
      // records are kept, which the repaint test needs.
      host.events.clear();
      box->OnTimerTick();
      out += std::to_string(t) + ":";
      auto v = box->Object(id);
      out += v ? std::to_string(v->frameIndex) : std::string("gone");
      for (const RaisedEvent& e : host.events) out += " e" + std::to_string(e.index);
      out += "\n";
    }
    return out;
  }
};

TEST_F(Animation, FramesAdvanceByTheirDelaysAndCyclesRunOut) {
  const ObjectId id = StampAnimation(2);
  // The first cycle turns at 1015, 1035 and 1065, the second at 1080, 1100 and 1130, each checked
  // just before as well. When the last cycle ends, the finish event (16) comes before the
  // destruction event (10).
  EXPECT_EQ(Run(id, {1000, 1014, 1015, 1034, 1035, 1064, 1065, 1079, 1080, 1100, 1129, 1130}),
            "1000:0\n1014:0\n1015:1\n1034:1\n1035:2\n1064:2\n1065:0\n1079:0\n1080:1\n"
            "1100:2\n1129:2\n1130:gone e16 e10\n");
}

TEST_F(Animation, WithoutCyclesTheAnimationLoops) {
  const ObjectId id = StampAnimation(0);
  EXPECT_EQ(Run(id, {1000, 1015, 1035, 1065, 1080, 1100, 1130, 1145}),
            "1000:0\n1015:1\n1035:2\n1065:0\n1080:1\n1100:2\n1130:0\n1145:1\n");
  EXPECT_TRUE(box->Object(id)->playGIF);
}

TEST_F(Animation, FrameChangesRepaintTheObject) {
  const ObjectId id = StampAnimation(0);
  // The first tick runs before the records are cleared, so the rectangle found later comes from
  // the change to frame 1 and not from stamping.
  Run(id, {1000});
  host.ClearRecords();
  Run(id, {1015});
  EXPECT_EQ(host.invalidated, (std::vector<ClientRect>{{0, 0, 2, 1}}));
}

TEST_F(Animation, HiddenObjectsDoNotAnimate) {
  const ObjectId id = StampAnimation(1, false);
  // 200 ms is more than three cycles, yet the frame stays at 0 and the single cycle is not used
  // up.
  EXPECT_EQ(Run(id, {1000, 1100, 1200}), "1000:0\n1100:0\n1200:0\n");
}

TEST_F(Animation, FinishedHandlerThatDestroysTheObject) {
  const ObjectId id = StampAnimation(1);
  const ObjectId other = StampSolid(2, 2, 0x0000FF, 5, 5);
  host.onEvent = [&](const RaisedEvent& e) {
    // The handler removes the object that the timer is working on. The timer must notice this
    // afterwards: event 10 appears once, not twice, and the other object survives.
    if (e.index == kAnimationFinished) box->DestroyObjects({e.args[0]});
  };
  EXPECT_EQ(Run(id, {1000, 1015, 1035, 1065}), "1000:0\n1015:1\n1035:2\n1065:gone e16 e10\n");
  EXPECT_EQ(Order(), (std::vector<ObjectId>{other}));
}

TEST_F(Animation, WindowClosedWhileDestroyingAfterTheLastCycle) {
  const ObjectId id = StampAnimation(1);
  host.onEvent = [&](const RaisedEvent& e) {
    if (e.index == kObjectWillBeDestroyed) host.windowExists = false;
  };
  // Closing the window during the destruction event keeps the object in the list, back at frame 0.
  // Its playback has been switched off by then, as the next check shows.
  EXPECT_EQ(Run(id, {1000, 1015, 1035, 1065}), "1000:0\n1015:1\n1035:2\n1065:0 e16 e10\n");
  EXPECT_FALSE(box->Object(id)->playGIF);
}

TEST(ForcedRepaint, AtMostEvery100MsAcrossAllCanvases) {
  FakeCanvasHost h1, h2;
  CartoonBox one(h1), two(h2);
  // Settle the shared clock first: whatever ran before, 1 000 000 is far
  // from it or repaints now.
  h1.tick = h2.tick = 1000000;
  one.OnTimerTick();
  two.OnTimerTick();
  // The sum is checked because the time of the last forced repaint is shared: the first canvas
  // uses up the turn and the second gets none at the same tick.
  EXPECT_EQ(h1.repaintsNow + h2.repaintsNow, 1);
  h1.repaintsNow = h2.repaintsNow = 0;
  // Exactly 100 ms later is still too early; the gap has to be greater, as the repaint at 1000101
  // shows.
  h1.tick = h2.tick = 1000100;
  one.OnTimerTick();
  two.OnTimerTick();
  EXPECT_EQ(h1.repaintsNow + h2.repaintsNow, 0);
  h2.tick = 1000101;
  two.OnTimerTick();
  // 150 ms after the first repaint but 49 ms after the one by the other canvas, so this canvas has
  // to wait.
  h1.tick = 1000150;
  one.OnTimerTick();
  EXPECT_EQ(h2.repaintsNow, 1);
  EXPECT_EQ(h1.repaintsNow, 0);
}

}  // namespace
}  // namespace vantrel::canvas::testing
