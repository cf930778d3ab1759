// Start-up, the window as built, dispatch and the fatal-error path.
#include <QAbstractButton>
#include <QDesktopServices>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QUrl>

#include "app/canvas_widget.h"
#include "app/label_control.h"
#include "app/picture_box.h"
#include "tests/app/window_fixture.h"

namespace vantrel::app {
namespace {

using testing::AnswerNextModal;
using testing::WindowTest;

// What a message box showed, and the box answered with its first button.
struct SeenBox {
  QString title;
  // The defaults are what a test sees when no box came up. `hadOwner` starts as true so that a
  // check for an ownerless box cannot pass by default; `icon` starts as NoIcon, so a check for
  // that value needs `answered()` asserted first.
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  bool hadOwner = true;
};

// Holds only the pointer, so `seen` must outlive the returned answerer. The caller has to keep the
// result as well: dropping it destroys the timer, and a modal box would then block the test.
std::unique_ptr<testing::ModalAnswerer> AnswerBox(SeenBox* seen) {
  return AnswerNextModal([seen](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) {
      // Some other modal widget is closed so the test goes on; `seen` keeps its defaults and the
      // later checks fail.
      modal->close();
      return;
    }
    // Everything is copied before the click, because the click ends the box and its owner may then
    // destroy it.
    seen->title = box->windowTitle();
    seen->text = box->text();
    seen->icon = box->icon();
    seen->hadOwner = box->parentWidget() != nullptr;
    for (QAbstractButton* b : box->buttons()) seen->buttons << b->text();
    box->buttons().first()->click();
  });
}

// Property numbers mean different things per control type: the position is 19 on a slider but 12
// on a scroll bar. `expected` is a variant, so the comparison covers the type too: the bool true
// does not equal the integer 1.
TEST_F(WindowTest, StartValuesOfTheControls) {
  struct Case {
    const char* what;
    uint32_t id;
    int32_t number;
    PropertyValue expected;
  };
  const Case cases[] = {
      {"滑块条1 position", ids::kTransparencySlider, 19, 50},
      {"滑块条2 position", ids::kScaleSlider, 19, 1000},
      {"滑块条2 minimum", ids::kScaleSlider, 17, 1},
      {"滑块条1 page step", ids::kTransparencySlider, 15, 5},
      {"横向滚动条1 maximum", ids::kHScrollBar, 9, 100},
      {"横向滚动条1 position", ids::kHScrollBar, 12, 1},
      {"横向滚动条1 disabled", ids::kHScrollBar, 6, true},
      {"纵向滚动条1 maximum", ids::kVScrollBar, 9, 100},
      {"纵向滚动条1 position", ids::kVScrollBar, 12, 1},
      {"纵向滚动条1 disabled", ids::kVScrollBar, 6, true},
      {"纵向滚动条1 tracks the thumb", ids::kVScrollBar, 13, true},
      {"canvas left", ids::kCanvas, 0, 0},
      {"canvas top", ids::kCanvas, 1, 0},
      {"canvas width", ids::kCanvas, 2, 566},
      {"canvas height", ids::kCanvas, 3, 566},
      {"canvas border", ids::kCanvas, 8, 1},
      {"图片框2 width", ids::kPictureBox, 2, 568},
      {"图片框2 height", ids::kPictureBox, 3, 568},
      {"通用对话框1 must exist", ids::kCommonDialog, 16, true},
      {"通用对话框1 hidden", ids::kCommonDialog, 5, false},
      {"template zoom", ids::kTemplate, 21, 1000},
      {"template transparent colour black", ids::kTemplate, 13, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.id, c.number), c.expected) << c.what;

  // The system controls show what the properties say.
  EXPECT_EQ(control<QSlider>(ids::kTransparencySlider)->value(), 50);
  // Asks the Qt widgets directly, which catches a property that is stored but never handed to its
  // widget. Property 6 means disabled, hence true there and false from `isEnabled()`.
  EXPECT_EQ(control<QSlider>(ids::kScaleSlider)->value(), 1000);
  EXPECT_FALSE(control<QScrollBar>(ids::kHScrollBar)->isEnabled());
  EXPECT_FALSE(control<QScrollBar>(ids::kVScrollBar)->isEnabled());
  EXPECT_EQ(control<QSlider>(ids::kTransparencySlider)->tickPosition(), QSlider::TicksBelow);
}

TEST_F(WindowTest, EveryControlStandsAtItsStoredPlace) {
  // Geometry is relative to each widget's parent, as are the stored coordinates. `isVisible()`
  // also needs the window itself to be shown, which the fixture waits for.
  const WindowDescription d = MainWindowDescription();
  for (const ControlDescription& c : d.controls) {
    Control* control = window()->FindControl(c.id);
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_EQ(control->widget()->geometry(), QRect(c.left, c.top, c.width, c.height)) << c.name;
    EXPECT_EQ(control->widget()->isVisible(), c.visible) << c.name;
  }
  // The canvas sits inside the picture box's sunken edge, which leaves
  // 564 x 564 of client area.
  auto* box = control<PictureBox>(ids::kPictureBox);
  // The canvas is a child of the client area, not of the box, so its place 0, 0 is the client
  // area's corner. The edge takes 2 pixels a side: 568 - 2 * 2 = 564. The canvas is 566 wide, so
  // its last 2 columns and rows are clipped.
  EXPECT_EQ(control<CanvasWidget>(ids::kCanvas)->parentWidget(), box->clientArea());
  EXPECT_EQ(box->clientArea()->geometry(), QRect(2, 2, 564, 564));
}

TEST_F(WindowTest, WindowIsCentredFixedAndTitled) {
  // The offscreen screen is 1280 x 1024 and draws no frame.
  EXPECT_EQ(window()->frameGeometry(), QRect((1280 - 748) / 2, (1024 - 625) / 2, 748, 625));
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  EXPECT_EQ(window()->minimumSize(), window()->maximumSize());
  EXPECT_EQ(window()->windowTitle(), QStringLiteral("Vantrel v1.01"));
  const Qt::WindowFlags flags = window()->windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(window()->windowIcon().isNull());
  // The window's own properties use the numbers of the controls: 0 is left, here (1280 - 748) / 2
  // = 266, and 2 is width.
  EXPECT_EQ(ReadInt(ids::kWindowUnit, 0), (1280 - 748) / 2);
  EXPECT_EQ(ReadInt(ids::kWindowUnit, 2), 748);
}

TEST_F(WindowTest, InformationLabelKeepsItsLineBreaks) {
  auto* info = control<LabelControl>(ids::kInfoLabel);
  EXPECT_TRUE(info->text().startsWith(QStringLiteral("软件说明：\n\n   Vantrel\n\n是一款")));
  // A carriage return left over from a CR LF pair would be part of the label's text, so only bare
  // line feeds may remain.
  EXPECT_FALSE(info->text().contains(QLatin1Char('\r')));
  EXPECT_TRUE(info->wordWrap());
  EXPECT_TRUE(info->alignment() & Qt::AlignTop);
  EXPECT_TRUE(control<LabelControl>(ids::kScaleCaption)->alignment() & Qt::AlignVCenter);
  EXPECT_EQ(control<QPushButton>(ids::kLinkButton)->text(), QStringLiteral("Orlenta"));
}

// The information label shows its whole text: all eleven lines with
// writing (the empty lines between them included) lie inside its 256
// pixels, the last, "失真效果。", too. At the font's own line spacing the
// last two were cut off.
TEST_F(WindowTest, InformationLabelShowsItsWholeText) {
  // Counts the lines from the rendered pixels: rows with dark pixels are joined into bands, one
  // band per line of writing, and the empty lines between them yield none.
  auto* label = control<LabelControl>(ids::kInfoLabel);
  ASSERT_EQ(label->height(), 256);
  const QImage shown = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb face = label->palette().color(QPalette::Window).rgb();
  // Bands of rows holding ink, top to bottom.
  std::vector<std::pair<int, int>> bands;
  for (int y = 0; y < shown.height(); ++y) {
    bool ink = false;
    // A row has ink once one pixel is more than 60 grey levels darker than the face; on a face of
    // grey 240 that means below 180. The margin leaves out faint antialiased edges.
    for (int x = 0; x < shown.width() && !ink; ++x)
      ink = qGray(shown.pixel(x, y)) < qGray(face) - 60;
    if (!ink) continue;
    // A row directly under the last band extends it, any other opens a new one. Ink in rows 5, 6,
    // 7 and 10 gives the bands 5 to 7 and 10 to 10.
    if (!bands.empty() && bands.back().second == y - 1)
      bands.back().second = y;
    else
      bands.push_back({y, y});
  }
  // This has to be an ASSERT: `front()` and `back()` below are undefined on an empty vector.
  ASSERT_EQ(bands.size(), 11u) << "lines with writing seen";
  // Each line is whole: as high as the others (the last one not cut).
  const int height = bands.front().second - bands.front().first;
  // Two rows of slack, since the ink height of a line depends on which glyphs stand in it.
  EXPECT_GE(bands.back().second - bands.back().first, height - 2);
  // At a height of 256 the last ink may be in row 254 at most. Ink in row 255, the bottom one,
  // could be a line that goes on beyond the label.
  EXPECT_LT(bands.back().second, shown.height() - 1);
  EXPECT_EQ(QFontInfo(label->font()).pointSize(), 9);
}

TEST_F(WindowTest, ButtonsRaiseTheirBoundHandlers) {
  struct Case {
    uint32_t id;
    Handler handler;
  };
  const Case cases[] = {{ids::kLoadBackgroundButton, Handler::OnLoadBackgroundClicked},
                        {ids::kLoadWatermarkButton, Handler::OnLoadWatermarkClicked},
                        {ids::kSaveButton, Handler::OnSaveClicked},
                        {ids::kLinkButton, Handler::OnLinkButtonClicked}};
  for (const Case& c : cases) {
    // Cleared for each button, so that the count of one below belongs to this click alone.
    events_.clear();
    QTest::mouseClick(control<QPushButton>(c.id), Qt::LeftButton);
    ASSERT_EQ(events_.size(), 1u) << control<QPushButton>(c.id)->text().toStdString();
    EXPECT_EQ(events_[0].handler, c.handler);
  }
}

// A source that exists but has no handler for the event is passed over quietly, while a window or
// control that cannot be found ends the program, as DispatchToAMissingWindowOrControlIsFatal
// shows.
TEST_F(WindowTest, EventsWithoutHandlerAreDropped) {
  struct Case {
    const char* what;
    uint32_t id;
    int32_t event;
  };
  const Case cases[] = {
      {"a label without bindings", ids::kScaleCaption, 0},
      {"an unbound event number of a button", ids::kSaveButton, 5},
      {"a focus event of a slider", ids::kScaleSlider, -7},
      {"an unbound canvas event", ids::kCanvas, 1},
      {"the window's close question", ids::kWindowUnit, 1},
  };
  SeenBox seen;
  // Nothing should be answered here. The answerer is armed so that an unexpected fatal box fails
  // the test at `answered()` instead of blocking it.
  auto answered = AnswerBox(&seen);
  for (const Case& c : cases) {
    shell().Dispatch(ids::kMainWindow, c.id, c.event);
    EXPECT_TRUE(events_.empty()) << c.what;
    events_.clear();
  }
  QTest::mouseClick(control<LabelControl>(ids::kInfoLabel), Qt::LeftButton);
  EXPECT_TRUE(events_.empty()) << "a click on a label";
  // Three ticks of the answerer's 20 ms timer, enough to notice a box that opens late.
  QTest::qWait(60);
  EXPECT_FALSE(answered->answered()) << "no fatal message box";
  EXPECT_FALSE(shell().ended());
}

TEST_F(WindowTest, DispatchStopsOnceTheEndHasBegun) {
  // Shows that this dispatch does reach the recorder before the end, which gives the unchanged
  // count of one further down its meaning.
  shell().Dispatch(ids::kMainWindow, ids::kSaveButton, 0);
  ASSERT_EQ(events_.size(), 1u);
  int endRoutineRuns = 0;
  shell().SetEndRoutine([&endRoutineRuns] { ++endRoutineRuns; });
  shell().EndProgram(0);
  // The second call must not run the end routine again.
  shell().EndProgram(0);
  EXPECT_EQ(endRoutineRuns, 1);
  // Even a window that is no longer open is not looked for.
  SeenBox seen;
  auto answered = AnswerBox(&seen);
  shell().Dispatch(ids::kMainWindow, ids::kSaveButton, 0);
  // Before the end an unknown window id would be a fatal error with exit code -1. Here the check
  // for the end comes first, so no box appears and the exit code stays 0.
  shell().Dispatch(0x12345678, ids::kSaveButton, 0);
  QTest::qWait(60);
  EXPECT_EQ(events_.size(), 1u);
  EXPECT_FALSE(answered->answered());
  EXPECT_EQ(shell().exitCode(), 0);
}

TEST_F(WindowTest, DispatchToAMissingWindowOrControlIsFatal) {
  struct Case {
    uint32_t window;
    uint32_t control;
    const char* message;
  };
  const Case cases[] = {
      {0x52010002, ids::kSaveButton, "未找到引发事件的窗口"},
      {ids::kMainWindow, 0x16019999, "未找到引发事件的窗口组件"},
      {ids::kMainWindow, ids::kTemplate, "引发事件的窗口组件无效"},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh shell, because a fatal error ends the one it happens in. The
    // fixture's own shell stays untouched.
    Shell shell;
    ASSERT_TRUE(shell.Start());
    SeenBox seen;
    auto answered = AnswerBox(&seen);
    // The fatal box is modal and holds up this call until the answerer clicks its button, so the
    // results can be checked right afterwards without waiting.
    shell.Dispatch(c.window, c.control, 0);
    ASSERT_TRUE(answered->answered()) << c.message;
    EXPECT_EQ(seen.text,
              QStringLiteral("运行时出错!\n\n错误信息：%1\n").arg(QString::fromUtf8(c.message)));
    EXPECT_TRUE(shell.ended()) << c.message;
    EXPECT_EQ(shell.exitCode(), -1) << c.message;
  }
}

TEST(StartUp, FailedAllocationNamesItsSize) {
  Shell shell;
  ASSERT_TRUE(shell.Start());
  SeenBox seen;
  auto answered = AnswerBox(&seen);
  // The call returns to the test after the box is answered: the program is marked as ended, with
  // exit code -1, but the process goes on.
  shell.AllocationFailed(1315446);
  ASSERT_TRUE(answered->answered());
  EXPECT_EQ(seen.text, QStringLiteral("运行时出错!\n\n错误信息：分配 1315446 字节内存失败!\n"));
  EXPECT_EQ(shell.exitCode(), -1);
}

// A handler that met a failed allocation goes on with its next steps; once
// the end has begun they reach no window, and that is no second fatal error.
TEST(StartUp, OneFatalBoxEvenWhenTheHandlerGoesOn) {
  Shell shell;
  ASSERT_TRUE(shell.Start());
  QStringList texts;
  // AnswerBox stops after its first box. This timer keeps running and collects the text of every
  // box it meets, so a second fatal box would be noticed.
  QTimer answer;
  answer.setInterval(20);
  QObject::connect(&answer, &QTimer::timeout, [&texts] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      texts << box->text();
      box->buttons().first()->click();
    }
  });
  answer.start();
  shell.AllocationFailed(4000000);
  // What PlaceWatermark does next: read the transparency, write a layer.
  EXPECT_EQ(shell.ReadProperty(ids::kMainWindow, ids::kTransparencySlider, 19),
            PropertyValue{int32_t{0}});
  // After the end a read yields the integer 0, while a write and another fatal error do nothing
  // visible. A second box would add " | " and its text to the joined string below.
  shell.WriteProperty(ids::kMainWindow, ids::kTemplate, 22, int32_t{2});
  shell.FatalError("again");
  EXPECT_EQ(texts.join(QStringLiteral(" | ")).toStdString(),
            "运行时出错!\n\n错误信息：分配 4000000 字节内存失败!\n");
  EXPECT_EQ(shell.exitCode(), -1);
}

TEST(StartUp, BrokenDescriptionEndsInTheFatalBox) {
  WindowDescription broken = MainWindowDescription();
  // Two controls with one id are enough for the description to be refused.
  broken.controls[1].id = broken.controls[0].id;
  Shell shell(broken);
  SeenBox seen;
  auto answered = AnswerBox(&seen);
  // The refusal comes before any window is built, so the box has no owner and the main loop is
  // never entered. The box runs an event loop of its own, which lets the answerer's timer fire.
  EXPECT_EQ(shell.Run(), -1);
  ASSERT_TRUE(answered->answered());
  EXPECT_EQ(seen.title, QStringLiteral("错误"));
  EXPECT_EQ(seen.text, QStringLiteral("运行时出错!\n\n错误信息：载入窗口模板数据段出错!\n"));
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_FALSE(seen.hadOwner);
  // Qt's own texts are Chinese.
  EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("确定")});
  EXPECT_EQ(shell.mainWindow(), nullptr);
  EXPECT_FALSE(shell.loopEntered());
}

TEST(StartUp, ClosingTheWindowEndsTheLoopWithZero) {
  Shell shell;
  int created = 0;
  // Bound before `Start()`, because the created event is raised during it; a handler bound later
  // would miss it.
  shell.BindHandler(Handler::OnWindowCreated, [&created](std::span<const int32_t>) { ++created; });
  ASSERT_TRUE(shell.Start());
  EXPECT_EQ(created, 1);
  // Queued beforehand, since `Loop()` blocks until the window is closed.
  QTimer::singleShot(50, [&shell] { shell.mainWindow()->close(); });
  EXPECT_EQ(shell.Loop(), 0);
  EXPECT_TRUE(shell.loopEntered());
  EXPECT_EQ(shell.mainWindow(), nullptr);
}

TEST(StartUp, FatalErrorInsideTheLoopEndsItWithMinusOne) {
  Shell shell;
  ASSERT_TRUE(shell.Start());
  SeenBox seen;
  std::unique_ptr<testing::ModalAnswerer> answered;
  // The error is raised from a timer so that the box opens nested inside the running loop. Once it
  // is answered, `Loop()` has to return -1.
  QTimer::singleShot(50, [&shell, &seen, &answered] {
    answered = AnswerBox(&seen);
    shell.FatalError("测试");
  });
  EXPECT_EQ(shell.Loop(), -1);
  EXPECT_EQ(seen.text, QStringLiteral("运行时出错!\n\n错误信息：测试\n"));
}

// Qt calls a URL handler by the slot's name through the meta-object. That needs Q_OBJECT, a slot
// taking one QUrl, and the .moc include at the end of the file.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

TEST(StartUp, LinkButtonOpensTheHomePage) {
  UrlCatcher catcher;
  // Both schemes are caught, so no real browser opens whichever one the address uses.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
  QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
  Shell shell;
  ASSERT_TRUE(shell.Start());
  QTest::mouseClick(dynamic_cast<QPushButton*>(shell.mainWindow()->FindControl(ids::kLinkButton)),
                    Qt::LeftButton);
  // Unregistered before the assertions, because a failing ASSERT returns at once and Qt would keep
  // pointing at the destroyed local `catcher`.
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0], QUrl(QString::fromUtf8(HomePageAddress())));
}

TEST_F(WindowTest, MessageBoxOfTheProgram) {
  SeenBox seen;
  auto answered = AnswerBox(&seen);
  shell().ShowMessage("文件 /tmp/a.bmp.bmp  保持成功");
  // Has to hold before the rest is read: NoIcon is also the default of SeenBox and would match
  // without any box.
  ASSERT_TRUE(answered->answered());
  EXPECT_EQ(seen.title, QStringLiteral("信息："));
  EXPECT_EQ(seen.text, QStringLiteral("文件 /tmp/a.bmp.bmp  保持成功"));
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
  EXPECT_EQ(seen.buttons.size(), 1);
  EXPECT_FALSE(seen.hadOwner);
}

TEST_F(WindowTest, DisabledWindowIgnoresClicksAndKeys) {
  // Property 6 of the window unit disables the whole window, children included.
  Write(ids::kWindowUnit, 6, true);
  EXPECT_EQ(Read(ids::kWindowUnit, 6), PropertyValue{true});
  QTest::mouseClick(control<QPushButton>(ids::kSaveButton), Qt::LeftButton);
  auto* slider = control<QSlider>(ids::kTransparencySlider);
  // On an enabled slider the End key would jump to the maximum, so the position is checked below
  // as well as the events.
  QTest::keyClick(slider, Qt::Key_End);
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(140, 8));
  auto* canvas = control<CanvasWidget>(ids::kCanvas);
  QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(ReadInt(ids::kTransparencySlider, 19), 50);

  // Enabled again, the same click counts.
  Write(ids::kWindowUnit, 6, false);
  // The counterpart to the checks above: the click itself works, so it was the disabled state that
  // held the events back.
  QTest::mouseClick(control<QPushButton>(ids::kSaveButton), Qt::LeftButton);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].handler, Handler::OnSaveClicked);
}

}  // namespace
}  // namespace vantrel::app

#include "start_up_test.moc"
