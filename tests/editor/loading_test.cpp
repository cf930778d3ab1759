// Loading the background and the watermark.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/editor/editor_fixture.h"
#include "tests/support/case_names.h"

namespace vantrel::editor::testing {
namespace {

using ::testing::ElementsAre;

// Checks what a picture load does to the editor's state, the canvas objects, the control
// properties and the messages. The fixture's load helpers register a file, queue it as the
// dialog's answer and call the click handler; the tests then look at what the fake host recorded.
// Background and watermark are stamped from the same template, so many cases check that loading
// one does not disturb the other. The failure cases go further and compare a snapshot taken before
// the load with the state after it. An answer must be queued before the click, because an empty
// queue cancels the dialog.
TEST_F(EditorTest, BackgroundLoadResetsSliderAndOriginAndSizesCanvas) {
  // Start values that differ from the expected ones, so the checks below can pass only if the load
  // resets them. Set does not log, which leaves the editor's own writes alone in the list.
  host.Set(ids::kScaleSlider, prop::kSliderMinimum, 5);
  host.Set(ids::kScaleSlider, prop::kSliderMaximum, 300);
  host.Set(ids::kScaleSlider, prop::kSliderPosition, 300);
  editor.state().OriginX = 7;
  editor.state().OriginY = 8;
  LoadBackground("/pics/photo.jpg", 800, 600);

  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].type, 0);
  EXPECT_EQ(host.dialogs[0].filter, "图像文件|*.bmp;*.jpg;*.gif;*.png");
  // ElementsAre fixes the order too, 18 before 17 before 19, and allows no further write to this
  // slider.
  EXPECT_THAT(host.Calls("write slider2"),
              ElementsAre("write slider2.18=1000", "write slider2.17=1", "write slider2.19=1000"));
  EXPECT_EQ(editor.state().OriginX, 0);
  EXPECT_EQ(editor.state().OriginY, 0);
  ASSERT_NE(Background(), nullptr);
  EXPECT_EQ(Background()->x, 0);
  EXPECT_EQ(Background()->y, 0);
  EXPECT_EQ(Background()->picture, ToBytes("/pics/photo.jpg"));
  // The canvas is 4 larger than the 800 x 600 picture in each direction.
  EXPECT_EQ(CanvasWidth(), 804);
  EXPECT_EQ(CanvasHeight(), 604);
}

TEST_F(EditorTest, WatermarkBeforeBackgroundGoesToOrigin) {
  LoadWatermark("/pics/mark.png", 64, 32);
  ASSERT_NE(Watermark(), nullptr);
  EXPECT_EQ(Watermark()->x, 0);
  EXPECT_EQ(Watermark()->y, 0);
  // Equals the 50 that the fake's constructor stores for the transparency slider.
  EXPECT_EQ(Watermark()->alpha, 50);
  // The tests find watermarks on layer 2 and backgrounds on layer 1.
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

enum class Loaded { kBackground, kWatermark };
// One way for a load to fail. The message is compared in full, so it includes the path and the
// reason.
struct FailedLoadCase {
  const char* name;
  Loaded what;
  const char* path;
  bool exists;          // a file of bytes that do not decode (else missing)
  const char* message;  // shown
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const FailedLoadCase& c, std::ostream* os) { *os << c.name; }

class FailedLoadTest : public EditorTest, public ::testing::WithParamInterface<FailedLoadCase> {};

// What shows: each object's place, zoom and picture.
std::vector<std::string> Shown(const FakeEditorHost& host) {
  // The id is part of the text, so destroying an object and stamping an identical one in its place
  // counts as a change.
  std::vector<std::string> out;
  for (const FakeObject& o : host.objects)
    out.push_back(std::to_string(o.id) + "@" + std::to_string(o.x) + "," + std::to_string(o.y) +
                  " z" + std::to_string(o.zoomX) + " L" + std::to_string(o.layer) + " " +
                  std::string(o.picture.begin(), o.picture.end()));
  return out;
}

// A file that cannot be read or decoded is reported as
// "文件 <name>  载入失败" with the reason, and the background, the watermark,
// the zoom and the scrolling stay as they were: a later save still saves
// the background, a later zoom still shows the watermark.
TEST_P(FailedLoadTest, ReportsAndKeepsEverything) {
  const FailedLoadCase& c = GetParam();
  // The set-up moves zoom, watermark position and scrolling away from their start values; a failed
  // load that reset any of them would otherwise go unnoticed.
  LoadBackground("/pics/photo.jpg", 1600, 1200);
  LoadWatermark("/pics/mark.png", 64, 32);
  Scale(500);
  Drag(30, 20);
  // Set only stores the position, as a user's scroll would; the handler call makes the editor act
  // on it.
  host.Set(ids::kHScrollBar, prop::kScrollPosition, 50);
  editor.OnHorizontalScroll();
  // A copy, since state() refers to the live object that the load may change.
  const EditorState before = editor.state();
  const std::vector<std::string> shown = Shown(host);
  std::vector<PropertyValue> properties;
  // The template's picture, colour and zoom are watched as well: later watermarks are stamped from
  // them, so a failed background must not stay behind there.
  const std::pair<uint32_t, int32_t> watched[] = {{ids::kCanvas, prop::kLeft},
                                                  {ids::kCanvas, prop::kTop},
                                                  {ids::kCanvas, prop::kWidth},
                                                  {ids::kCanvas, prop::kHeight},
                                                  {ids::kScaleSlider, prop::kSliderPosition},
                                                  {ids::kScaleSlider, prop::kSliderMinimum},
                                                  {ids::kHScrollBar, prop::kScrollPosition},
                                                  {ids::kHScrollBar, prop::kScrollMaximum},
                                                  {ids::kHScrollBar, prop::kDisable},
                                                  {ids::kVScrollBar, prop::kDisable},
                                                  {ids::kTemplate, prop::kTemplatePicture},
                                                  {ids::kTemplate, prop::kTemplateTransparentColor},
                                                  {ids::kTemplate, prop::kTemplateZoom}};
  for (const auto& [control, number] : watched) properties.push_back(host.Get(control, number));

  // These bytes are not registered with AddPicture, so the template gets size 0 x 0. Without the
  // file, ReadFileBytes returns no bytes, which leads to the other reason text.
  if (c.exists) host.files[c.path] = ToBytes("plain text, no picture");
  host.dialogAnswers.push_back(c.path);
  if (c.what == Loaded::kBackground)
    editor.OnLoadBackgroundClicked();
  else
    editor.OnLoadWatermarkClicked();

  EXPECT_THAT(host.messages, ElementsAre(c.message));
  EXPECT_FALSE(host.busy);
  EXPECT_EQ(editor.state().BackgroundId, before.BackgroundId);
  EXPECT_EQ(editor.state().WatermarkId, before.WatermarkId);
  EXPECT_EQ(editor.state().TargetX, before.TargetX);
  EXPECT_EQ(editor.state().OriginX, before.OriginX);
  EXPECT_EQ(Shown(host), shown);
  for (size_t i = 0; i < properties.size(); ++i)
    EXPECT_EQ(host.Get(watched[i].first, watched[i].second), properties[i])
        << FakeEditorHost::Name(watched[i].first) << "." << watched[i].second;

  // Works on after the failure, to show that the kept ids still belong to usable objects.
  Scale(250);
  ASSERT_NE(Watermark(), nullptr);
  EXPECT_EQ(Watermark()->picture, ToBytes("/pics/mark.png"));
  // ElementsAre matches the whole list, so the failure message has to go before the save is
  // checked.
  host.messages.clear();
  Save("/out/a");
  EXPECT_THAT(host.messages, ElementsAre("文件 /out/a.bmp  保持成功"));
  // The saved picture has the full 1600 x 1200 although the zoom is 250 at this point.
  EXPECT_EQ(host.files["/out/a.bmp"], ToBytes("BMP 1600x1200"));
}

// An unreadable file has a fixed reason, while an undecodable one shows the fake's failureReason,
// "损坏".
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedLoadTest,
    ::testing::Values(FailedLoadCase{"MissingBackground", Loaded::kBackground, "/nowhere/bg.jpg",
                                     false, "文件 /nowhere/bg.jpg  载入失败：文件无法读取或为空"},
                      FailedLoadCase{"UndecodableBackground", Loaded::kBackground,
                                     "/pics/notes.txt", true,
                                     "文件 /pics/notes.txt  载入失败：损坏"},
                      FailedLoadCase{"MissingWatermark", Loaded::kWatermark, "/nowhere/mark.png",
                                     false, "文件 /nowhere/mark.png  载入失败：文件无法读取或为空"},
                      FailedLoadCase{"UndecodableWatermark", Loaded::kWatermark, "/pics/notes.txt",
                                     true, "文件 /pics/notes.txt  载入失败：损坏"}),
    vantrel::testing::ParamCaseName());

TEST_F(EditorTest, FailureWithoutAReasonSaysOnlyThatItFailed) {
  host.failureReason.clear();
  host.files["/pics/notes.txt"] = ToBytes("plain text");
  host.dialogAnswers.push_back("/pics/notes.txt");
  editor.OnLoadBackgroundClicked();
  // Without a reason the colon goes too, not just the text after it.
  EXPECT_THAT(host.messages, ElementsAre("文件 /pics/notes.txt  载入失败"));
  EXPECT_EQ(editor.state().BackgroundId, 0);
  host.messages.clear();
  // Saving reports that there is no background, so the failed first load has not left a
  // half-loaded one.
  editor.OnSaveClicked();
  EXPECT_THAT(host.messages, ElementsAre(kNoBackgroundMessage));
}

// The watermark keeps its own picture through a background load, so a
// later scale change or drag does not turn it into the background.
TEST_F(EditorTest, BackgroundLoadKeepsTheWatermarksPicture) {
  LoadWatermark("mark.png", 64, 32);
  LoadBackground("photo.jpg", 800, 600);
  // New objects copy the template's picture, so the template has to hold the watermark's picture
  // again once the background is stamped.
  EXPECT_EQ(std::get<Bytes>(host.Get(ids::kTemplate, prop::kTemplatePicture)), ToBytes("mark.png"));
  Scale(500);
  EXPECT_EQ(Watermark()->picture, ToBytes("mark.png"));
  Drag(5, 5);
  EXPECT_EQ(Watermark()->picture, ToBytes("mark.png"));
  // 64 x 500 / 1000 = 32: the width follows the watermark's own picture, where the photograph
  // would give 400.
  EXPECT_EQ(Watermark()->Width(), 32);
}

// A scale change shows a watermark even though none was loaded, with the emblem that the template
// starts with at its natural width of 100.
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
  // The template's colour must be back at 0 after the load, or the next watermark would be stamped
  // without a transparent colour.
  EXPECT_EQ(host.Int(ids::kTemplate, prop::kTemplateTransparentColor), 0);
  // The fake decodes again on a colour write as well, so the count depends on the order in which
  // picture and colour are written.
  EXPECT_EQ(host.decodes[ToBytes("photo.jpg")], 1);
  Scale(700);
  EXPECT_EQ(Watermark()->transparentColour, 0);
}

// A background load replaces the previous background.
TEST_F(EditorTest, SecondBackgroundReplacesTheFirst) {
  LoadBackground("one.jpg", 800, 600);
  // Saved now because the second load overwrites BackgroundId.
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

// A watermark target, the size of the next photograph, and where the watermark should end up on
// it.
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
  // Leaves zoom 1000 before the load, so the zoom check further down is not met by chance.
  Scale(500);
  // Set directly and not by dragging, so the case's numbers apply without conversion through the
  // zoom.
  editor.state().TargetX = c.targetX;
  editor.state().TargetY = c.targetY;
  const int32_t before = editor.state().WatermarkId;

  LoadBackground("next.jpg", c.bgWidth, c.bgHeight);
  EXPECT_EQ(editor.state().TargetX, c.expectX);
  EXPECT_EQ(editor.state().TargetY, c.expectY);
  EXPECT_EQ(host.CountOnLayer(2), 1);
  ASSERT_NE(Watermark(), nullptr);
  // The watermark is stamped anew under another id. Together with the count on layer 2 this shows
  // that the old one was destroyed.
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

// A target is kept while x < width and y < height: 799 on a width of 800 stays, 800 does not. One
// coordinate outside resets both, so (10, 700) on a height of 600 becomes (0, 0) and not (10, 0).
INSTANTIATE_TEST_SUITE_P(Cases, BackgroundTargetTest,
                         ::testing::Values(TargetCase{"Inside", 300, 100, 800, 600, 300, 100},
                                           TargetCase{"LastColumnAndRow", 799, 599, 800, 600, 799,
                                                      599},
                                           TargetCase{"AtWidth", 800, 100, 800, 600, 0, 0},
                                           TargetCase{"BeyondHeight", 10, 700, 800, 600, 0, 0}),
                         vantrel::testing::ParamCaseName());

// Unlike a scale change, a background load restamps only a watermark that already exists.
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
  // 101 x 500 / 1000 = 50.5 is cut to 50. Rounding as MulDivRound does would give 51, so positions
  // and image sizes follow different rules.
  EXPECT_EQ(Watermark()->y, 50);
  EXPECT_EQ(Watermark()->zoomX, 500);
}

}  // namespace
}  // namespace vantrel::editor::testing
