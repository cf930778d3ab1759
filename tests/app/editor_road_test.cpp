// The whole road through the real window with the editor bound: pictures
// loaded through the real file dialogs, transparency and zoom with keys on
// the sliders, scrolling with keys, the watermark dragged with the mouse,
// the composition saved through the real save dialog and checked pixel by
// pixel against the blending rule; failed saves, the overwrite question, the
// busy pointer, and the saved bytes against vantrel-stamp's.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <zlib.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/canvas_widget.h"
#include "app/editor_binding.h"
#include "app/main_window.h"
#include "app/qt_editor_host.h"
#include "app/shell.h"
#include "cli/stamp_composition.h"
#include "editor/editor.h"
#include "editor/window_ids.h"
#include "picture/blend.h"
#include "picture/decode.h"
#include "picture/image.h"
#include "picture/picture_metadata.h"
#include "tests/cli/test_pictures.h"
#include "tests/support/metadata_fixtures.h"
#include "tests/support/picture_writers.h"

namespace vantrel::app {
namespace {

using cli::test::Rgb;
using cli::test::Rgba;

// ---- answering the modal dialogs in turn -------------------------------------

// What one modal window was and how it looked when it came.
struct SeenModal {
  bool fileDialog = false;
  bool save = false;  // a save dialog
  QString caption;    // message boxes
  QString text;
  bool busyPointer = false;  // the busy pointer was showing
};

bool BusyPointerShowing() {
  const QCursor* c = QApplication::overrideCursor();
  return c && c->shape() == Qt::WaitCursor;
}

// Answers each modal window that comes, in order, with the next step; a
// modal window beyond the steps is recorded and closed.
class ModalScript {
 public:
  using Step = std::function<void(QWidget*)>;

  ModalScript() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }

  // The file dialog gets `path` in its name field and Return.
  ModalScript& Choose(const QString& path) {
    steps_.push_back([path](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      auto* edit = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
      if (!edit) return modal->close(), void();
      // As typing does: the file picked in the list before (the name the
      // dialog started with) is picked no more.
      if (auto* list = dialog->findChild<QListView*>(QStringLiteral("listView")))
        list->clearSelection();
      edit->setText(path);
      QTest::keyClick(edit, Qt::Key_Return);
    });
    return *this;
  }
  // Any other answer.
  ModalScript& Then(Step step) {
    steps_.push_back(std::move(step));
    return *this;
  }
  // A message box is answered with `button`.
  ModalScript& Press(QMessageBox::StandardButton button) {
    steps_.push_back([button](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QAbstractButton* b = box ? box->button(button) : nullptr;
      if (!b) return modal->close(), void();
      b->click();
    });
    return *this;
  }

  const std::vector<SeenModal>& seen() const { return seen_; }
  size_t unexpected() const { return unexpected_; }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == last_) return;
    last_ = modal;
    SeenModal s;
    s.busyPointer = BusyPointerShowing();
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      s.fileDialog = true;
      s.save = dialog->acceptMode() == QFileDialog::AcceptSave;
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      s.caption = box->windowTitle();
      s.text = box->text();
    }
    seen_.push_back(s);
    if (steps_.empty()) {
      ++unexpected_;
      modal->close();
      return;
    }
    const Step step = std::move(steps_.front());
    steps_.pop_front();
    step(modal);
  }

  QTimer timer_;
  std::deque<Step> steps_;
  QPointer<QWidget> last_;
  std::vector<SeenModal> seen_;
  size_t unexpected_ = 0;
};

// ---- pictures -----------------------------------------------------------------

constexpr int32_t kBackgroundWidth = 800;
constexpr int32_t kBackgroundHeight = 600;
constexpr int32_t kWatermarkWidth = 120;
constexpr int32_t kWatermarkHeight = 80;

Rgb BackgroundPixel(int32_t x, int32_t y) {
  return Rgb{static_cast<uint8_t>(x * 255 / kBackgroundWidth),
             static_cast<uint8_t>(y * 255 / kBackgroundHeight),
             static_cast<uint8_t>(((x / 16 + y / 16) % 2) * 120 + 60)};
}

// Columns 0..19 invisible, 20..39 half see-through, the rest opaque; every
// third band of ten rows pure black, which shows: the picture has
// transparency of its own, so black is not its transparent colour.
Rgba WatermarkPixel(int32_t x, int32_t y) {
  const auto a = static_cast<uint8_t>(x < 20 ? 0 : x < 40 ? 128 : 255);
  if ((y / 10) % 3 == 0) return Rgba{0, 0, 0, a};
  return Rgba{230, static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 3), a};
}

// The composition the saved file must hold: the background as decoded for
// the canvas (no transparent colour), the watermark (black transparent
// unless it has transparency of its own) at (left, top) with the
// transparency, by the blending rule.
std::vector<uint32_t> Composed(const std::vector<uint8_t>& background,
                               const std::vector<uint8_t>& watermark, int32_t left, int32_t top,
                               int32_t transparency) {
  const picture::CanvasImage bg = picture::DecodePicture(background, picture::NoColour, false);
  const picture::CanvasImage wm =
      picture::DecodePicture(watermark, 0x000000, false, nullptr, picture::DecodeLimits{},
                             picture::OwnTransparency::kKeep);
  if (!bg.usable() || !wm.usable()) return {};
  const size_t n = static_cast<size_t>(bg.width) * bg.height;
  std::vector<uint32_t> out(n);
  for (size_t i = 0; i < n; ++i)
    out[i] = picture::BlendPixel(0, bg.frames[0].pixels[i], 0, false, 0);
  const picture::ImageFrame& f = wm.frames[0];
  const bool hasTransparent = f.transparentColour != picture::NoColour;
  const uint32_t transparentPixel = picture::ColourToPixel(f.transparentColour);
  const int64_t a = picture::MulDivRound(transparency, 255, 100);
  for (int32_t y = 0; y < wm.height; ++y) {
    for (int32_t x = 0; x < wm.width; ++x) {
      const int32_t dx = left + x, dy = top + y;
      if (dx < 0 || dy < 0 || dx >= bg.width || dy >= bg.height) continue;
      uint32_t& d = out[static_cast<size_t>(dy) * bg.width + dx];
      d = picture::BlendPixel(d, f.pixels[static_cast<size_t>(y) * wm.width + x], a, hasTransparent,
                              transparentPixel);
    }
  }
  return out;
}

std::string Where(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }

// ---- the window with the editor -----------------------------------------------

// The real host, noting whether the busy pointer shows while files are read
// and written.
class WatchedHost : public QtEditorHost {
 public:
  using QtEditorHost::QtEditorHost;
  editor::Bytes ReadFileBytes(const std::string& path) override {
    busyWhileReading.push_back(BusyPointerShowing());
    return QtEditorHost::ReadFileBytes(path);
  }
  bool WriteFileBytes(const std::string& path, const editor::Bytes& bytes) override {
    busyWhileWriting.push_back(BusyPointerShowing());
    return QtEditorHost::WriteFileBytes(path, bytes);
  }
  std::vector<bool> busyWhileReading;
  std::vector<bool> busyWhileWriting;
};

class EditorRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    shell_ = std::make_unique<Shell>();
    host_ = std::make_unique<WatchedHost>(*shell_);
    editor_ = std::make_unique<editor::Editor>(*host_);
    BindEditor(*shell_, *editor_);
    ASSERT_TRUE(shell_->Start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell_->mainWindow()));

    jpeg_ = cli::test::MakeJpeg(kBackgroundWidth, kBackgroundHeight, 90, BackgroundPixel);
    png_ = cli::test::MakePngRgba(kWatermarkWidth, kWatermarkHeight, WatermarkPixel);
    backgroundPath_ = Path("背景.jpg");
    watermarkPath_ = Path("水印.png");
    cli::test::WriteAll(backgroundPath_.toStdString(), jpeg_);
    cli::test::WriteAll(watermarkPath_.toStdString(), png_);
  }
  void TearDown() override {
    shell_.reset();
    editor_.reset();
    host_.reset();
  }

  QString Path(const char* name) const { return folder_.filePath(QString::fromUtf8(name)); }
  QWidget* Widget(uint32_t id) { return shell_->mainWindow()->FindControl(id)->widget(); }
  CanvasWidget* Canvas() { return shell_->mainWindow()->canvas(); }
  canvas::CartoonBox& Box() { return Canvas()->box(); }
  const editor::EditorState& State() const { return editor_->state(); }
  int32_t ReadInt(uint32_t id, int32_t number) {
    const PropertyValue v = shell_->ReadProperty(ids::kMainWindow, id, number);
    return std::holds_alternative<int32_t>(v) ? std::get<int32_t>(v) : -999999;
  }

  void Click(uint32_t button) { QTest::mouseClick(Widget(button), Qt::LeftButton); }
  void Keys(uint32_t control, Qt::Key key, int times) {
    for (int i = 0; i < times; ++i) QTest::keyClick(Widget(control), key);
  }

  // Both pictures through the open dialogs.
  void LoadPictures() {
    ModalScript script;
    script.Choose(backgroundPath_).Choose(watermarkPath_);
    Click(ids::kLoadBackgroundButton);
    Click(ids::kLoadWatermarkButton);
    ASSERT_EQ(script.seen().size(), 2u);
    EXPECT_EQ(script.unexpected(), 0u);
  }

  // A point of the current watermark, in the canvas's client coordinates,
  // as near its middle as there is one, around which the canvas hits the
  // watermark in every direction: a drag in one-pixel steps keeps the
  // pointer on it.
  QPoint GrabPoint() {
    const int32_t id = State().WatermarkId;
    const int32_t left = Box().GetObjectLeft(id), top = Box().GetObjectTop(id);
    const int32_t w = Box().GetObjectWidth(id), h = Box().GetObjectHeight(id);
    auto solid = [&](int32_t x, int32_t y) {
      for (int32_t dy = -1; dy <= 2; ++dy)
        for (int32_t dx = -1; dx <= 2; ++dx)
          if (Box().ObjectAtPoint(x + dx, y + dy) != id) return false;
      return true;
    };
    for (int32_t y = top + h / 2; y < top + h; ++y)
      for (int32_t x = left + w / 2; x < left + w; ++x)
        if (solid(x, y)) return {x, y};
    ADD_FAILURE() << "no point of the watermark is hit";
    return {left, top};
  }

  // Presses on the watermark, moves the pointer one pixel (the first move
  // records the anchor), then by `offset` more in one-pixel steps, as a
  // hand's mouse does it (a pointer that left the watermark would end the
  // drag), and releases.
  void Drag(QPoint offset) {
    const QPoint inset(2, 2);
    const QPoint grab = GrabPoint() + inset;
    QWidget* canvas = Canvas();
    QTest::mouseMove(canvas, grab);  // the pointer itself goes there
    QTest::mousePress(canvas, Qt::LeftButton, {}, grab);
    ASSERT_EQ(State().Dragging, 1);
    QPoint at = grab + QPoint(1, 1);
    QTest::mouseMove(canvas, at);
    const QPoint end = at + offset;
    while (at != end) {
      at +=
          QPoint((end.x() > at.x()) - (end.x() < at.x()), (end.y() > at.y()) - (end.y() < at.y()));
      QTest::mouseMove(canvas, at);
    }
    ASSERT_EQ(State().Dragging, 1) << "the pointer stayed on the watermark";
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, end);
    EXPECT_EQ(State().Dragging, 0) << "released on the watermark";
  }

  // Saves through the save dialog under `chosen`, answering the questions
  // that come with `answers`; returns what was seen.
  std::vector<SeenModal> Save(const QString& chosen,
                              std::vector<QMessageBox::StandardButton> answers) {
    ModalScript script;
    script.Choose(chosen);
    for (QMessageBox::StandardButton b : answers) script.Press(b);
    Click(ids::kSaveButton);
    EXPECT_EQ(script.unexpected(), 0u);
    return script.seen();
  }

  QTemporaryDir folder_;
  std::unique_ptr<Shell> shell_;
  std::unique_ptr<WatchedHost> host_;
  std::unique_ptr<editor::Editor> editor_;
  std::vector<uint8_t> jpeg_;
  std::vector<uint8_t> png_;
  QString backgroundPath_;
  QString watermarkPath_;
};

TEST_F(EditorRoadTest, WhatIsSavedIsTheCompositionAtNaturalSize) {
  LoadPictures();
  ASSERT_EQ(Box().GetObjectWidth(State().BackgroundId), kBackgroundWidth);
  EXPECT_EQ(ReadInt(ids::kCanvas, 2), kBackgroundWidth + 4) << "the whole picture inside the edge";
  EXPECT_EQ(ReadInt(ids::kCanvas, 3), kBackgroundHeight + 4);
  EXPECT_TRUE(Widget(ids::kHScrollBar)->isEnabled());
  ASSERT_EQ(Box().GetObjectWidth(State().WatermarkId), kWatermarkWidth);

  // Transparency 50 -> 27 with keys: Page Up goes 5 down, Left 1.
  Keys(ids::kTransparencySlider, Qt::Key_PageUp, 4);
  Keys(ids::kTransparencySlider, Qt::Key_Left, 3);
  ASSERT_EQ(ReadInt(ids::kTransparencySlider, 19), 27);
  EXPECT_EQ(Box().Object(State().WatermarkId)->alpha, 27);

  // A drag at zoom 1000, then one with the view scrolled.
  Drag({300, 200});
  EXPECT_EQ(State().TargetX, 300);
  EXPECT_EQ(State().TargetY, 200);
  Keys(ids::kHScrollBar, Qt::Key_PageDown, 10);
  Keys(ids::kVScrollBar, Qt::Key_PageDown, 5);
  EXPECT_EQ(ReadInt(ids::kCanvas, 0), -101);
  EXPECT_EQ(ReadInt(ids::kCanvas, 1), -40) << "604 high in the 564 client: at most 40";
  Drag({37, 25});
  EXPECT_EQ(State().TargetX, 337) << "pointer offsets do not depend on scrolling";
  EXPECT_EQ(State().TargetY, 225);
  Keys(ids::kHScrollBar, Qt::Key_Home, 1);
  Keys(ids::kVScrollBar, Qt::Key_Home, 1);

  // Zoom 1000 -> 500: Page Up goes 5 down; then a drag at half size moves
  // the watermark twice as far in the picture.
  Keys(ids::kScaleSlider, Qt::Key_PageUp, 100);
  ASSERT_EQ(ReadInt(ids::kScaleSlider, 19), 500);
  EXPECT_EQ(Box().GetObjectWidth(State().BackgroundId), kBackgroundWidth / 2);
  EXPECT_EQ(Box().GetObjectLeft(State().WatermarkId), 168);
  Drag({21, -13});
  EXPECT_EQ(State().TargetX, 379);
  EXPECT_EQ(State().TargetY, 199);
  EXPECT_EQ(Box().GetObjectLeft(State().WatermarkId), 189);
  EXPECT_EQ(Box().GetObjectTop(State().WatermarkId), 99);

  host_->busyWhileWriting.clear();
  const QString chosen = Path("合成");
  const std::vector<SeenModal> seen = Save(chosen, {QMessageBox::Ok});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].fileDialog && seen[0].save);
  EXPECT_EQ(seen[1].caption, QStringLiteral("信息："));
  EXPECT_EQ(seen[1].text, QStringLiteral("文件 ") + chosen + QStringLiteral(".bmp  保持成功"));
  EXPECT_FALSE(seen[1].busyPointer) << "no busy pointer over the message";
  EXPECT_EQ(host_->busyWhileWriting, std::vector<bool>{true});
  EXPECT_FALSE(BusyPointerShowing());
  EXPECT_EQ(host_->busyDepth(), 0);
  EXPECT_TRUE(shell_->mainWindow()->isEnabled());

  // The view is back as it was.
  EXPECT_EQ(ReadInt(ids::kScaleSlider, 19), 500);
  EXPECT_EQ(Box().GetObjectLeft(State().WatermarkId), 189);

  const cli::test::Picture saved =
      cli::test::ReadBmp32(cli::test::ReadAll((chosen + ".bmp").toStdString()));
  ASSERT_EQ(saved.width, kBackgroundWidth);
  ASSERT_EQ(saved.height, kBackgroundHeight);
  const std::vector<uint32_t> expected = Composed(jpeg_, png_, 379, 199, 27);
  ASSERT_EQ(expected.size(), saved.pixels.size());
  int mismatches = 0;
  for (int32_t y = 0; y < saved.height && mismatches < 10; ++y) {
    for (int32_t x = 0; x < saved.width && mismatches < 10; ++x) {
      const uint32_t e = expected[static_cast<size_t>(y) * saved.width + x];
      const Rgb want{static_cast<uint8_t>(e >> 16), static_cast<uint8_t>(e >> 8),
                     static_cast<uint8_t>(e)};
      if (saved.at(x, y) == want) continue;
      ++mismatches;
      ADD_FAILURE() << "pixel " << Where(x, y);
    }
  }
  // The rule's kinds of watermark pixel, seen in the file: invisible ones
  // leave the background, opaque ones, black among them, are mixed at 27 %.
  const picture::CanvasImage bg = picture::DecodePicture(jpeg_, picture::NoColour, false);
  auto background = [&](int32_t x, int32_t y) {
    const uint32_t p = bg.frames[0].pixels[static_cast<size_t>(y) * bg.width + x];
    return Rgb{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
               static_cast<uint8_t>(p)};
  };
  EXPECT_NE(saved.at(379 + 60, 199 + 5), background(379 + 60, 199 + 5)) << "black row";
  EXPECT_EQ(saved.at(379 + 10, 199 + 15), background(379 + 10, 199 + 15)) << "invisible column";
  EXPECT_NE(saved.at(379 + 60, 199 + 15), background(379 + 60, 199 + 15)) << "opaque pixel";
}

TEST_F(EditorRoadTest, BusyPointerWhileLoadingAndNeverLeftBehind) {
  LoadPictures();
  EXPECT_EQ(host_->busyWhileReading, (std::vector<bool>{true, true}));
  EXPECT_FALSE(BusyPointerShowing());
  EXPECT_EQ(host_->busyDepth(), 0);
  // A cancelled dialog leaves no pointer behind either.
  ModalScript script;
  Click(ids::kLoadBackgroundButton);
  ASSERT_EQ(script.seen().size(), 1u);
  EXPECT_FALSE(script.seen()[0].busyPointer) << "not while the user chooses";
  EXPECT_FALSE(BusyPointerShowing());
}

TEST_F(EditorRoadTest, SaveBeforeAnyBackgroundAsksForOne) {
  ModalScript script;
  script.Press(QMessageBox::Ok);
  Click(ids::kSaveButton);
  ASSERT_EQ(script.seen().size(), 1u);
  EXPECT_FALSE(script.seen()[0].fileDialog) << "no save dialog";
  EXPECT_EQ(script.seen()[0].caption, QStringLiteral("信息："));
  EXPECT_EQ(script.seen()[0].text, QStringLiteral("请先载入背景图"));
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 2)
      << "nothing written";
}

// Only writes of the process's own files are limited; SIGXFSZ would end it.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_ = SIG_DFL;
};

TEST_F(EditorRoadTest, SaveThatCannotBeWrittenSaysSoAndKeepsWhatWasThere) {
  struct Case {
    const char* what;
    const char* chosen;                         // in the test folder
    std::function<void(const QString&)> setUp;  // given the written name
    bool asked;                                 // the name exists: the question comes
    bool limitFileSize;
  };
  const QByteArray earlier(1000, 'x');
  auto earlierFile = [&earlier](const QString& name) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(earlier);
  };
  const Case cases[] = {
      {"a folder that does not exist", "无此文件夹/图", [](const QString&) {}, false, false},
      {"a name that is a folder", "夹", [](const QString& n) { QDir().mkdir(n); }, true, false},
      {"a write that fails midway", "旧", earlierFile, true, true},
  };
  LoadPictures();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString chosen = Path(c.chosen);
    const QString written = chosen + ".bmp";
    c.setUp(written);
    const QStringList before =
        QDir(folder_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);

    std::vector<QMessageBox::StandardButton> answers;
    if (c.asked) answers.push_back(QMessageBox::Yes);
    answers.push_back(QMessageBox::Ok);
    std::vector<SeenModal> seen;
    {
      std::unique_ptr<FileSizeLimit> limit;
      if (c.limitFileSize) limit = std::make_unique<FileSizeLimit>(64 * 1024);
      seen = Save(chosen, answers);
    }
    ASSERT_EQ(seen.size(), answers.size() + 1);
    if (c.asked) {
      EXPECT_EQ(seen[1].text,
                QStringLiteral("文件 ") + written + QStringLiteral(" 已存在，要替换吗？"));
    }
    EXPECT_EQ(seen.back().text, QStringLiteral("文件 ") + written + QStringLiteral("  保存失败"));
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before)
        << "no temporary left, nothing new";
    const QFileInfo info(written);
    if (c.limitFileSize) {
      QFile f(written);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll(), earlier) << "the earlier file is intact";
    } else if (c.asked) {
      EXPECT_TRUE(info.isDir());
      EXPECT_TRUE(QDir(written).isEmpty());
    } else {
      EXPECT_FALSE(info.exists());
    }
    EXPECT_TRUE(shell_->mainWindow()->isEnabled());
    EXPECT_FALSE(BusyPointerShowing());
  }
}

TEST_F(EditorRoadTest, ReplaceQuestionAnsweredNoWritesNothing) {
  LoadPictures();
  const QString written = Path("留.bmp");
  {
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("earlier");
  }
  const int32_t watermark = State().WatermarkId;
  const std::vector<SeenModal> seen = Save(Path("留"), {QMessageBox::No});
  ASSERT_EQ(seen.size(), 2u) << "the dialog and the question, no message after";
  EXPECT_EQ(seen[1].caption, QStringLiteral("信息："));
  EXPECT_EQ(seen[1].text,
            QStringLiteral("文件 ") + written + QStringLiteral(" 已存在，要替换吗？"));
  QFile f(written);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("earlier"));
  EXPECT_EQ(State().WatermarkId, watermark) << "the view as it was";
}

// ---- a watermark with transparency of its own ----------------------------------

// A logo of black text on a see-through ground, as drawing programs save
// one, shows its black text and nothing of its invisible ground: neither
// the black transparent colour nor the white bKGD chunk ImageMagick adds
// takes effect, in the saved file and in the view.
TEST_F(EditorRoadTest, AlphaLogoShowsItsBlackTextAndNoBox) {
  const picture::CanvasImage bg = picture::DecodePicture(jpeg_, picture::NoColour, false);
  ASSERT_TRUE(bg.usable());
  for (bool whiteBkgd : {false, true}) {
    SCOPED_TRACE(whiteBkgd ? "with bKGD" : "without bKGD");
    const QString logo = Path(whiteBkgd ? "标志白.png" : "标志.png");
    cli::test::WriteAll(logo.toStdString(), cli::test::MakeBlackLogoPng(whiteBkgd));
    {
      ModalScript script;
      script.Choose(backgroundPath_).Choose(logo);
      Click(ids::kLoadBackgroundButton);
      Click(ids::kLoadWatermarkButton);
    }
    ASSERT_EQ(Box().GetObjectWidth(State().WatermarkId), cli::test::kLogoWidth);
    const int32_t transparency = ReadInt(ids::kTransparencySlider, 19);
    const QString chosen = Path(whiteBkgd ? "标志白结果" : "标志结果");
    Save(chosen, {QMessageBox::Ok});
    const cli::test::Picture saved =
        cli::test::ReadBmp32(cli::test::ReadAll((chosen + ".bmp").toStdString()));
    ASSERT_EQ(saved.width, kBackgroundWidth);
    const QImage view = Canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int wrong = 0, wrongOnScreen = 0, text = 0;
    for (int32_t y = 0; y < cli::test::kLogoHeight; ++y) {
      for (int32_t x = 0; x < cli::test::kLogoWidth; ++x) {
        const uint32_t under = bg.frames[0].pixels[static_cast<size_t>(y) * bg.width + x];
        const Rgba c = cli::test::BlackLogoPixel(x, y);
        const uint32_t logoWord =
            (uint32_t(255 - c.a) << 24) | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
        const uint32_t w = picture::BlendPixel(
            under, logoWord, picture::MulDivRound(transparency, 255, 100), false, 0);
        const Rgb want{static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 8),
                       static_cast<uint8_t>(w)};
        if (!(saved.at(x, y) == want)) ++wrong;
        if (view.pixel(x + 2, y + 2) != qRgb(want.r, want.g, want.b)) ++wrongOnScreen;
        if (c.a == 255 && (w & 0xFFFFFF) != (under & 0xFFFFFF)) ++text;
        if (c.a == 0 && (w & 0xFFFFFF) != (under & 0xFFFFFF)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(wrongOnScreen, 0);
    EXPECT_GT(text, 900) << "the black text darkens what is below it";
  }
}

// ---- the view at other zooms ----------------------------------------------------

// Blocks of 20 x 20 in four colours, none of them black.
Rgb BlockBackgroundPixel(int32_t x, int32_t y) {
  static const Rgb kColours[4] = {{200, 180, 40}, {30, 160, 220}, {240, 240, 240}, {90, 40, 130}};
  return kColours[(x / 20 + 2 * (y / 20)) % 4];
}

// A watermark without transparency of its own: blocks of 10 x 10, black
// (its transparent colour) and red in turn.
Rgb BlockWatermarkPixel(int32_t x, int32_t y) {
  return (x / 10 + y / 10) % 2 ? Rgb{0, 0, 0} : Rgb{220, 30, 30};
}

// At zoom 300 the view shows the saved file scaled: the watermark's black
// is see-through there as in the file, not drawn as a dark block (a zoomed
// picture used to lose its transparent colour).
TEST_F(EditorRoadTest, ViewAtZoom300ShowsWhatIsSaved) {
  const QString background = Path("块.bmp");
  const QString watermark = Path("块水印.bmp");
  cli::test::WriteAll(background.toStdString(),
                      cli::test::MakeBmp24(800, 600, BlockBackgroundPixel));
  cli::test::WriteAll(watermark.toStdString(), cli::test::MakeBmp24(120, 80, BlockWatermarkPixel));
  {
    ModalScript script;
    script.Choose(background).Choose(watermark);
    Click(ids::kLoadBackgroundButton);
    Click(ids::kLoadWatermarkButton);
  }
  editor_->state().TargetX = 200;
  editor_->state().TargetY = 100;
  Keys(ids::kScaleSlider, Qt::Key_PageUp, 140);
  ASSERT_EQ(ReadInt(ids::kScaleSlider, 19), 300);
  ASSERT_EQ(Box().GetObjectLeft(State().WatermarkId), 60);
  const QImage view = Canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);

  const QString chosen = Path("缩放");
  Save(chosen, {QMessageBox::Ok});
  const cli::test::Picture saved =
      cli::test::ReadBmp32(cli::test::ReadAll((chosen + ".bmp").toStdString()));
  ASSERT_EQ(saved.width, 800);

  // The middle of every watermark block and of the background blocks
  // around it: a point of the file and the pixel that shows it at zoom 300.
  int compared = 0, black = 0;
  for (int32_t ny = 85; ny < 200; ny += 10) {
    for (int32_t nx = 185; nx < 340; nx += 10) {
      const int32_t vx = nx * 3 / 10, vy = ny * 3 / 10;
      const Rgb file = saved.at(nx, ny);
      const QRgb shown = view.pixel(vx + 2, vy + 2);
      EXPECT_EQ(shown, qRgb(file.r, file.g, file.b))
          << "file " << Where(nx, ny) << ", view " << Where(vx, vy);
      ++compared;
      const bool onWatermark = nx >= 200 && nx < 320 && ny >= 100 && ny < 180;
      if (onWatermark && BlockWatermarkPixel(nx - 200, ny - 100) == Rgb{0, 0, 0}) {
        ++black;
        EXPECT_TRUE(file == BlockBackgroundPixel(nx, ny)) << "black lets the background through";
      }
    }
  }
  EXPECT_EQ(compared, 12 * 16);
  EXPECT_EQ(black, 48);
}

// ---- loads that fail --------------------------------------------------------------

struct FailedLoadCase {
  const char* what;
  const char* name;
  std::function<std::vector<uint8_t>(const std::vector<uint8_t>& png)> bytes;
  uint32_t button;
  const char* reason;
};

// A PNG whose header announces 100000 x 100000 pixels, followed by a tiny
// image data chunk and the end.
std::vector<uint8_t> HugePngHeader() {
  std::vector<uint8_t> f = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  auto chunk = [&f](const char* type, std::vector<uint8_t> body) {
    const uint32_t n = static_cast<uint32_t>(body.size());
    f.insert(f.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    std::vector<uint8_t> crcData(type, type + 4);
    crcData.insert(crcData.end(), body.begin(), body.end());
    f.insert(f.end(), crcData.begin(), crcData.end());
    const uLong crc = crc32(0, crcData.data(), static_cast<uInt>(crcData.size()));
    f.insert(f.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
  };
  const uint32_t side = 100000;
  chunk("IHDR", {uint8_t(side >> 24), uint8_t(side >> 16), uint8_t(side >> 8), uint8_t(side),
                 uint8_t(side >> 24), uint8_t(side >> 16), uint8_t(side >> 8), uint8_t(side), 8, 6,
                 0, 0, 0});
  chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  chunk("IEND", {});
  return f;
}

// A 4 x 2 BMP stored run-length coded (compression 1), which is not read.
std::vector<uint8_t> RunLengthBmp() {
  std::vector<uint8_t> b = cli::test::MakeBmp24(4, 2, [](int32_t, int32_t) {
    return Rgb{1, 2, 3};
  });
  b[28] = 8;  // bits per pixel
  b[30] = 1;  // BI_RLE8
  return b;
}

// A file that cannot be read or decoded, picked as the background or as
// the watermark, is reported with the decoder's reason, and the view stays
// exactly as it was: the background, the watermark, the zoom and the
// scrolling (it used to clear the canvas or drop the watermark silently).
TEST_F(EditorRoadTest, AFailedLoadSaysSoAndKeepsTheView) {
  LoadPictures();
  Keys(ids::kScaleSlider, Qt::Key_PageUp, 20);  // zoom 900
  Keys(ids::kHScrollBar, Qt::Key_PageDown, 3);
  ASSERT_EQ(ReadInt(ids::kCanvas, 0), -31);
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8',  '9', 'a', 4, 0, 4, 0, 0x80, 0, 0, 0, 0, 0,
                              255, 255, 255, 0x2C, 0,   0,   0, 0, 4, 0, 4,    0, 0, 2, 2};
  const auto cut = [](std::vector<uint8_t> b, size_t keep) {
    b.resize(std::min(keep, b.size()));
    return b;
  };
  const FailedLoadCase cases[] = {
      {"text file as background", "说明.png",
       [](const auto&) { return std::vector<uint8_t>{'h', 'i', '\n', 'x', 'y', 'z', '\n'}; },
       ids::kLoadBackgroundButton, "不是可读取的图像格式"},
      {"empty file as background", "空.jpg", [](const auto&) { return std::vector<uint8_t>{}; },
       ids::kLoadBackgroundButton, "文件无法读取或为空"},
      {"truncated PNG as background", "半.png",
       [&](const auto& png) { return cut(png, png.size() / 2); }, ids::kLoadBackgroundButton,
       "图像已损坏或不完整"},
      {"truncated GIF as background", "半.gif", [&](const auto&) { return gif; },
       ids::kLoadBackgroundButton, "图像已损坏或不完整"},
      {"PNG announcing 100000 x 100000 as background", "巨.png",
       [](const auto&) { return HugePngHeader(); }, ids::kLoadBackgroundButton, "图像超过大小上限"},
      {"run-length BMP as watermark", "压缩.bmp", [](const auto&) { return RunLengthBmp(); },
       ids::kLoadWatermarkButton, "不支持的图像格式变体"},
      {"text file as watermark", "说明.bmp",
       [](const auto&) { return std::vector<uint8_t>{'h', 'i', '\n', 'x', 'y', 'z', '\n'}; },
       ids::kLoadWatermarkButton, "不是可读取的图像格式"},
      {"empty file as watermark", "空.png", [](const auto&) { return std::vector<uint8_t>{}; },
       ids::kLoadWatermarkButton, "文件无法读取或为空"},
      {"truncated PNG as watermark", "半水印.png",
       [&](const auto& png) { return cut(png, png.size() / 2); }, ids::kLoadWatermarkButton,
       "图像已损坏或不完整"},
      {"truncated GIF as watermark", "半水印.gif", [&](const auto&) { return gif; },
       ids::kLoadWatermarkButton, "图像已损坏或不完整"},
  };
  const QImage before = Widget(ids::kPictureBox)->grab().toImage();
  const int32_t background = State().BackgroundId, watermark = State().WatermarkId;
  for (const FailedLoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = Path(c.name);
    cli::test::WriteAll(path.toStdString(), c.bytes(png_));
    ModalScript script;
    script.Choose(path).Press(QMessageBox::Ok);
    Click(c.button);
    ASSERT_EQ(script.seen().size(), 2u);
    EXPECT_EQ(script.seen()[1].caption, QStringLiteral("信息："));
    EXPECT_EQ(script.seen()[1].text, QStringLiteral("文件 ") + path +
                                         QStringLiteral("  载入失败：") +
                                         QString::fromUtf8(c.reason));
    EXPECT_FALSE(script.seen()[1].busyPointer);
    EXPECT_EQ(State().BackgroundId, background);
    EXPECT_EQ(State().WatermarkId, watermark);
    EXPECT_EQ(ReadInt(ids::kScaleSlider, 19), 900);
    EXPECT_EQ(ReadInt(ids::kHScrollBar, 12), 31);
    EXPECT_EQ(ReadInt(ids::kCanvas, 0), -31);
    EXPECT_TRUE(Widget(ids::kPictureBox)->grab().toImage() == before) << "the view as it was";
  }
  // The watermark shown next is still the watermark, and a save saves.
  Keys(ids::kScaleSlider, Qt::Key_End, 1);
  EXPECT_EQ(Box().GetObjectWidth(State().WatermarkId), kWatermarkWidth);
  const QString chosen = Path("之后");
  const std::vector<SeenModal> seen = Save(chosen, {QMessageBox::Ok});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].text, QStringLiteral("文件 ") + chosen + QStringLiteral(".bmp  保持成功"));

  // A JPEG cut short still shows its top part and loads as before.
  const QString shortJpeg = Path("短.jpg");
  cli::test::WriteAll(shortJpeg.toStdString(), cut(jpeg_, jpeg_.size() / 2));
  ModalScript script;
  script.Choose(shortJpeg);
  Click(ids::kLoadBackgroundButton);
  EXPECT_EQ(script.seen().size(), 1u) << "no message";
  EXPECT_NE(State().BackgroundId, background);
  EXPECT_EQ(Box().GetObjectWidth(State().BackgroundId), kBackgroundWidth);
}

// ---- the save dialog and JPEG files ------------------------------------------------

// Mean difference per channel of two pictures of one size.
double MeanDifference(const cli::test::Picture& a, const cli::test::Picture& b) {
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    sum += std::abs(a.pixels[i].r - b.pixels[i].r) + std::abs(a.pixels[i].g - b.pixels[i].g) +
           std::abs(a.pixels[i].b - b.pixels[i].b);
  return sum / (3.0 * static_cast<double>(a.pixels.size()));
}

// The quantisation tables (DQT segments) of a JPEG file, in file order.
std::vector<std::vector<uint8_t>> QuantTables(const std::vector<uint8_t>& jpeg) {
  std::vector<std::vector<uint8_t>> tables;
  for (size_t i = 2; i + 4 <= jpeg.size() && jpeg[i] == 0xFF;) {
    const uint8_t marker = jpeg[i + 1];
    const size_t length = (size_t{jpeg[i + 2]} << 8) | jpeg[i + 3];
    if (marker == 0xDA) break;
    if (marker == 0xDB) tables.emplace_back(jpeg.begin() + i + 4, jpeg.begin() + i + 2 + length);
    i += 2 + length;
  }
  return tables;
}

struct JpegSaveCase {
  const char* what;
  bool pickJpgEntry;    // choose "JPG文件" in the dialog
  const char* typed;    // typed into the name field, or "" to keep the suggestion
  const char* written;  // the file written
};

// (Choosing "JPG文件" makes the suggestion the background's own name here,
// "背景.jpg", which the dialog would ask about replacing; a name is typed.)

// The save dialog suggests the background's name (not the watermark's,
// opened last) as a BMP in the background's folder; choosing "JPG文件"
// turns the suggestion into ".jpg". That entry, or a name ending in ".jpg",
// writes a real JPEG of quality 92 of the composition under the name as
// chosen; a BMP save is as before.
TEST_F(EditorRoadTest, SaveDialogSuggestsTheBackgroundAndJpgWritesAJpeg) {
  LoadPictures();
  Drag({140, 90});
  const JpegSaveCase cases[] = {
      {"the suggestion as it opens", false, "", "背景.bmp"},
      {"a name without extension with JPG文件", true, "合成", "合成.jpg"},
      {"a name ending in .JPEG with BMP文件", false, "照片.JPEG", "照片.JPEG"},
  };
  std::vector<uint8_t> bmp;
  for (const JpegSaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    QString suggested, folder, afterPick;
    bool done = false;
    ModalScript script;
    script.Then([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      auto* edit = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
      if (!edit) return modal->close(), void();
      suggested = edit->text();
      folder = dialog->directory().absolutePath();
      if (c.pickJpgEntry) {
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        if (types) {
          types->setFocus();
          QTest::keyClick(types, Qt::Key_Down);
        }
        afterPick = edit->text();
      }
      if (*c.typed) {
        if (auto* list = dialog->findChild<QListView*>(QStringLiteral("listView")))
          list->clearSelection();
        edit->setText(QString::fromUtf8(c.typed));
      }
      done = true;
      QTest::keyClick(edit, Qt::Key_Return);
    });
    script.Press(QMessageBox::Ok);
    Click(ids::kSaveButton);
    EXPECT_TRUE(done);
    ASSERT_EQ(script.seen().size(), 2u);
    EXPECT_EQ(script.unexpected(), 0u);
    EXPECT_EQ(script.seen()[1].text,
              QStringLiteral("文件 ") + Path(c.written) + QStringLiteral("  保持成功"));
    EXPECT_EQ(suggested, QStringLiteral("背景.bmp"));
    if (c.pickJpgEntry) {
      EXPECT_EQ(afterPick, QStringLiteral("背景.jpg")) << "the entry's extension";
    }
    EXPECT_EQ(folder, QFileInfo(folder_.path()).absoluteFilePath());
    const QString written = Path(c.written);
    ASSERT_TRUE(QFileInfo::exists(written)) << written.toStdString();
    const std::vector<uint8_t> bytes = cli::test::ReadAll(written.toStdString());
    if (QString::fromUtf8(c.written).endsWith(QStringLiteral(".bmp"))) {
      ASSERT_EQ(bytes[0], 'B');
      bmp = bytes;
      continue;
    }
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8) << "a JPEG file";
    EXPECT_FALSE(QFileInfo::exists(written + ".bmp"));
    const cli::test::Picture jpeg = cli::test::ReadJpeg(bytes);
    const cli::test::Picture reference = cli::test::ReadBmp32(bmp);
    ASSERT_EQ(jpeg.width, kBackgroundWidth);
    ASSERT_EQ(jpeg.height, kBackgroundHeight);
    // The background is a JPEG: its file is kept and only the blocks under
    // the watermark change (the re-encode of other backgrounds at quality
    // 92 is shown by the JPEG save tests). Far from the watermark the saved
    // file decodes to the background itself; it keeps the background's
    // tables; it holds the composition the BMP save holds.
    const cli::test::Picture original = cli::test::ReadJpeg(jpeg_);
    const int32_t id = State().WatermarkId;
    const int32_t left = Box().GetObjectLeft(id), top = Box().GetObjectTop(id);
    const int32_t right = left + Box().GetObjectWidth(id), bottom = top + Box().GetObjectHeight(id);
    int far = 0;
    for (int32_t y = 0; y < jpeg.height; ++y)
      for (int32_t x = 0; x < jpeg.width; ++x)
        if ((x < left - 17 || x >= right + 17 || y < top - 17 || y >= bottom + 17) &&
            !(jpeg.at(x, y) == original.at(x, y)))
          ++far;
    EXPECT_EQ(far, 0) << "pixels changed far from the watermark";
    EXPECT_LT(MeanDifference(jpeg, reference), 3.0);
    EXPECT_EQ(QuantTables(bytes), QuantTables(jpeg_)) << "the background's own tables";
    EXPECT_LT(bytes.size(), bmp.size() / 4);
  }
}

// A photograph stored sideways, with a camera's EXIF, XMP and colour
// profile, shows upright; its JPEG save is upright too and carries the EXIF
// (orientation 1, no thumbnail), the XMP and the profile.
TEST_F(EditorRoadTest, JpegSaveOfASidewaysPhotographIsUprightWithItsMetadata) {
  // Stored 60 x 80 with orientation 6: its first row is the picture's right side.
  vantrel::testing::JpegFixture stored;
  stored.width = 60;
  stored.height = 80;
  stored.quality = 95;
  stored.samples.resize(60 * 80 * 3);
  for (size_t i = 0; i < stored.samples.size(); i += 3) {
    const bool topLeftOfStored = (i / 3) % 60 < 20 && (i / 3) / 60 < 20;
    stored.samples[i] = topLeftOfStored ? 250 : 40;
    stored.samples[i + 1] = 60;
    stored.samples[i + 2] = topLeftOfStored ? 30 : 200;
  }
  vantrel::testing::ExifFixture exif;
  exif.orientation = 6;
  exif.gps = true;
  exif.thumbnail = true;
  stored.metadata.exif = vantrel::testing::MakeExif(exif);
  stored.metadata.xmp = vantrel::testing::MakeXmp(6, false);
  stored.metadata.icc = vantrel::testing::MakeIccProfile("RGB ", 12);
  const QString photo = Path("侧拍.jpg");
  cli::test::WriteAll(photo.toStdString(), vantrel::testing::WriteJpeg(stored));
  {
    ModalScript script;
    script.Choose(photo);
    Click(ids::kLoadBackgroundButton);
    ASSERT_EQ(script.seen().size(), 1u);
  }
  ASSERT_EQ(Box().GetObjectWidth(State().BackgroundId), 80)
      << "upright: as wide as it is stored tall";
  ASSERT_EQ(Box().GetObjectHeight(State().BackgroundId), 60);

  ModalScript script;
  script.Then([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    auto* edit = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!edit) return modal->close(), void();
    if (auto* list = dialog->findChild<QListView*>(QStringLiteral("listView")))
      list->clearSelection();
    edit->setText(QStringLiteral("保存.jpg"));
    QTest::keyClick(edit, Qt::Key_Return);
  });
  script.Press(QMessageBox::Ok);
  Click(ids::kSaveButton);
  ASSERT_EQ(script.seen().size(), 2u);
  const std::vector<uint8_t> saved = cli::test::ReadAll(Path("保存.jpg").toStdString());
  // A JPEG background saved as JPEG keeps its file, stored as it was: only
  // the blocks under the watermark change and the orientation tag stays, so
  // a viewer shows it upright.
  const picture::CanvasImage shown = picture::DecodePicture(saved, picture::NoColour, false);
  ASSERT_TRUE(shown.usable());
  ASSERT_EQ(shown.width, 80);
  ASSERT_EQ(shown.height, 60);
  auto red = [&](int32_t x, int32_t y) {
    return (shown.frames[0].pixels[static_cast<size_t>(y) * 80 + x] >> 16) & 0xFF;
  };
  // The stored top-left corner (red) is the upright top-right one.
  EXPECT_GT(red(75, 5), 200u);
  EXPECT_LT(red(5, 5), 100u);
  const picture::PictureMetadata m = picture::ReadPictureMetadata(saved.data(), saved.size());
  auto tags = vantrel::testing::ReadExifTags(m.exif);
  EXPECT_EQ(tags["Exif.Image.Orientation"], "6");
  EXPECT_EQ(tags["Exif.Image.Make"], "Vantrel Test Camera");
  EXPECT_EQ(tags["Exif.Photo.PixelXDimension"], "60") << "the stored width";
  EXPECT_EQ(tags.count("Exif.GPSInfo.GPSLatitude"), 1u);
  for (const auto& [key, value] : tags) EXPECT_NE(key.rfind("Exif.Thumbnail.", 0), 0u) << key;
  EXPECT_EQ(vantrel::testing::ReadXmpProperties(m.xmp)["Xmp.tiff.Orientation"], "6");
  EXPECT_EQ(m.icc, stored.metadata.icc);
}

// ---- drags in large steps -----------------------------------------------------

// Presses at `grab` (canvas client coordinates), moves one pixel to the
// right (the anchor), then by `offset` in `steps` equal steps, the button
// held, and releases where the pointer ended.
void DragInSteps(QWidget* canvas, QPoint grab, QPoint offset, int steps) {
  const QPoint inset(2, 2);
  const QPoint start = grab + inset;
  QTest::mouseMove(canvas, start);
  QTest::mousePress(canvas, Qt::LeftButton, {}, start);
  const QPoint anchor = start + QPoint(1, 0);
  QTest::mouseMove(canvas, anchor);
  for (int i = 1; i <= steps; ++i) QTest::mouseMove(canvas, anchor + offset * i / steps);
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, anchor + offset);
}

struct StepDragCase {
  const char* name;
  int scalePageUps;  // zoom 1000 less 5 per Page Up
  QPoint grab;       // relative to the watermark's top-left corner, shown pixels
  QPoint offset;
  int steps;
  QPoint target;  // natural-size pixels
};

// A move that carries the pointer off the watermark in one step used to
// end the drag (leaving the watermark counted as the end), so the watermark
// stayed where it was. While the button is held it now follows every move.
TEST_F(EditorRoadTest, DragInLargeStepsHoldsWhileTheButtonIsHeld) {
  const StepDragCase cases[] = {
      {"zoom 100, 150 x 100 in 12 steps", 180, {6, 5}, {150, 100}, 12, {1500, 1000}},
      {"zoom 1000, grabbed 10 px from the edge, +120 in 10 steps",
       0,
       {110, 45},
       {120, 0},
       10,
       {120, 0}},
  };
  // Large enough that the zoomed canvas holds the whole drag.
  const QString large = Path("大背景.jpg");
  const std::vector<uint8_t> largeJpeg = cli::test::MakeJpeg(2400, 1800, 90, BackgroundPixel);
  cli::test::WriteAll(large.toStdString(), largeJpeg);
  for (const StepDragCase& c : cases) {
    SCOPED_TRACE(c.name);
    {
      ModalScript script;
      script.Choose(large).Choose(watermarkPath_);
      Click(ids::kLoadBackgroundButton);
      Click(ids::kLoadWatermarkButton);
    }
    Keys(ids::kScaleSlider, Qt::Key_PageUp, c.scalePageUps);
    const int32_t id = State().WatermarkId;
    const QPoint corner(Box().GetObjectLeft(id), Box().GetObjectTop(id));
    ASSERT_EQ(corner, QPoint(0, 0));
    ASSERT_EQ(Box().ObjectAtPoint(c.grab.x(), c.grab.y()), id) << "the grab is on the watermark";
    DragInSteps(Canvas(), corner + c.grab, c.offset, c.steps);
    EXPECT_EQ(State().TargetX, c.target.x());
    EXPECT_EQ(State().TargetY, c.target.y());
    EXPECT_EQ(State().Dragging, 0) << "the release on the watermark ends the drag";
    Keys(ids::kScaleSlider, Qt::Key_End, 1);
    // The saved file holds the watermark where the drag left it.
    const QString chosen = Path(("拖动" + std::to_string(c.steps)).c_str());
    Save(chosen, {QMessageBox::Ok});
    const cli::test::Picture saved =
        cli::test::ReadBmp32(cli::test::ReadAll((chosen + ".bmp").toStdString()));
    const std::vector<uint32_t> expected = Composed(largeJpeg, png_, c.target.x(), c.target.y(),
                                                    ReadInt(ids::kTransparencySlider, 19));
    ASSERT_EQ(saved.pixels.size(), expected.size());
    int mismatches = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      const uint32_t e = expected[i];
      if (saved.pixels[i] !=
          Rgb{static_cast<uint8_t>(e >> 16), static_cast<uint8_t>(e >> 8), static_cast<uint8_t>(e)})
        ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
    // Back to the start for the next case.
    editor_->state().TargetX = 0;
    editor_->state().TargetY = 0;
  }
}

// ---- every pixel in reach -------------------------------------------------------

// White, with a red last column and a blue last row.
Rgb EdgeMarkedPixel(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (x == w - 1) return Rgb{255, 0, 0};
  if (y == h - 1) return Rgb{0, 0, 255};
  return Rgb{255, 255, 255};
}

struct ReachCase {
  const char* name;
  int32_t width, height;
  bool bars;  // the scroll bars are enabled
};

// Scrolled to its end (or not at all when it fits), the picture box shows
// the picture's last column and row: the range is that of the 564 x 564
// client inside the picture box's edge, not of its outer 568 x 568.
TEST_F(EditorRoadTest, ScrolledToTheEndTheLastColumnAndRowShow) {
  const ReachCase cases[] = {
      {"700 x 650", 700, 650, true},
      {"564 x 564", 564, 564, true},
      {"560 x 560 fits", 560, 560, false},
  };
  for (const ReachCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Path((std::string("边") + std::to_string(c.width) + ".bmp").c_str());
    cli::test::WriteAll(path.toStdString(),
                        cli::test::MakeBmp24(c.width, c.height, [&c](int32_t x, int32_t y) {
                          return EdgeMarkedPixel(x, y, c.width, c.height);
                        }));
    {
      ModalScript script;
      script.Choose(path);
      Click(ids::kLoadBackgroundButton);
    }
    EXPECT_EQ(Widget(ids::kHScrollBar)->isEnabled(), c.bars);
    EXPECT_EQ(Widget(ids::kVScrollBar)->isEnabled(), c.bars);
    Keys(ids::kHScrollBar, Qt::Key_End, 1);
    Keys(ids::kVScrollBar, Qt::Key_End, 1);
    const QImage shown =
        Widget(ids::kPictureBox)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int red = 0, blue = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        const QRgb p = shown.pixel(x, y);
        red += p == qRgb(255, 0, 0);
        blue += p == qRgb(0, 0, 255);
      }
    }
    EXPECT_GE(red, 100) << "the last column shows";
    EXPECT_GE(blue, 100) << "the last row shows";
  }
}

// ---- the same bytes as vantrel-stamp -------------------------------------------

// A background with see-through parts wider and higher than the canvas's
// sample photograph (500 x 667): photograph and face colour show through.
Rgba SeeThroughBackgroundPixel(int32_t x, int32_t y) {
  const auto a = static_cast<uint8_t>(x >= 560 || y >= 680 ? 0 : (x / 40) % 2 ? 140 : 255);
  return Rgba{static_cast<uint8_t>(x / 3), static_cast<uint8_t>(y / 3), 90, a};
}

TEST_F(EditorRoadTest, CanvasFaceColourIsTheOneVantrelStampUses) {
  EXPECT_EQ(Canvas()->FaceColour(), shared::kFaceColour);
}

TEST_F(EditorRoadTest, SavedBytesAreThoseOfVantrelStamp) {
  struct Case {
    const char* what;
    bool seeThrough;
    int scalePageUps;  // zoom 1000 less 5 per Page Up while dragging
    QPoint drag;
    int transparency;  // Right presses from 0
    bool logo;         // the black-text logo with a white bKGD as the watermark, from (0, 0)
  };
  const Case cases[] = {
      {"opaque JPEG, zoom 1000", false, 0, {250, 140}, 13, false},
      {"see-through PNG, zoom 500", true, 100, {150, 230}, 50, false},
      {"watermark partly outside, zoom 250", false, 150, {170, 132}, 0, false},
      {"alpha logo with bKGD, zoom 1000", false, 0, {310, 200}, 35, true},
      {"alpha logo with bKGD on see-through PNG, zoom 500", true, 100, {120, 90}, 60, true},
  };
  const QString background2 = Path("透明背景.png");
  cli::test::WriteAll(background2.toStdString(),
                      cli::test::MakePngRgba(640, 720, SeeThroughBackgroundPixel));
  const QString logo = Path("标志.png");
  cli::test::WriteAll(logo.toStdString(), cli::test::MakeBlackLogoPng(true));
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString background = c.seeThrough ? background2 : backgroundPath_;
    const QString watermark = c.logo ? logo : watermarkPath_;
    if (c.logo) {
      // Started where the drag stays inside the shown part of the canvas.
      editor_->state().TargetX = 0;
      editor_->state().TargetY = 0;
    }
    {
      ModalScript script;
      script.Choose(background).Choose(watermark);
      Click(ids::kLoadBackgroundButton);
      Click(ids::kLoadWatermarkButton);
    }
    Keys(ids::kTransparencySlider, Qt::Key_Home, 1);
    Keys(ids::kTransparencySlider, Qt::Key_Right, c.transparency);
    Keys(ids::kScaleSlider, Qt::Key_PageUp, c.scalePageUps);
    Drag(c.drag);
    const int32_t x = State().TargetX, y = State().TargetY;
    const int32_t transparency = ReadInt(ids::kTransparencySlider, 19);

    const QString chosen = Path(("窗口" + std::to_string(++n)).c_str());
    Save(chosen, {QMessageBox::Ok});
    const QString stamped = Path(("命令" + std::to_string(n) + ".bmp").c_str());
    QProcess stamp;
    stamp.start(QStringLiteral(VANTREL_STAMP_PROGRAM),
                {"-q", "-w", watermark, "-t", QString::number(transparency), "-p",
                 QStringLiteral("%1,%2").arg(x).arg(y), "-o", stamped, background});
    ASSERT_TRUE(stamp.waitForFinished(60000));
    ASSERT_EQ(stamp.exitCode(), 0) << stamp.readAllStandardError().toStdString();

    const std::vector<uint8_t> fromWindow = cli::test::ReadAll((chosen + ".bmp").toStdString());
    const std::vector<uint8_t> fromStamp = cli::test::ReadAll(stamped.toStdString());
    ASSERT_GT(fromWindow.size(), 54u);
    EXPECT_TRUE(fromWindow == fromStamp)
        << "at " << Where(x, y) << ", transparency " << transparency << ": " << fromWindow.size()
        << " and " << fromStamp.size() << " bytes";
  }
}

}  // namespace
}  // namespace vantrel::app
