// The application shell: start-up, the message loop, dispatch of control
// events to the bound handlers, the end of the program and the one fatal
// error path. Also the entry points the editor's host is built on.
#pragma once

#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/control.h"
#include "app/window_description.h"

namespace vantrel::canvas {
class CartoonBox;
class CartoonObject;
}  // namespace vantrel::canvas

namespace vantrel::app {

class MainWindow;

// The maker's home page, opened by the link button.
const char* HomePageAddress();

class Shell {
 public:
  using HandlerFn = std::function<void(std::span<const int32_t>)>;

  // A QApplication must exist.
  explicit Shell(WindowDescription description = MainWindowDescription());
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // The whole program: start-up, message loop, end. Returns the exit code
  // (0, or -1 after a fatal error).
  int Run();
  // Start-up up to the created event; false when it ended in a fatal error.
  bool Start();
  // Enters the message loop if a window exists, then ends the program.
  int Loop();

  // Binds a handler; events bound to an unbound handler are dropped.
  void BindHandler(Handler handler, HandlerFn fn);
  // Dispatch of an event raised by a control.
  void Dispatch(uint32_t windowId, uint32_t controlId, int32_t event,
                std::span<const int32_t> args = {});
  // The message box with the stop icon, then the end with exit code -1.
  void FatalError(const std::string& message);
  // The fatal error for a failed allocation of `bytes` bytes.
  void AllocationFailed(size_t bytes);
  // The end-of-program sequence: no event is dispatched from here on, the
  // end routine runs once, the windows are released.
  void EndProgram(int exitCode);
  void SetEndRoutine(std::function<void()> routine) { endRoutine_ = std::move(routine); }

  // Properties by window id, control id and number.
  PropertyValue ReadProperty(uint32_t windowId, uint32_t controlId, int32_t number);
  void WriteProperty(uint32_t windowId, uint32_t controlId, int32_t number,
                     const PropertyValue& value);

  MainWindow* mainWindow() const;
  // The canvas 显示动画框 and the template 动画物体1 (null without a window).
  canvas::CartoonBox* canvasBox() const;
  canvas::CartoonObject* templateObject() const;

  // Host services over the main window's controls.
  bool RunCommonDialog();
  void ShowMessage(const std::string& text);
  void ProcessPendingMessages();
  void OpenWebAddress(const std::string& address);

  int eventsSuppressed() const { return suppressed_; }
  bool loopEntered() const { return loopEntered_; }
  bool ended() const { return ended_; }
  int exitCode() const { return exitCode_; }

 private:
  MainWindow* FindWindow(uint32_t windowId) const;
  // The control a property access names; null, after the fatal error, when
  // its window or the control is missing.
  Control* FindPropertyTarget(uint32_t windowId, uint32_t controlId);
  void OnWindowClosed(MainWindow* window);

  WindowDescription description_;
  std::vector<QPointer<MainWindow>> windows_;  // open program windows
  std::vector<QPointer<MainWindow>> made_;     // every window made, until deleted
  std::array<HandlerFn, kHandlerCount> handlers_;
  std::function<void()> endRoutine_;
  bool loopEntered_ = false;
  bool inLoop_ = false;
  bool ended_ = false;
  bool inFatal_ = false;  // a fatal box is shown or was shown
  int suppressed_ = 0;
  int exitCode_ = 0;
};

}  // namespace vantrel::app
