// Mouse handling of the canvas: the pixel-exact hit test, and sequences of
// mouse input with the events they must raise.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/canvas/canvas_fixture.h"
#include "tests/support/case_names.h"

namespace vantrel::canvas::testing {
namespace {

// A scene of overlapping objects over a 20 x 20 base:
//   base   (0,0) 20x20 opaque, layer 0
//   keyed  (2,2)  2x1 BMP with black as transparent colour: (2,2) black, (3,2) 0x000001
//   gif    (10,2) 2x1 GIF whose first pixel is the transparent index (TT 255)
//   png    (2,6)  3x1 PNG: TT 100 black, TT 255 red, opaque black; stamped with black as
//          transparent colour, which a picture with transparency of its own does not take
//   hidden (10,6) 2x2 invisible object
//   clear  (14,6) 2x2 object at alpha 100
//   early / late (2,10) and (3,10) 2x2 on one layer: late created last
class HitTest : public CanvasFixture {
 protected:
  // A value written to the template stays for the stamps that follow, so the order of these calls
  // matters: a transparent colour or alpha meant for one object has to be taken back before the
  // next is made. The ids are kept by name so that the cases need no numbers.
  HitTest() {
    names["base"] = StampSolid(20, 20, 0x808080, 0, 0);
    SetInt(CartoonObject::kTransparentColor, 0);
    names["keyed"] = Stamp(Bmp32(2, 1, {0x000000, 0x000001}), 2, 2, 1);
    // Palette entries are 0x00BBGGRR, so index 0 is red and index 1 green. Index 0 is also the
    // transparent index of the frame below.
    const uint32_t palette[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0};
    // With no transparent colour in force, a miss on the first GIF pixel can come only from the
    // frame's transparent index.
    SetInt(CartoonObject::kTransparentColor, static_cast<int32_t>(picture::NoColour));
    names["gif"] = Stamp(Gif(2, 1, palette, {{{0, 1}, 0, 0}}), 10, 2, 1);
    SetInt(CartoonObject::kTransparentColor, 0);
    // The top byte is transparency, the reverse of alpha: 0x64 is 100 and is written as alpha 155,
    // 0xFF as alpha 0.
    names["png"] = Stamp(PngRgba(3, 1, {0x64000000, 0xFFFF0000, 0x00000000}), 2, 6, 1);
    SetInt(CartoonObject::kTransparentColor, static_cast<int32_t>(picture::NoColour));
    // hidden and clear are created directly, without Stamp, so they take the layer still in the
    // template: 1, left by the png stamp. That puts them above the base.
    SetPicture(SolidBmp(2, 2, 0x00FF00));
    names["hidden"] = box->CreateObject(&tmpl, 10, 6, false);
    SetInt(CartoonObject::kAlpha, 100);
    names["clear"] = box->CreateObject(&tmpl, 14, 6);
    // Without this reset early and late would carry alpha 100 as well.
    SetInt(CartoonObject::kAlpha, 0);
    // early covers columns 2 and 3, late columns 3 and 4. Only in column 3 does the order of
    // creation decide the hit.
    names["early"] = StampSolid(2, 2, 0x0000FF, 2, 10, 2);
    names["late"] = StampSolid(2, 2, 0xFF0000, 3, 10, 2);
  }
  // Looks an id up by value, so that a failed case prints names instead of numbers. -1 is what
  // ObjectAtPoint returns when no object is hit.
  std::string NameOf(ObjectId id) {
    for (const auto& [name, v] : names)
      if (v == id) return name;
    return id == -1 ? "nothing" : "unknown " + std::to_string(id);
  }
  std::map<std::string, ObjectId> names;
};

TEST_F(HitTest, ReportsTheTopmostObjectWhosePixelIsHit) {
  // Inside the 20 x 20 base a point that upper objects let through falls to "base". The base
  // covers 0 to 19 on both axes, so 20 and -1 lie just outside it and give "nothing".
  struct Case {
    const char* what;
    int32_t x, y;
    const char* expected;
  } cases[] = {
      {"transparent colour shows what is below", 2, 2, "base"},
      {"near-black is drawn", 3, 2, "keyed"},
      {"TT 255 is not hit", 10, 2, "base"},
      {"opaque GIF pixel", 11, 2, "gif"},
      {"partial TT always hits, even in the transparent colour", 2, 6, "png"},
      {"TT 255 PNG pixel", 3, 6, "base"},
      {"opaque black of a PNG with transparency of its own", 4, 6, "png"},
      {"hidden object still hits", 11, 7, "hidden"},
      {"alpha 100 still hits", 14, 6, "clear"},
      {"later of one layer wins", 3, 11, "late"},
      {"earlier where alone", 2, 11, "early"},
      {"right of the base", 20, 5, "nothing"},
      {"left of the base", -1, 5, "nothing"},
      {"below the base", 5, 20, "nothing"},
  };
  for (const Case& c : cases) EXPECT_EQ(NameOf(box->ObjectAtPoint(c.x, c.y)), c.expected) << c.what;
}

// A zoomed object lets through what it lets through at natural size: its
// frames keep their transparent colour.
TEST_F(HitTest, AfterAZoomTheTransparentColourStays) {
  // The object carries black as its transparent colour from the constructor, and each zoom below
  // has to keep it.
  const ObjectId keyed = names["keyed"];
  box->SetObjectZoom(keyed, 2000);  // now 4x2 at (2,2): black in columns 2, 3, 0x000001 in 4, 5
  EXPECT_EQ(box->ObjectAtPoint(2, 2), names["base"]);
  EXPECT_EQ(box->ObjectAtPoint(3, 3), names["base"]);
  EXPECT_EQ(box->ObjectAtPoint(4, 3), keyed);
  // The width is 2 * 500 / 1000 = 1 and the height 0.5, which rounds up to 1.
  box->SetObjectZoom(keyed, 500);  // now 1x1: the black pixel
  EXPECT_EQ(box->ObjectAtPoint(2, 2), names["base"]);
  // Back at natural size the 0x000001 pixel, absent from the 1x1 image, is hit again, so the zoom
  // worked from the source and not from the shrunken image.
  box->SetObjectZoom(keyed, 1000);
  EXPECT_EQ(box->ObjectAtPoint(2, 2), names["base"]);
  EXPECT_EQ(box->ObjectAtPoint(3, 2), keyed);
}

// Mouse sequences over two objects A (0,0) and B (20,0), both 10 x 10, on
// a 100 x 80 client area.
struct Input {
  // kMove and kDrag both become OnMouseMove and differ only in the flag for the held left button.
  // kTick ignores x and y.
  enum Kind { kDown, kUp, kDouble, kRightDown, kRightUp, kMove, kDrag, kTick } kind;
  int32_t x = 0, y = 0;
};
// Event expectations name objects symbolically: A, B, C (created by a
// handler) stand for their ids; other values are literal.
constexpr int32_t A = -1001, B = -1002, C = -1003;
// One expected event: its index and its arguments in order. The symbols A, B and C may stand
// wherever an id is expected and are turned into real ids when the step is checked.
struct Ev {
  int32_t index;
  std::vector<int32_t> args;
};
// What the host does to the canvas from inside an event, while the canvas is still in the middle
// of handling the input.
enum class Handler { kNone, kDestroyAOnPress, kReplaceAOnMove, kDestroyAOnMoveOnce };
struct Step {
  Input input;
  std::vector<Ev> events;
};
struct SequenceCase {
  const char* name;
  Handler handler;
  bool pointerOff;  // the pointer is over another window during ticks
  std::vector<Step> steps;
  // Ids or symbols, resolved like event arguments. 0 means that no object is pressed or hovered.
  int32_t pressedAfter, hoverAfter;
};
// GoogleTest calls this to print a parameter, so a failure shows the case name rather than raw
// bytes.
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class MouseSequence : public CanvasFixture, public ::testing::WithParamInterface<SequenceCase> {};

// Feeds the inputs one at a time and compares the events of each step exactly, so a missing, extra
// or misplaced event fails at the step that caused it. The pressed and hovered objects are checked
// once, after the last step.
TEST_P(MouseSequence, RaisesTheEventsInOrder) {
  const SequenceCase& c = GetParam();
  host.controlWidth = host.controlHeight = 100;
  std::map<int32_t, ObjectId> ids;
  ids[A] = StampSolid(10, 10, 0x0000FF, 0, 0);
  ids[B] = StampSolid(10, 10, 0x00FF00, 20, 0);
  // C has no id until the kReplaceAOnMove handler stamps it.
  ids[C] = -1;
  bool done = false;
  host.onEvent = [&](const RaisedEvent& e) {
    switch (c.handler) {
      case Handler::kNone: break;
      case Handler::kDestroyAOnPress:
        if (e.index == kObjectLeftPressed) box->DestroyObjects({ids[A]});
        break;
      case Handler::kReplaceAOnMove:
        // The done flag limits this to the first move. Later moves would otherwise destroy and
        // stamp again, and C would change its id under the expectations.
        if (e.index == kCanvasMouseMoved && !done) {
          done = true;
          box->DestroyObjects({ids[A]});
          // The new object lies exactly where A was, so the next move hits C at a place where the
          // canvas still remembers A as hovered.
          ids[C] = StampSolid(10, 10, 0xFF0000, 0, 0);
        }
        break;
      case Handler::kDestroyAOnMoveOnce:
        if (e.index == kCanvasMouseMoved && !done) {
          done = true;
          box->DestroyObjects({ids[A]});
        }
        break;
    }
  };
  host.pointerOver = !c.pointerOff;
  // Replaces a symbol by its current id and passes other values through. The symbols lie far below
  // zero, so they do not clash with the coordinates, the ids or the 0 and -1 used in the cases.
  auto resolve = [&](int32_t v) { return ids.count(v) ? ids[v] : v; };
  for (size_t s = 0; s < c.steps.size(); ++s) {
    const Step& step = c.steps[s];
    host.events.clear();
    const Input& in = step.input;
    switch (in.kind) {
      case Input::kDown: box->OnLeftButtonDown(in.x, in.y); break;
      case Input::kUp: box->OnLeftButtonUp(in.x, in.y); break;
      case Input::kDouble: box->OnLeftDoubleClick(in.x, in.y); break;
      case Input::kRightDown: box->OnRightButtonDown(in.x, in.y); break;
      case Input::kRightUp: box->OnRightButtonUp(in.x, in.y); break;
      case Input::kMove: box->OnMouseMove(in.x, in.y, false); break;
      case Input::kDrag: box->OnMouseMove(in.x, in.y, true); break;
      case Input::kTick: box->OnTimerTick(); break;
    }
    // Built after the input has run, because a handler may have given C its id during this very
    // step.
    std::vector<RaisedEvent> expected;
    for (const Ev& e : step.events) {
      RaisedEvent r{e.index, {}};
      for (int32_t a : e.args) r.args.push_back(resolve(a));
      expected.push_back(r);
    }
    EXPECT_EQ(host.events, expected) << c.name << ", step " << s;
  }
  EXPECT_EQ(box->pressedObject(), resolve(c.pressedAfter)) << c.name;
  EXPECT_EQ(box->hoverObject(), resolve(c.hoverAfter)) << c.name;
}

using I = Input;
// Releases, enters, leaves and moves carry the pressed object as last argument: an id while it
// lives, 0 when no press is in force, and -1 when the press hit nothing or its object has since
// been destroyed. So a release after pressing an empty place gives {0, -1}, while the release
// after a double click gives {A, 0}, as the double click records no press. On a drag from A to B
// the leave of A comes first, then the enter of B, then the move.
INSTANTIATE_TEST_SUITE_P(
    Cases, MouseSequence,
    ::testing::Values(
        SequenceCase{"press on an empty place",
                     Handler::kNone,
                     false,
                     {{{I::kDown, 50, 50}, {{0, {0}}}}, {{I::kUp, 50, 50}, {{2, {0, -1}}}}},
                     0,
                     0},
        SequenceCase{"press empty release on A",
                     Handler::kNone,
                     false,
                     {{{I::kDown, 50, 50}, {{0, {0}}}}, {{I::kUp, 1, 1}, {{2, {A, -1}}}}},
                     0,
                     0},
        SequenceCase{"click on A",
                     Handler::kNone,
                     false,
                     {{{I::kDown, 1, 1}, {{0, {A}}}}, {{I::kUp, 2, 2}, {{2, {A, A}}}}},
                     0,
                     0},
        SequenceCase{"drag from A onto B",
                     Handler::kNone,
                     false,
                     {{{I::kDown, 1, 1}, {{0, {A}}}},
                      {{I::kDrag, 2, 2}, {{5, {A, A}}, {7, {2, 2, A}}}},
                      {{I::kDrag, 21, 1}, {{6, {A, A}}, {5, {B, A}}, {7, {21, 1, A}}}},
                      {{I::kUp, 21, 1}, {{2, {B, A}}}}},
                     0,
                     B},
        SequenceCase{"pressed object destroyed by the press handler",
                     Handler::kDestroyAOnPress,
                     false,
                     {{{I::kDown, 1, 1}, {{0, {A}}, {10, {A}}}},
                      {{I::kDrag, 2, 2}, {{7, {2, 2, -1}}}},
                      {{I::kUp, 2, 2}, {{2, {0, -1}}}}},
                     0,
                     0},
        SequenceCase{"double click",
                     Handler::kNone,
                     false,
                     {{{I::kDown, 1, 1}, {{0, {A}}}},
                      {{I::kUp, 1, 1}, {{2, {A, A}}}},
                      {{I::kDouble, 1, 1}, {{4, {A}}}},
                      {{I::kUp, 1, 1}, {{2, {A, 0}}}}},
                     0,
                     0},
        SequenceCase{"right click changes no state",
                     Handler::kNone,
                     false,
                     {{{I::kMove, 21, 1}, {{5, {B, 0}}, {7, {21, 1, 0}}}},
                      {{I::kDown, 22, 2}, {{0, {B}}}},
                      {{I::kRightDown, 1, 1}, {{1, {A}}}},
                      {{I::kRightUp, 50, 50}, {{3, {0}}}}},
                     B,
                     B},
        SequenceCase{"release outside, back without the button",
                     Handler::kNone,
                     false,
                     {{{I::kDown, 1, 1}, {{0, {A}}}}, {{I::kMove, 50, 50}, {{7, {50, 50, 0}}}}},
                     0,
                     0},
        SequenceCase{"moving from A straight onto B",
                     Handler::kNone,
                     false,
                     {{{I::kMove, 9, 9}, {{5, {A, 0}}, {7, {9, 9, 0}}}},
                      {{I::kMove, 9, 8}, {{7, {9, 8, 0}}}},
                      {{I::kMove, 20, 9}, {{6, {A, 0}}, {5, {B, 0}}, {7, {20, 9, 0}}}},
                      {{I::kMove, 40, 9}, {{6, {B, 0}}, {7, {40, 9, 0}}}}},
                     0,
                     0},
        SequenceCase{"stale hover is cleared silently, the new object entered",
                     Handler::kReplaceAOnMove,
                     false,
                     {{{I::kMove, 1, 1}, {{5, {A, 0}}, {7, {1, 1, 0}}, {10, {A}}}},
                      {{I::kMove, 2, 2}, {{5, {C, 0}}, {7, {2, 2, 0}}}}},
                     0,
                     C},
        SequenceCase{"leaving the canvas reports the destroyed object",
                     Handler::kDestroyAOnMoveOnce,
                     true,
                     {{{I::kMove, 1, 1}, {{5, {A, 0}}, {7, {1, 1, 0}}, {10, {A}}}},
                      {{I::kTick}, {{6, {A, 0}}}},
                      {{I::kTick}, {}}},
                     0,
                     0},
        SequenceCase{"leaving the canvas while dragging",
                     Handler::kNone,
                     true,
                     {{{I::kDown, 1, 1}, {{0, {A}}}},
                      {{I::kDrag, 1, 2}, {{5, {A, A}}, {7, {1, 2, A}}}},
                      {{I::kTick}, {{6, {A, A}}}}},
                     A,
                     0}),
    ParamCaseName());

// Every event may close the canvas window; the canvas then returns at once
// and raises nothing more.
struct CloseCase {
  const char* name;
  int32_t closingEvent;
  // Brings the canvas into the starting state while the window is still open. It is null where
  // none is needed.
  std::function<void(CartoonBox&)> before;
  std::function<void(CartoonBox&)> input;
  // Plain ids, since the two objects are stamped on a new canvas and get 1 and 2.
  int32_t pressedAfter, hoverAfter;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseInsideEvent : public CanvasFixture, public ::testing::WithParamInterface<CloseCase> {};

// Closes the window from inside the chosen event and expects that event to be the last one
// recorded. Events before it are allowed, as a move may leave or enter an object first.
TEST_P(CloseInsideEvent, NothingFollowsTheClosingEvent) {
  const CloseCase& c = GetParam();
  host.controlWidth = host.controlHeight = 100;
  StampSolid(10, 10, 0x0000FF, 0, 0);   // id 1 at (0,0)
  StampSolid(10, 10, 0x00FF00, 20, 0);  // id 2 at (20,0)
  // Only the tick case depends on this: the tick then finds the pointer gone and raises the leave.
  host.pointerOver = false;
  if (c.before) c.before(*box);
  // Drops what the stamps and the preparation raised, so that the last event belongs to the input
  // under test.
  host.events.clear();
  host.onEvent = [&](const RaisedEvent& e) {
    if (e.index == c.closingEvent) host.windowExists = false;
  };
  c.input(*box);
  ASSERT_FALSE(host.events.empty()) << c.name;
  EXPECT_EQ(host.events.back().index, c.closingEvent) << c.name;
  // The state shows how far the canvas got before it returned.
  EXPECT_EQ(box->pressedObject(), c.pressedAfter) << c.name;
  EXPECT_EQ(box->hoverObject(), c.hoverAfter) << c.name;
}

// The expected state pins the order of write and event. A press and an enter store the object
// before raising, so closing there leaves id 1 stored. A release and a leave clear it only after
// raising, so closing there leaves id 1 as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloseInsideEvent,
    ::testing::Values(
        CloseCase{"left press", 0, nullptr, [](CartoonBox& b) { b.OnLeftButtonDown(1, 1); }, 1, 0},
        CloseCase{"left release keeps pressed", 2, [](CartoonBox& b) { b.OnLeftButtonDown(1, 1); },
                  [](CartoonBox& b) { b.OnLeftButtonUp(1, 1); }, 1, 0},
        CloseCase{"leave on a move", 6, [](CartoonBox& b) { b.OnMouseMove(1, 1, false); },
                  [](CartoonBox& b) { b.OnMouseMove(21, 1, false); }, 0, 1},
        CloseCase{"enter on a move", 5, nullptr, [](CartoonBox& b) { b.OnMouseMove(1, 1, false); },
                  0, 1},
        CloseCase{"move", 7, nullptr, [](CartoonBox& b) { b.OnMouseMove(50, 50, false); }, 0, 0},
        CloseCase{"leave on a tick", 6, [](CartoonBox& b) { b.OnMouseMove(1, 1, false); },
                  [](CartoonBox& b) { b.OnTimerTick(); }, 0, 1},
        CloseCase{"double click", 4, nullptr, [](CartoonBox& b) { b.OnLeftDoubleClick(1, 1); }, 0,
                  0},
        CloseCase{"right press", 1, nullptr, [](CartoonBox& b) { b.OnRightButtonDown(1, 1); }, 0,
                  0},
        CloseCase{"right release", 3, nullptr, [](CartoonBox& b) { b.OnRightButtonUp(1, 1); }, 0,
                  0}),
    ParamCaseName());

// Handlers that destroy the object named by the event, from inside each
// event: the canvas goes on without touching the freed object.
TEST_F(CanvasFixture, HandlersMayDestroyTheObjectOfEveryEvent) {
  host.controlWidth = host.controlHeight = 100;
  // One round for each event index, destroying the first object at the first event of that index.
  // Later events of the same index ask for an id that is already gone, which does nothing.
  for (int32_t index : {0, 1, 2, 3, 4, 5, 6, 7}) {
    // A new canvas starts without objects, hover or press, so the rounds do not affect each other.
    box = std::make_unique<CartoonBox>(host);
    const ObjectId a = StampSolid(10, 10, 0x0000FF, 0, 0);
    StampSolid(10, 10, 0x00FF00, 20, 0);
    host.pointerOver = true;
    host.onEvent = [&](const RaisedEvent& e) {
      if (e.index == index) box->DestroyObjects({a});
    };
    // Together these inputs raise all indices from 0 to 7. The first move gives 5 and 7, the press
    // 0, the drag to x 21 gives 6, then the release 2, the double click 4 and the right button 1
    // and 3.
    box->OnMouseMove(1, 1, false);
    box->OnLeftButtonDown(1, 1);
    box->OnMouseMove(2, 2, true);
    box->OnMouseMove(21, 2, true);
    box->OnMouseMove(2, 2, true);
    box->OnLeftButtonUp(2, 2);
    box->OnLeftDoubleClick(2, 2);
    box->OnRightButtonDown(2, 2);
    box->OnRightButtonUp(2, 2);
    // The tick must see the pointer outside to raise a leave for an object that is still hovered.
    host.pointerOver = false;
    box->OnTimerTick();
    EXPECT_FALSE(box->Object(a).has_value()) << "event " << index;
    // Only the second object is left, so the repeated requests removed nothing else.
    EXPECT_EQ(box->ObjectCount(), 1u) << "event " << index;
    // The handler refers to variables of this round, so it must be gone before the next round
    // replaces the canvas and stamps again.
    host.onEvent = nullptr;
  }
}

}  // namespace
}  // namespace vantrel::canvas::testing
