// Saving the composition.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/editor/editor_fixture.h"
#include "tests/support/case_names.h"

namespace vantrel::editor::testing {
namespace {

using ::testing::ElementsAre;

TEST_F(EditorTest, SaveWritesNaturalSizeAndRestoresTheView) {
  LoadBackground("photo.jpg", 800, 600);
  LoadWatermark("mark.png", 20, 20);
  Scale(500);
  host.log.clear();
  Save("/out/result");

  ASSERT_EQ(host.dialogs.size(), 3u);
  EXPECT_EQ(host.dialogs.back().type, 1);
  EXPECT_EQ(host.dialogs.back().filter, "BMP文件|*.bmp|JPG文件|*.jpg");
  // The whole background, not less its border strip.
  EXPECT_EQ(host.files["/out/result.bmp"], ToBytes("BMP 800x600"));
  ASSERT_EQ(host.captures.size(), 1u);
  EXPECT_THAT(host.Calls("capture"), ElementsAre("capture(0,0,804,604)"));
  EXPECT_THAT(host.messages, ElementsAre("文件 /out/result.bmp  保持成功"));
  // Disabled and busy around the capture; the view back at zoom 500.
  EXPECT_THAT(host.Calls("write window"),
              ElementsAre("write window.6=true", "write window.6=false"));
  EXPECT_EQ(host.Int(ids::kScaleSlider, prop::kSliderPosition), 500);
  EXPECT_EQ(Background()->zoomX, 500);
  EXPECT_EQ(CanvasWidth(), 404);
  EXPECT_FALSE(host.busy);
  EXPECT_FALSE(host.Flag(ids::kWindowUnit, prop::kDisable));
  const auto& log = host.log;
  const auto at = [&](const std::string& s) {
    return std::find(log.begin(), log.end(), s) - log.begin();
  };
  EXPECT_LT(at("write window.6=true"), at("capture(0,0,804,604)"));
  EXPECT_LT(at("busy(on)"), at("capture(0,0,804,604)"));
  EXPECT_LT(at("capture(0,0,804,604)"), at("write window.6=false"));
  EXPECT_LT(at("busy(off)"), at("message(文件 /out/result.bmp  保持成功)"));
}

TEST_F(EditorTest, SaveAtZoom1000RecreatesWatermarkTwiceAtTarget) {
  LoadBackground("photo.jpg", 800, 600);
  LoadWatermark("mark.png", 20, 20);
  Drag(30, 20);
  host.log.clear();
  Save("/out/a");
  const auto creates = host.Calls("create");
  EXPECT_THAT(creates, ElementsAre(::testing::StartsWith("create(30,20)"),
                                   ::testing::StartsWith("create(30,20)")));
}

// What is saved is what the user sees, at any zoom: the file has the
// watermark at the natural-size target and the view does not jump.
TEST_F(EditorTest, SaveAfterDragAtHalfZoomPutsWatermarkAtTheNaturalSpot) {
  LoadBackground("photo.jpg", 800, 600);
  LoadWatermark("mark.png", 20, 20);
  Scale(500);
  Drag(100, 40);
  ASSERT_EQ(Watermark()->x, 100);
  Save("/out/a");
  ASSERT_EQ(host.captures.size(), 1u);
  const auto& shot = host.captures[0];
  const auto mark = std::find_if(shot.objects.begin(), shot.objects.end(),
                                 [](const FakeObject& o) { return o.layer == 2; });
  ASSERT_NE(mark, shot.objects.end());
  EXPECT_EQ(mark->x, 200);
  EXPECT_EQ(mark->y, 80);
  EXPECT_EQ(mark->zoomX, 1000);
  EXPECT_EQ(Watermark()->x, 100);
  EXPECT_EQ(Watermark()->y, 40);
}

struct NameCase {
  const char* name;
  const char* chosen;
  const char* existing;  // a file that exists before, or ""
  bool answer;           // to a question, if one comes
  const char* question;  // expected question, or ""
  const char* written;   // expected written file, or "" for none
  const char* message;   // expected message, or "" for none
  int32_t entry = 0;     // the dialog's entry chosen: 0 "BMP文件", 1 "JPG文件"
  bool jpeg = false;     // a JPEG is written (else a BMP)
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class SaveNameTest : public EditorTest, public ::testing::WithParamInterface<NameCase> {};

// ".bmp" is appended unless the name has it; a name the dialog did not
// ask about is asked about before it is replaced. A name ending in ".jpg" or
// ".jpeg", or any name chosen with the "JPG文件" entry, is written as a JPEG
// of quality 92 under the name as chosen (".jpg" appended when it has no
// extension).
TEST_P(SaveNameTest, WritesTheRightNameAndAsksWhenNeeded) {
  const NameCase& c = GetParam();
  LoadBackground("photo.jpg", 800, 600);
  if (*c.existing) host.files[c.existing] = ToBytes("old content");
  host.questionAnswers.push_back(c.answer);
  host.dialogEntries.push_back(c.entry);
  const size_t objectsBefore = host.nextId;
  Save(c.chosen);

  if (*c.question) {
    EXPECT_THAT(host.questions, ElementsAre(c.question));
  } else {
    EXPECT_TRUE(host.questions.empty());
  }
  if (*c.written) {
    EXPECT_EQ(host.files[c.written], ToBytes(c.jpeg ? "JPEG 800x600 q92" : "BMP 800x600"));
    EXPECT_EQ(host.Calls("writefile").size(), 1u);
  } else {
    EXPECT_TRUE(host.Calls("writefile").empty());
    EXPECT_TRUE(host.Calls("capture").empty());
    EXPECT_EQ(static_cast<size_t>(host.nextId), objectsBefore);  // the view untouched
  }
  if (*c.existing && std::string(c.existing) != c.written) {
    EXPECT_EQ(host.files[c.existing], ToBytes("old content"));
  }
  if (*c.message) {
    EXPECT_THAT(host.messages, ElementsAre(c.message));
  } else {
    EXPECT_TRUE(host.messages.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveNameTest,
    ::testing::Values(NameCase{"PlainNameGetsSuffix", "/o/result", "", false, "", "/o/result.bmp",
                               "文件 /o/result.bmp  保持成功"},
                      NameCase{"ExistingBmpIsNotDoubled", "/o/old.bmp", "/o/old.bmp", false, "",
                               "/o/old.bmp", "文件 /o/old.bmp  保持成功"},
                      NameCase{"SuffixInAnyCase", "/o/OLD.BmP", "", false, "", "/o/OLD.BmP",
                               "文件 /o/OLD.BmP  保持成功"},
                      NameCase{"JpgNameWritesJpeg", "/o/photo.jpg", "", false, "", "/o/photo.jpg",
                               "文件 /o/photo.jpg  保持成功", 0, true},
                      NameCase{"JpegNameInAnyCaseWritesJpeg", "/o/photo.JPeG", "", false, "",
                               "/o/photo.JPeG", "文件 /o/photo.JPeG  保持成功", 0, true},
                      NameCase{"JpgEntryAppendsJpg", "/o/photo", "", false, "", "/o/photo.jpg",
                               "文件 /o/photo.jpg  保持成功", 1, true},
                      NameCase{"JpgEntryKeepsAnExtension", "/o/photo.jpg", "", false, "",
                               "/o/photo.jpg", "文件 /o/photo.jpg  保持成功", 1, true},
                      NameCase{"JpgEntryNameWithOtherExtension", "/o/v1.2/shot.png", "", false, "",
                               "/o/v1.2/shot.png", "文件 /o/v1.2/shot.png  保持成功", 1, true},
                      NameCase{"JpgEntryDotInFolderOnly", "/o/v1.2/shot", "", false, "",
                               "/o/v1.2/shot.jpg", "文件 /o/v1.2/shot.jpg  保持成功", 1, true},
                      NameCase{"JpgEntryAppendedNameExistsYes", "/o/photo", "/o/photo.jpg", true,
                               "文件 /o/photo.jpg 已存在，要替换吗？", "/o/photo.jpg",
                               "文件 /o/photo.jpg  保持成功", 1, true},
                      NameCase{"JpgEntryAppendedNameExistsNo", "/o/photo", "/o/photo.jpg", false,
                               "文件 /o/photo.jpg 已存在，要替换吗？", "", "", 1, true},
                      NameCase{"BmpEntryOtherNameStaysBmp", "/o/photo.png", "", false, "",
                               "/o/photo.png.bmp", "文件 /o/photo.png.bmp  保持成功"},
                      NameCase{"ChosenNameExistingIsNotAskedAgain", "/o/photo", "/o/photo", false,
                               "", "/o/photo.bmp", "文件 /o/photo.bmp  保持成功"},
                      NameCase{"UnseenNameExistsYes", "/o/photo", "/o/photo.bmp", true,
                               "文件 /o/photo.bmp 已存在，要替换吗？", "/o/photo.bmp",
                               "文件 /o/photo.bmp  保持成功"},
                      NameCase{"UnseenNameExistsNo", "/o/photo", "/o/photo.bmp", false,
                               "文件 /o/photo.bmp 已存在，要替换吗？", "", ""}),
    vantrel::testing::ParamCaseName());

// A capture that is empty or a write that fails is reported, and the
// file that stood there stays.
TEST_F(EditorTest, FailedWriteIsReportedAndLeavesTheFile) {
  LoadBackground("photo.jpg", 800, 600);
  host.files["/o/a.bmp"] = ToBytes("old content");
  host.failingWrites.insert("/o/a.bmp");
  host.questionAnswers.push_back(true);
  Save("/o/a");
  EXPECT_THAT(host.messages, ElementsAre("文件 /o/a.bmp  保存失败"));
  EXPECT_EQ(host.files["/o/a.bmp"], ToBytes("old content"));
  EXPECT_FALSE(host.busy);
  EXPECT_FALSE(host.Flag(ids::kWindowUnit, prop::kDisable));
}

TEST_F(EditorTest, EmptyCaptureIsReportedAndWritesNothing) {
  LoadBackground("photo.jpg", 800, 600);
  host.captureOverride = Bytes{};
  Save("/o/a");
  EXPECT_THAT(host.messages, ElementsAre("文件 /o/a.bmp  保存失败"));
  EXPECT_TRUE(host.Calls("writefile").empty());
  EXPECT_EQ(host.files.count("/o/a.bmp"), 0u);
}

struct NothingCase {
  const char* name;
  int32_t bgWidth;  // -1: no background load at all
  int32_t bgHeight;
};

void PrintTo(const NothingCase& c, std::ostream* os) { *os << c.name; }

class NothingToSaveTest : public EditorTest, public ::testing::WithParamInterface<NothingCase> {};

// Without a background picture there is nothing to save: a message,
// no dialog, nothing else.
TEST_P(NothingToSaveTest, AsksForABackgroundFirst) {
  const NothingCase& c = GetParam();
  if (c.bgWidth >= 0) LoadBackground("bg", c.bgWidth, c.bgHeight);
  LoadWatermark("mark.png", 20, 20);
  const size_t dialogs = host.dialogs.size();
  const EditorState before = editor.state();
  host.log.clear();
  Save("/o/a");
  EXPECT_THAT(host.Changes(), ElementsAre("message(请先载入背景图)"));
  EXPECT_EQ(host.dialogs.size(), dialogs);
  EXPECT_EQ(editor.state().WatermarkId, before.WatermarkId);
}

INSTANTIATE_TEST_SUITE_P(Cases, NothingToSaveTest,
                         ::testing::Values(NothingCase{"NeverLoaded", -1, 0},
                                           NothingCase{"Undecodable", 0, 0}),
                         vantrel::testing::ParamCaseName());

// A background zoomed down to nothing on screen is still there to save.
TEST_F(EditorTest, BackgroundShrunkToNothingByTheZoomIsStillSaved) {
  LoadBackground("small.jpg", 400, 300);
  Scale(1);  // 0.4 x 0.3 pixels: the zoomed image is empty
  ASSERT_EQ(Background()->Width(), 0);
  Save("/out/small");
  EXPECT_THAT(host.messages, ElementsAre("文件 /out/small.bmp  保持成功"));
  EXPECT_EQ(host.files["/out/small.bmp"], ToBytes("BMP 400x300"));
  EXPECT_EQ(host.Int(ids::kScaleSlider, prop::kSliderPosition), 1);
}

struct SuggestionCase {
  const char* name;
  const char* background;  // the path the background was loaded from
  const char* lastOpened;  // the file opened last (the watermark), or ""
  const char* suggested;
};

void PrintTo(const SuggestionCase& c, std::ostream* os) { *os << c.name; }

class SaveSuggestionTest : public EditorTest,
                           public ::testing::WithParamInterface<SuggestionCase> {};

// The save dialog suggests the background's name with the first
// entry's extension in the background's folder, at the first entry, not
// the name of the file opened last (often the watermark, so that Enter
// wrote "logo.png.bmp" beside the inputs).
TEST_P(SaveSuggestionTest, SuggestsTheBackgroundsNameAsBmp) {
  const SuggestionCase& c = GetParam();
  LoadBackground(c.background, 800, 600);
  if (*c.lastOpened) LoadWatermark(c.lastOpened, 20, 20);
  host.Set(ids::kCommonDialog, prop::kDialogFilterIndex, 1);  // the last save chose JPG
  host.dialogAnswers.push_back(std::nullopt);
  editor.OnSaveClicked();
  ASSERT_FALSE(host.dialogs.empty());
  EXPECT_EQ(host.dialogs.back().type, 1);
  EXPECT_EQ(host.dialogs.back().fileName, c.suggested);
  EXPECT_EQ(host.dialogs.back().filterIndex, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveSuggestionTest,
    ::testing::Values(SuggestionCase{"AfterTheWatermark", "/pics/holiday/photo.jpg",
                                     "/logos/logo.png", "/pics/holiday/photo.bmp"},
                      SuggestionCase{"NoExtension", "/pics/scan", "", "/pics/scan.bmp"},
                      SuggestionCase{"DotInTheFolderOnly", "/pics/v1.2/scan", "",
                                     "/pics/v1.2/scan.bmp"},
                      SuggestionCase{"TwoDots", "/pics/a.b.png", "", "/pics/a.b.bmp"},
                      SuggestionCase{"HiddenName", "/pics/.photo", "", "/pics/.photo.bmp"},
                      SuggestionCase{"BmpBackground", "/pics/old.BMP", "", "/pics/old.bmp"}),
    vantrel::testing::ParamCaseName());

// Every cancelled dialog changes nothing but the dialog's own settings.
struct CancelCase {
  const char* name;
  void (Editor::*handler)();
  int32_t type;
  const char* filter;
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class CancelTest : public EditorTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, CancelledDialogChangesNothing) {
  const CancelCase& c = GetParam();
  LoadBackground("photo.jpg", 800, 600);
  LoadWatermark("mark.png", 20, 20);
  Scale(600);
  Drag(30, 20);
  const EditorState before = editor.state();
  const auto objects = host.objects;
  host.log.clear();
  host.dialogAnswers.push_back(std::nullopt);
  (editor.*c.handler)();
  std::vector<std::string> expected;
  if (c.type == 1) {
    // The save dialog suggests the background's name as a BMP, at its first entry.
    expected = {"write dialog.10=\"photo.bmp\"", "write dialog.12=0"};
  }
  expected.push_back("write dialog.8=" + std::to_string(c.type));
  expected.push_back(std::string("write dialog.11=\"") + c.filter + "\"");
  expected.push_back("dialog->cancel");
  EXPECT_EQ(host.Changes(), expected);
  EXPECT_EQ(editor.state().WatermarkId, before.WatermarkId);
  EXPECT_EQ(editor.state().BackgroundId, before.BackgroundId);
  EXPECT_EQ(editor.state().TargetX, before.TargetX);
  EXPECT_EQ(editor.state().OriginX, before.OriginX);
  EXPECT_EQ(host.objects.size(), objects.size());
  EXPECT_EQ(host.Int(ids::kScaleSlider, prop::kSliderPosition), 600);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CancelTest,
    ::testing::Values(
        CancelCase{"LoadBackground", &Editor::OnLoadBackgroundClicked, 0, kPictureFilter},
        CancelCase{"LoadWatermark", &Editor::OnLoadWatermarkClicked, 0, kPictureFilter},
        CancelCase{"Save", &Editor::OnSaveClicked, 1, kSaveFilter}),
    vantrel::testing::ParamCaseName());

// The busy pointer is on while a picture loads or a save runs, and off
// again on every way out.
TEST_F(EditorTest, BusyPointerIsSwitchedOffOnEveryPath) {
  struct Step {
    const char* name;
    std::function<void()> run;
    bool busyExpected;
  };
  const std::vector<Step> steps = {
      {"background", [&] { LoadBackground("photo.jpg", 800, 600); }, true},
      {"watermark", [&] { LoadWatermark("mark.png", 20, 20); }, true},
      {"missing background",
       [&] {
         host.dialogAnswers.push_back("/none");
         editor.OnLoadBackgroundClicked();
         LoadBackground("photo.jpg", 800, 600);
       },
       true},
      {"save", [&] { Save("/o/a"); }, true},
      {"failing save",
       [&] {
         host.failingWrites.insert("/o/b.bmp");
         Save("/o/b");
       },
       true},
      {"declined save",
       [&] {
         host.files["/o/c.bmp"] = {};
         Save("/o/c");
       },
       false},
      {"cancelled load",
       [&] {
         host.dialogAnswers.push_back(std::nullopt);
         editor.OnLoadWatermarkClicked();
       },
       false},
  };
  for (const auto& s : steps) {
    host.busyChanges = 0;
    s.run();
    EXPECT_FALSE(host.busy) << s.name;
    EXPECT_EQ(host.busyChanges % 2, 0) << s.name;
    EXPECT_EQ(host.busyChanges > 0, s.busyExpected) << s.name;
  }
}

// A JPEG save carries the metadata of the background shown (the last one
// that loaded), never of the watermark; a BMP save asks for none.
TEST_F(EditorTest, JpegSaveTakesTheMetadataOfTheBackgroundShown) {
  LoadBackground("/p/first.jpg", 80, 60);
  LoadWatermark("/p/mark.png", 10, 10);
  host.dialogEntries.push_back(1);
  Save("/o/one");
  LoadBackground("/p/second.jpg", 80, 60);
  host.dialogAnswers.push_back("/p/missing.jpg");  // not there: it does not load
  editor.OnLoadBackgroundClicked();
  host.dialogEntries.push_back(1);
  Save("/o/two");
  host.dialogEntries.push_back(0);
  Save("/o/three");
  EXPECT_THAT(host.jpegMetadataFrom, ElementsAre("/p/first.jpg", "/p/second.jpg"));
  EXPECT_EQ(host.Calls("writefile").size(), 3u);
}

// A JPEG background saved as JPEG asks the host for the file stamped block
// by block, with the background's own bytes, and writes what it gives;
// when it gives nothing, or for other backgrounds and BMP saves, the
// composition is captured as before.
struct BlockSaveCase {
  const char* name;
  bool jpegBackground;  // the file's bytes start as a JPEG's
  const char* chosen;
  const char* blockResult;  // what the host's block stamp gives ("" nothing)
  bool asksForBlocks;
  const char* written;
};
void PrintTo(const BlockSaveCase& c, std::ostream* os) { *os << c.name; }

const BlockSaveCase kBlockSaveCases[] = {
    {"JpegBackgroundToJpeg", true, "/out/r.jpg", "BLOCKS", true, "BLOCKS"},
    {"JpegBackgroundToJpegBlocksRefused", true, "/out/r.jpg", "", true, "JPEG 800x600 q92"},
    {"JpegBackgroundToBmp", true, "/out/r.bmp", "BLOCKS", false, "BMP 800x600"},
    {"OtherBackgroundToJpeg", false, "/out/r.jpg", "BLOCKS", false, "JPEG 800x600 q92"},
};

class BlockSaveTest : public EditorTest, public ::testing::WithParamInterface<BlockSaveCase> {};

TEST_P(BlockSaveTest, JpegBackgroundKeepsItsFileWhereTheHostCan) {
  const BlockSaveCase& c = GetParam();
  // The fake's file bytes are its name: this one starts as a JPEG does.
  const std::string background = c.jpegBackground ? "\xFF\xD8\xFFphoto.jpg" : "photo.bmp";
  LoadBackground(background, 800, 600);
  LoadWatermark("mark.png", 20, 20);
  host.blockStampResult = ToBytes(c.blockResult);
  host.log.clear();
  Save(c.chosen);
  // The background's bytes and object; the watermark as it stands at the
  // save (stamped anew there at natural size).
  const std::string asked = "blocks(" + std::to_string(background.size()) + "," +
                            std::to_string(editor.state().BackgroundId) + ",";
  if (c.asksForBlocks) {
    const std::vector<std::string> calls = host.Calls("blocks");
    ASSERT_EQ(calls.size(), 1u) << c.name;
    EXPECT_EQ(calls[0].rfind(asked, 0), 0u) << c.name << ": " << calls[0];
    EXPECT_NE(calls[0], asked + "0)") << c.name << ": the watermark is named";
  } else {
    EXPECT_TRUE(host.Calls("blocks").empty()) << c.name;
  }
  EXPECT_EQ(host.files[c.chosen], ToBytes(c.written)) << c.name;
  EXPECT_THAT(host.messages.back(), std::string("文件 ") + c.chosen + "  保持成功") << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockSaveTest, ::testing::ValuesIn(kBlockSaveCases),
                         vantrel::testing::ParamCaseName());

}  // namespace
}  // namespace vantrel::editor::testing
