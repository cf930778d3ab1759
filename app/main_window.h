// The main window built from its description: a fixed-size top-level widget
// holding the controls, itself addressable as a control (the window unit).
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "app/control.h"
#include "app/window_description.h"

namespace vantrel::app {

class CanvasWidget;
class CommonDialog;
class TemplateControl;

class MainWindow : public QWidget, public Control {
 public:
  // Builds the window and its controls; every event raised goes to `sink`.
  MainWindow(const WindowDescription& description, Control::EventSink sink);
  ~MainWindow() override;
  QWidget* widget() override { return this; }

  uint32_t windowId() const { return windowId_; }
  // The control with this id; the window's unit id gives the window itself.
  Control* FindControl(uint32_t id);
  // Controls in stored order.
  const std::vector<Control*>& controls() const { return controls_; }

  // The first control of each kind, or null.
  CanvasWidget* canvas();
  TemplateControl* templateControl();
  CommonDialog* commonDialog();

  // Shows the window with its outer rectangle at the description's size,
  // centred on the primary screen.
  void ShowCentred();
  // From now on no control raises events (the window is going).
  void DetachEvents();
  // Called once the window has agreed to close.
  void SetCloseHandler(std::function<void()> fn) { onClosed_ = std::move(fn); }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void OuterRect(int32_t* left, int32_t* top, int32_t* width, int32_t* height) override;
  void MoveOuter(int32_t left, int32_t top) override;
  void ResizeOuter(int32_t width, int32_t height) override;

 private:
  Control* Create(const ControlDescription& d);
  // Outer size less client size (the frame the window system draws).
  QSize FrameExtra() const;
  // Sizes the client area so the outer rectangle has the stored size, and
  // centres it on the primary screen.
  void FitOuterRect();

  uint32_t windowId_;
  int32_t outerWidth_;
  int32_t outerHeight_;
  QSize fittedExtra_;
  std::vector<Control*> controls_;
  std::map<uint32_t, Control*> byId_;
  std::function<void()> onClosed_;
};

}  // namespace vantrel::app
