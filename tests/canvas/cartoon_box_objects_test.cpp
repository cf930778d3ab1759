// Objects and commands of the canvas: ids, layer order, creation from the
// template, the pool's sharing, zoom, alpha and destruction.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/canvas/canvas_fixture.h"
#include "tests/support/case_names.h"

namespace vantrel::canvas::testing {
namespace {

using ObjectsTest = CanvasFixture;

// Both objects are destroyed before the third is created, so an id taken from the list or its size
// would start again at 1. The result 3 shows a counter that does not go back.
TEST_F(ObjectsTest, IdsStartAtOneAndAreNeverReused) {
  const ObjectId a = StampSolid(4, 4, 0x112233, 0, 0);
  const ObjectId b = StampSolid(4, 4, 0x112233, 0, 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  box->DestroyObjects({a, b});
  EXPECT_EQ(box->CreateObject(nullptr, 0, 0), 3);
}

TEST_F(ObjectsTest, AfterTheLastIdNothingIsCreated) {
  // Moves the counter to the last possible id instead of creating two billion objects. That id is
  // still handed out; the call after it returns 0, adds no object and repaints nothing.
  box->SetNextIdForTesting(std::numeric_limits<int32_t>::max());
  EXPECT_EQ(box->CreateObject(nullptr, 1, 2), std::numeric_limits<int32_t>::max());
  host.ClearRecords();
  EXPECT_EQ(box->CreateObject(&tmpl, 1, 2), 0);
  EXPECT_EQ(box->ObjectCount(), 1u);
  EXPECT_TRUE(host.invalidated.empty());
}

TEST_F(ObjectsTest, DestroyingNoObjectRaisesNothing) {
  const ObjectId a = StampSolid(4, 4, 0x112233, 0, 0);
  box->DestroyObjects({a});
  host.ClearRecords();
  // None of these names a living object: 0 and -1 are no ids, a is already destroyed and 99 was
  // not handed out. They are skipped without an event or a repaint.
  box->DestroyObjects({0, a, -1, 99});
  EXPECT_TRUE(host.events.empty());
  EXPECT_TRUE(host.invalidated.empty());
}

// Layer order: a script of creations (on a layer) and layer changes, and the
// list order it must leave, as indices of creation.
struct LayerStep {
  // kCreate stamps a new object on the layer, kSetLayer moves an existing one there.
  enum Kind { kCreate, kSetLayer } kind;
  int32_t layer;
  int object;  // for kSetLayer: index of creation
};
struct LayerCase {
  const char* name;
  std::vector<LayerStep> steps;
  // Bottom to top, each entry being the position of an object among the creations.
  std::vector<int> order;
};
void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }

class LayerOrder : public CanvasFixture, public ::testing::WithParamInterface<LayerCase> {};

// Runs the script while collecting the new ids in order of creation, then turns the expected
// indices into ids and compares them with the canvas's own list.
TEST_P(LayerOrder, ListFollowsTheInsertionRule) {
  const LayerCase& c = GetParam();
  std::vector<ObjectId> created;
  for (const LayerStep& s : c.steps) {
    if (s.kind == LayerStep::kCreate)
      created.push_back(StampSolid(2, 2, 0x0000FF, 0, 0, s.layer));
    else
      box->SetObjectLayer(created[s.object], s.layer);
  }
  std::vector<ObjectId> expected;
  for (int i : c.order) expected.push_back(created[i]);
  EXPECT_EQ(Order(), expected) << c.name;
}

// Creations on layers 0 to 3 and -1. Their last member is not read, since only kSetLayer refers to
// an earlier object.
const LayerStep C0{LayerStep::kCreate, 0, 0}, C1{LayerStep::kCreate, 1, 0},
    C2{LayerStep::kCreate, 2, 0}, C3{LayerStep::kCreate, 3, 0}, Cm1{LayerStep::kCreate, -1, 0};
// Takes the object first and the layer second, the reverse of their order in LayerStep.
LayerStep Move(int object, int32_t layer) { return {LayerStep::kSetLayer, layer, object}; }

// An object goes above those on its own and lower layers and below those on higher ones. For
// layers 0, 2, 1, 3, 2 the list grows as {0}, {0, 1}, {0, 2, 1}, {0, 2, 1, 3} and ends as {0, 2,
// 1, 4, 3}. Setting the layer an object already has does not move it, while going to another layer
// and back puts it on top of its old one.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerOrder,
    ::testing::Values(
        LayerCase{"later of one layer lies above", {C1, C1}, {0, 1}},
        LayerCase{"same layer keeps the place", {C1, C1, C1, Move(0, 1)}, {0, 1, 2}},
        LayerCase{"one to two and back goes above its layer",
                  {C1, C1, C1, Move(0, 2), Move(0, 1)},
                  {1, 2, 0}},
        LayerCase{"new layer one lands between old one and two", {C1, C2, C1}, {0, 2, 1}},
        LayerCase{"moved to two ends above all of two", {C2, C2, C1, Move(2, 2)}, {0, 1, 2}},
        LayerCase{"layer two above layers zero to two", {C0, C2, C1, C3, C2}, {0, 2, 1, 4, 3}},
        LayerCase{"negative layer goes below zero", {C0, Cm1}, {1, 0}},
        LayerCase{"moved down to zero lands below layer one", {C0, C1, C2, Move(2, 0)}, {0, 2, 1}}),
    ParamCaseName());

// A null template is a valid request: the object gets an id and its position, with defaults for
// the rest. Having no size, it leaves nothing to repaint.
TEST_F(ObjectsTest, WithoutTemplateAnObjectHasNoImageAndNaturalZoom) {
  const ObjectId id = box->CreateObject(nullptr, 7, 9, true, "note");
  ASSERT_GT(id, 0);
  EXPECT_EQ(box->GetObjectWidth(id), 0);
  EXPECT_EQ(box->GetObjectHeight(id), 0);
  EXPECT_EQ(box->GetObjectLeft(id), 7);
  EXPECT_EQ(box->GetObjectTop(id), 9);
  const ObjectView v = *box->Object(id);
  EXPECT_EQ(v.zoomX, 1000);
  EXPECT_EQ(v.zoomY, 1000);
  EXPECT_EQ(v.layer, 0);
  EXPECT_EQ(v.currentImage, nullptr);
  EXPECT_TRUE(host.invalidated.empty());
  EXPECT_TRUE(host.events.empty());
}

TEST_F(ObjectsTest, CreationCopiesTheTemplateAndRepaintsTheObject) {
  SetInt(CartoonObject::kAlpha, 40);
  // Zoom counts in thousandths, so the 10 x 6 picture stamped below becomes 5 x 3.
  SetInt(CartoonObject::kZoom, 500);
  const ObjectId id = Stamp(SolidBmp(10, 6, 0x00FF00), -3, 4, 5);
  const ObjectView v = *box->Object(id);
  EXPECT_EQ(v.alpha, 40);
  EXPECT_EQ(v.layer, 5);
  EXPECT_EQ(v.zoomX, 500);
  EXPECT_EQ(v.zoomY, 500);
  EXPECT_EQ(box->GetObjectWidth(id), 5);
  EXPECT_EQ(box->GetObjectHeight(id), 3);
  // Right and bottom are exclusive: -3 + 5 = 2 and 4 + 3 = 7. The rectangle is not clipped to the
  // client area, hence the negative left edge.
  EXPECT_EQ(host.invalidated, (std::vector<ClientRect>{{-3, 4, 2, 7}}));
  EXPECT_TRUE(host.events.empty());
  // Later template writes leave the object as it was.
  SetInt(CartoonObject::kAlpha, 90);
  // Empty bytes take the picture out of the template, yet the object keeps the image it was
  // created with.
  SetPicture({});
  EXPECT_EQ(box->Object(id)->alpha, 40);
  EXPECT_EQ(box->GetObjectWidth(id), 5);
}

TEST_F(ObjectsTest, GettersOfUnknownIdsAreZero) {
  // The one living object has id 1 and a position and size other than zero, so a getter that fell
  // back to it would be noticed. The ids asked for include 2, the next one to be handed out.
  StampSolid(4, 4, 0x00FF00, 5, 6);
  for (ObjectId id : {0, -1, 2, 1000}) {
    EXPECT_EQ(box->GetObjectLeft(id), 0) << id;
    EXPECT_EQ(box->GetObjectTop(id), 0) << id;
    EXPECT_EQ(box->GetObjectWidth(id), 0) << id;
    EXPECT_EQ(box->GetObjectHeight(id), 0) << id;
  }
}

// Two bytes are no decodable picture. The object is created all the same, but it cannot be hit,
// causes no repaint and puts no image in the pool.
TEST_F(ObjectsTest, EmptyTemplateImageGivesAnObjectOfNoSize) {
  const ObjectId id = Stamp(picture::PictureBytes{'B', 'M'}, 0, 0);
  ASSERT_GT(id, 0);
  EXPECT_EQ(box->GetObjectWidth(id), 0);
  EXPECT_EQ(box->GetObjectHeight(id), 0);
  EXPECT_EQ(box->ObjectAtPoint(0, 0), -1);
  EXPECT_TRUE(host.invalidated.empty());
  EXPECT_EQ(box->PooledImageCount(), 0u);
}

TEST_F(ObjectsTest, SetObjectAlphaStoresUnclampedAndRepaintsOnChange) {
  const ObjectId id = StampSolid(4, 3, 0x00FF00, 2, 1);
  host.ClearRecords();
  box->SetObjectAlpha(id, 150);
  EXPECT_EQ(box->Object(id)->alpha, 150);
  // The whole object is repainted: from (2,1) to 2 + 4 = 6 and 1 + 3 = 4.
  EXPECT_EQ(host.invalidated, (std::vector<ClientRect>{{2, 1, 6, 4}}));
  host.ClearRecords();
  // Writing the value it already has, or naming an unknown id, must not cause a repaint.
  box->SetObjectAlpha(id, 150);
  box->SetObjectAlpha(77, 10);
  EXPECT_TRUE(host.invalidated.empty());
}

// Follows the pool's image count through creation, zoom and destruction. Pointers are compared
// rather than pixels, since equal pixels alone would not prove that an image is shared.
TEST_F(ObjectsTest, ObjectsFromAnUnchangedTemplateShareOneSourceImage) {
  SetPicture(SolidBmp(8, 8, 0x123456));
  const ObjectId a = box->CreateObject(&tmpl, 0, 0);
  const ObjectId b = box->CreateObject(&tmpl, 20, 0);
  const ObjectView va = *box->Object(a), vb = *box->Object(b);
  ASSERT_NE(va.sourceImage, nullptr);
  EXPECT_EQ(va.sourceImage, vb.sourceImage);
  // At zoom 1000 the source is the current image too: no copy.
  EXPECT_EQ(va.currentImage, va.sourceImage);
  EXPECT_EQ(box->PooledImageCount(), 1u);
  EXPECT_EQ(box->CurrentImageRefCount(a), 4);  // two objects, source and current each

  // The same bytes written again decode to an equal image: still shared.
  SetPicture(SolidBmp(8, 8, 0x123456));
  const ObjectId c = box->CreateObject(&tmpl, 0, 0);
  EXPECT_EQ(box->Object(c)->sourceImage, va.sourceImage);
  // A difference of one in the blue channel is enough for a separate image.
  SetPicture(SolidBmp(8, 8, 0x123457));
  const ObjectId d = box->CreateObject(&tmpl, 0, 0);
  EXPECT_NE(box->Object(d)->sourceImage, va.sourceImage);
  EXPECT_EQ(box->PooledImageCount(), 2u);

  // Equal zooms share the zoomed image as well.
  box->SetObjectZoom(a, 500);
  box->SetObjectZoom(b, 500);
  EXPECT_NE(box->Object(a)->currentImage, va.sourceImage);
  EXPECT_EQ(box->Object(a)->currentImage, box->Object(b)->currentImage);
  // The two different sources and the one 4 x 4 image that a and b share.
  EXPECT_EQ(box->PooledImageCount(), 3u);

  box->DestroyObjects({a, b, c, d});
  EXPECT_EQ(box->PooledImageCount(), 0u);
}

// The source image is the template's own decoded image, not a copy; a
// second template or a second canvas with the same picture shares it, and
// it lives on after the templates rebuild or go.
TEST_F(ObjectsTest, SourceIsTheTemplatesOwnImage) {
  SetPicture(SolidBmp(16, 8, 0x00A0B0C0));
  // The address serves as the image's identity in the checks below. Once the template rebuilds, it
  // is only compared and no longer read through this pointer.
  const picture::CanvasImage* own = &tmpl.TemplateImage();
  const uint32_t* ownPixels = own->frames[0].pixels.data();
  const ObjectId a = box->CreateObject(&tmpl, 0, 0);
  ASSERT_EQ(box->Object(a)->sourceImage, own);
  EXPECT_EQ(box->Object(a)->sourceImage->frames[0].pixels.data(), ownPixels);
  EXPECT_EQ(box->Object(a)->currentImage, own);

  ObjectId b = 0;
  {
    // This template decodes the same bytes into an image of its own at another address. The canvas
    // still gives b the image it already holds, so b does not depend on this template, which ends
    // with the block.
    CartoonObject second;
    second.WriteProperty(CartoonObject::kPicture, PropertyValue(SolidBmp(16, 8, 0x00A0B0C0)));
    ASSERT_NE(&second.TemplateImage(), own);
    b = box->CreateObject(&second, 30, 0);
  }
  EXPECT_EQ(box->Object(b)->sourceImage, own);
  EXPECT_EQ(box->PooledImageCount(), 1u);
  EXPECT_EQ(box->CurrentImageRefCount(a), 4);

  FakeCanvasHost otherHost;
  otherHost.controlWidth = 50;
  otherHost.controlHeight = 50;
  // A second canvas that takes the image straight from the first template. Its object keeps the
  // image alive after the first canvas has let go of it.
  CartoonBox otherBox(otherHost);
  const ObjectId c = otherBox.CreateObject(&tmpl, 0, 0);
  EXPECT_EQ(otherBox.Object(c)->sourceImage, own);

  SetPicture(SolidBmp(4, 4, 0x00102030));
  // The objects still hold the old image, so its memory cannot have been reused and a rebuilt
  // image must have another address.
  ASSERT_NE(&tmpl.TemplateImage(), own);
  const ObjectView v = *box->Object(a);
  EXPECT_EQ(v.sourceImage, own);
  ASSERT_EQ(v.sourceImage->width, 16);
  // Index 127 is the last of the 16 x 8 pixels, so the old image is still there to its end.
  EXPECT_EQ(v.sourceImage->frames[0].pixels[16 * 8 - 1], 0x00A0B0C0u);
  // The mask drops the top byte and leaves only the colour to compare.
  EXPECT_EQ(box->RenderRegion({0, 0, 1, 1})->pixels[0] & 0xFFFFFFu, 0xA0B0C0u);
  box->DestroyObjects({a, b});
  EXPECT_EQ(box->PooledImageCount(), 0u);
  // The first canvas's pool is empty by now, and the other canvas can still read the pixels.
  EXPECT_EQ(otherBox.Object(c)->sourceImage->frames[0].pixels[0], 0x00A0B0C0u);
}

struct ZoomCase {
  const char* name;
  int32_t width, height;
  int32_t zoomX, zoomY;
  int32_t expectWidth, expectHeight;
};
void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }

class ZoomSize : public CanvasFixture, public ::testing::WithParamInterface<ZoomCase> {};

// Each side is side * zoom / 1000, with halves rounded up: 101 at 500 gives 50.5 and so 51, 75
// gives 37.5 and so 38. If either side rounds to 0 the object has no size at all, so 100 x 3000 at
// zoom 1 reports a height of 0 and not 3. A factor of zero or less makes the whole call do
// nothing, even when the other factor is usable.
TEST_P(ZoomSize, SizesAreRoundedProducts) {
  const ZoomCase& c = GetParam();
  const ObjectId id = StampSolid(c.width, c.height, 0x00FF00, 0, 0);
  box->SetObjectZoom(id, c.zoomX, c.zoomY);
  EXPECT_EQ(box->GetObjectWidth(id), c.expectWidth) << c.name;
  EXPECT_EQ(box->GetObjectHeight(id), c.expectHeight) << c.name;
  // Zooming back always starts from the untouched source.
  box->SetObjectZoom(id, 1000);
  EXPECT_EQ(box->GetObjectWidth(id), c.width) << c.name;
  EXPECT_EQ(box->GetObjectHeight(id), c.height) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZoomSize,
    ::testing::Values(ZoomCase{"one of 500 rounds half up", 500, 500, 1, 1, 1, 1},
                      ZoomCase{"one of 100 empties", 100, 100, 1, 1, 0, 0},
                      ZoomCase{"500 of 101x75", 101, 75, 500, 500, 51, 38},
                      ZoomCase{"only one axis below a pixel empties", 100, 3000, 1, 1, 0, 0},
                      ZoomCase{"shrink x grow y", 40, 20, 500, 2000, 20, 40},
                      ZoomCase{"grow x shrink y", 40, 20, 1500, 250, 60, 5},
                      ZoomCase{"zero factor changes nothing", 40, 20, 0, 0, 40, 20},
                      ZoomCase{"negative factor changes nothing", 40, 20, -5, 500, 40, 20}),
    ParamCaseName());

TEST_F(ObjectsTest, ZoomRepaintsOldAndNewRectanglesAndIgnoresNoChanges) {
  const ObjectId id = StampSolid(10, 10, 0x00FF00, 3, 4);
  host.ClearRecords();
  // With one factor given, it holds for both axes, as the check of zoomY shows.
  box->SetObjectZoom(id, 500);
  EXPECT_EQ(box->Object(id)->zoomY, 500);
  // The old rectangle comes first, then the new one. Without the old one the strip that the
  // smaller object uncovers would keep its former pixels.
  EXPECT_EQ(host.invalidated, (std::vector<ClientRect>{{3, 4, 13, 14}, {3, 4, 8, 9}}));
  host.ClearRecords();
  // The same zoom again, factors of zero or less and an unknown id must all leave the object and
  // the screen alone.
  box->SetObjectZoom(id, 500, 500);
  box->SetObjectZoom(id, 0, 0);
  box->SetObjectZoom(id, -5, 500);
  box->SetObjectZoom(99, 700);
  EXPECT_TRUE(host.invalidated.empty());
  EXPECT_EQ(box->GetObjectWidth(id), 5);
}

TEST_F(ObjectsTest, TemplateZoomZeroKeepsNaturalSizeAndLaterZoomIsAChange) {
  // A negative template zoom reaches the object as 0, which stands for natural size.
  SetInt(CartoonObject::kZoom, -5);
  const ObjectId id = StampSolid(10, 6, 0x00FF00, 0, 0);
  EXPECT_EQ(box->Object(id)->zoomX, 0);
  EXPECT_EQ(box->GetObjectWidth(id), 10);
  host.ClearRecords();
  // The size stays 10 x 6, but 0 to 1000 counts as a change, so the old and the new rectangle are
  // both repainted.
  box->SetObjectZoom(id, 1000, 1000);
  EXPECT_EQ(host.invalidated.size(), 2u);
  EXPECT_EQ(box->Object(id)->currentImage, box->Object(id)->sourceImage);
}

TEST_F(ObjectsTest, DestructionRaisesItsEventRepaintsAndPlaysTheSound) {
  // The sounds have to be in the template before the object is stamped, as creation takes them
  // from there.
  tmpl.WriteProperty(CartoonObject::kDestroySound, PropertyValue(picture::PictureBytes{9, 8, 7}));
  tmpl.WriteProperty(CartoonObject::kCreateSound, PropertyValue(picture::PictureBytes{1, 2}));
  const ObjectId id = StampSolid(4, 4, 0x00FF00, 1, 1);
  // The creation sound was played once, by the stamp itself. The records are then cleared so that
  // only the destruction is seen.
  EXPECT_EQ(host.sounds, (std::vector<picture::PictureBytes>{{1, 2}}));
  host.ClearRecords();
  box->DestroyObjects({id});
  EXPECT_EQ(host.events, (std::vector<RaisedEvent>{{kObjectWillBeDestroyed, {id}}}));
  EXPECT_EQ(host.invalidated, (std::vector<ClientRect>{{1, 1, 5, 5}}));
  EXPECT_EQ(host.sounds, (std::vector<picture::PictureBytes>{{9, 8, 7}}));
  EXPECT_EQ(box->ObjectCount(), 0u);
  // The object's sounds are held in the pool too, and they must be released with it.
  EXPECT_EQ(box->PooledBlobCount(), 0u);
}

TEST_F(ObjectsTest, HandlerThatDestroysTheObjectStopsTheDestruction) {
  const ObjectId a = StampSolid(4, 4, 0x00FF00, 0, 0);
  const ObjectId b = StampSolid(4, 4, 0x00FF00, 0, 0);
  // Keeps the handler from answering the event of its own nested destruction, which would recurse
  // without end.
  bool nested = false;
  host.onEvent = [&](const RaisedEvent& e) {
    if (e.index == kObjectWillBeDestroyed && e.args[0] == a && !nested) {
      nested = true;
      box->DestroyObjects({a});
    }
  };
  host.ClearRecords();
  box->DestroyObjects({a, b});
  // a's nested destruction raises its own event; the outer one then stops.
  EXPECT_EQ(host.events, (std::vector<RaisedEvent>{{kObjectWillBeDestroyed, {a}},
                                                   {kObjectWillBeDestroyed, {a}},
                                                   {kObjectWillBeDestroyed, {b}}}));
  // One repaint for a and one for b: the outer destruction of a found it gone and did not repaint
  // a second time, then went on to b.
  EXPECT_EQ(host.invalidated.size(), 2u);
  EXPECT_EQ(box->ObjectCount(), 0u);
}

// The event is raised before the object is removed. When the handler closes the window the canvas
// returns from there, so a stays in the list, b is not reached and nothing is repainted.
TEST_F(ObjectsTest, HandlerThatClosesTheWindowStopsAtOnce) {
  const ObjectId a = StampSolid(4, 4, 0x00FF00, 0, 0);
  const ObjectId b = StampSolid(4, 4, 0x00FF00, 0, 0);
  host.onEvent = [&](const RaisedEvent&) { host.windowExists = false; };
  host.ClearRecords();
  box->DestroyObjects({a, b});
  EXPECT_EQ(host.events, (std::vector<RaisedEvent>{{kObjectWillBeDestroyed, {a}}}));
  EXPECT_TRUE(host.invalidated.empty());
  EXPECT_EQ(Order(), (std::vector<ObjectId>{a, b}));
}

}  // namespace
}  // namespace vantrel::canvas::testing

namespace vantrel::canvas::testing {
namespace {

// The current image goes through flip, zoom, trend and light in that order,
// each from the template's settings; the source stays untouched.
struct StepsCase {
  const char* name;
  int32_t turnType, zoom, trendDepth, light;
  // The pixels of the first row after all steps, whose count also fixes the width.
  std::vector<uint32_t> firstRow;
  bool sharesSource = false;  // the steps gave the source's content again
};
void PrintTo(const StepsCase& c, std::ostream* os) { *os << c.name; }

class CurrentImageSteps : public CanvasFixture, public ::testing::WithParamInterface<StepsCase> {};

// The settings go into the template before the stamp, so the steps run while the object is
// created. The first row of the result is compared, and the source's first pixel is read again to
// show that it did not change.
TEST_P(CurrentImageSteps, AppliedInOrderToAPrivateImage) {
  const StepsCase& c = GetParam();
  SetInt(CartoonObject::kTurnType, c.turnType);
  SetInt(CartoonObject::kZoom, c.zoom);
  SetInt(CartoonObject::kTrendDepth, c.trendDepth);
  // White, so that the trend cases brighten every channel.
  SetInt(CartoonObject::kTrendColor, 0xFFFFFF);
  SetInt(CartoonObject::kLight, c.light);
  const ObjectId id = Stamp(Bmp32(2, 1, {0x102030, 0x405060}), 0, 0);
  const ObjectView v = *box->Object(id);
  ASSERT_NE(v.currentImage, nullptr) << c.name;
  const picture::ImageFrame& f = v.currentImage->frames[0];
  std::vector<uint32_t> row(f.pixels.begin(), f.pixels.begin() + v.currentImage->width);
  EXPECT_EQ(row, c.firstRow) << c.name;
  // A step that changes something has to give a separate image, while a result equal to the source
  // is shared with it.
  EXPECT_EQ(v.currentImage == v.sourceImage, c.sharesSource) << c.name;
  EXPECT_EQ(v.sourceImage->frames[0].pixels[0], 0x102030u) << c.name;
}

// The last case fixes the order of trend and light. Channel 0x10 is 16; half way to 255 is 135.5,
// rounded to 136, and 10 percent more is 149.6, so 150 or 0x96. With light first it would be 18
// and then 137, or 0x89. Light 100 doubles a channel, as 0x10 becoming 0x20 shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentImageSteps,
    ::testing::Values(
        StepsCase{"mirror", 1, 1000, 0, 0, {0x405060, 0x102030}},
        StepsCase{"mirror then zoom", 1, 2000, 0, 0, {0x405060, 0x405060, 0x102030, 0x102030}},
        StepsCase{"upside down of one row is the source again",
                  2,
                  1000,
                  0,
                  0,
                  {0x102030, 0x405060},
                  true},
        StepsCase{"brighter", 0, 1000, 0, 100, {0x204060, 0x80A0C0}},
        StepsCase{"half way to white", 0, 1000, 50, 0, {0x889098, 0xA0A8B0}},
        StepsCase{"zoom then half way to white then brighter",
                  0,
                  2000,
                  50,
                  10,
                  {0x969EA7, 0x969EA7, 0xB0B9C2, 0xB0B9C2}}),
    ParamCaseName());

}  // namespace
}  // namespace vantrel::canvas::testing
