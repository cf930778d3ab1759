#include "app/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

#include "app/button_control.h"
#include "app/canvas_widget.h"
#include "app/common_dialog.h"
#include "app/label_control.h"
#include "app/picture_box.h"
#include "app/scroll_bar.h"
#include "app/slider_bar.h"
#include "app/template_control.h"

namespace vantrel::app {
namespace {

// How long a window manager may take to put its frame around a new window.
constexpr int kFrameSettleMs = 250;

}  // namespace

MainWindow::MainWindow(const WindowDescription& d, Control::EventSink sink)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Control(d.unitId, ControlType::Window, d.title, d.events),
      windowId_(d.windowId),
      outerWidth_(d.width),
      outerHeight_(d.height) {
  SetEventSink(sink);
  setWindowTitle(QString::fromStdString(d.title));
  setFixedSize(d.width, d.height);
  move(d.storedLeft, d.storedTop);
  if (d.disabled) WriteProperty(kDisable, true);

  // Each control as a child of the client area, from the last entry to the
  // first; then the children of other controls go into them.
  controls_.resize(d.controls.size());
  for (size_t i = d.controls.size(); i-- > 0;) {
    Control* c = Create(d.controls[i]);
    c->SetEventSink(sink);
    controls_[i] = c;
    byId_[c->id()] = c;
  }
  for (size_t i = 0; i < d.controls.size(); ++i) {
    const ControlDescription& cd = d.controls[i];
    if (cd.parent == 0) continue;
    QWidget* w = controls_[i]->widget();
    w->setParent(byId_.at(cd.parent)->clientArea());
    w->move(cd.left, cd.top);
  }
  // Siblings stacked in stored order, the first on top; tab stops in that
  // order too.
  for (size_t i = controls_.size(); i-- > 0;) controls_[i]->widget()->raise();
  QWidget* previousStop = nullptr;
  for (size_t i = 0; i < controls_.size(); ++i) {
    QWidget* w = controls_[i]->widget();
    if (d.controls[i].tabStop) {
      w->setFocusPolicy(Qt::StrongFocus);
      if (previousStop) QWidget::setTabOrder(previousStop, w);
      previousStop = w;
    } else {
      w->setFocusPolicy(static_cast<Qt::FocusPolicy>(w->focusPolicy() & ~Qt::TabFocus));
    }
  }
  for (Control* c : controls_) {
    if (c->hasFace() && c->storedVisible())
      c->widget()->show();
    else
      c->widget()->hide();
  }
}

MainWindow::~MainWindow() {
  // The controls go with their widgets; nothing may reach them meanwhile.
  DetachEvents();
  byId_.clear();
  controls_.clear();
}

void MainWindow::DetachEvents() {
  if (CanvasWidget* c = canvas()) c->MarkGone();
  for (Control* c : controls_) c->SetEventSink(nullptr);
  SetEventSink(nullptr);
}

Control* MainWindow::Create(const ControlDescription& d) {
  switch (d.type) {
    case ControlType::Label: return new LabelControl(d, this);
    case ControlType::Button: return new ButtonControl(d, this);
    case ControlType::SliderBar: return new SliderBar(d, this);
    case ControlType::HScrollBar:
    case ControlType::VScrollBar: return new ScrollBar(d, this);
    case ControlType::PicBox: return new PictureBox(d, this);
    case ControlType::CommonDlg: return new CommonDialog(d, this);
    case ControlType::CartoonBox: return new CanvasWidget(d, this);
    case ControlType::CartoonObject: return new TemplateControl(d, this);
    case ControlType::Window: break;
  }
  throw std::invalid_argument("a window cannot be a control of a window");
}

Control* MainWindow::FindControl(uint32_t id) {
  if (id == this->id()) return this;
  const auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

CanvasWidget* MainWindow::canvas() {
  for (Control* c : controls_)
    if (auto* w = dynamic_cast<CanvasWidget*>(c)) return w;
  return nullptr;
}

TemplateControl* MainWindow::templateControl() {
  for (Control* c : controls_)
    if (auto* w = dynamic_cast<TemplateControl*>(c)) return w;
  return nullptr;
}

CommonDialog* MainWindow::commonDialog() {
  for (Control* c : controls_)
    if (auto* w = dynamic_cast<CommonDialog*>(c)) return w;
  return nullptr;
}

QSize MainWindow::FrameExtra() const { return frameGeometry().size() - size(); }

void MainWindow::ShowCentred() {
  show();
  FitOuterRect();
  // A window manager may add its frame only after the window is mapped.
  QTimer::singleShot(kFrameSettleMs, this, [this] {
    if (FrameExtra() != fittedExtra_) FitOuterRect();
  });
}

void MainWindow::FitOuterRect() {
  // Where the window system draws a frame, the outer rectangle keeps the
  // stored size; without one the client area has it.
  fittedExtra_ = FrameExtra();
  setFixedSize(std::max(0, outerWidth_ - fittedExtra_.width()),
               std::max(0, outerHeight_ - fittedExtra_.height()));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect s = screen->geometry();
    move(s.x() + (s.width() - outerWidth_) / 2, s.y() + (s.height() - outerHeight_) / 2);
  }
}

void MainWindow::OuterRect(int32_t* left, int32_t* top, int32_t* width, int32_t* height) {
  const QRect r = frameGeometry();
  *left = r.x();
  *top = r.y();
  *width = r.width();
  *height = r.height();
}

void MainWindow::MoveOuter(int32_t left, int32_t top) { move(left, top); }

void MainWindow::ResizeOuter(int32_t width, int32_t height) {
  outerWidth_ = width;
  outerHeight_ = height;
  const QSize extra = FrameExtra();
  setFixedSize(std::max(0, width - extra.width()), std::max(0, height - extra.height()));
}

void MainWindow::closeEvent(QCloseEvent* e) {
  // Event 1 asks whether the window may close; nothing is bound to it here,
  // so it closes.
  RaiseEvent(kWindowMayCloseEvent);
  e->accept();
  DetachEvents();
  if (onClosed_) onClosed_();
}

}  // namespace vantrel::app
