/*
 * Runs the program around its one described window: Start builds and shows it, Loop runs Qt's
 * event loop, and EndProgram closes everything once. Events from controls arrive in Dispatch,
 * which finds the window, the control and then the bound handler. Property access from the editor
 * takes the same lookup, and a failed lookup ends the program through FatalError. The flags
 * ended_, inFatal_ and suppressed_ keep these paths from running again while the end is under way.
 * Handlers should be bound before Run, because Start already raises the created events.
 */
#include "app/shell.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <cfenv>
#include <new>

#include "app/canvas_widget.h"
#include "app/common_dialog.h"
#include "app/host_services.h"
#include "app/main_window.h"
#include "app/template_control.h"

#ifndef VANTREL_HOME_PAGE
#define VANTREL_HOME_PAGE "https://github.com/vantrel/vantrel"
#endif

namespace vantrel::app {
namespace {

// The payload size reported when a write runs out of memory; values other than text and bytes
// count as four bytes.
size_t ValueBytes(const PropertyValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return s->size();
  if (const auto* b = std::get_if<std::vector<uint8_t>>(&v)) return b->size();
  return sizeof(int32_t);
}

}  // namespace

const char* HomePageAddress() { return VANTREL_HOME_PAGE; }

// Sets three built-in handlers, two of which do nothing. Entries that stay empty are skipped by
// Dispatch until BindHandler fills them.
Shell::Shell(WindowDescription description) : description_(std::move(description)) {
  auto nothing = [](std::span<const int32_t>) {};
  handlers_[static_cast<size_t>(Handler::OnLinkButtonClicked)] = [this](std::span<const int32_t>) {
    OpenWebAddress(HomePageAddress());
  };
  handlers_[static_cast<size_t>(Handler::OnInfoLabelFeedback)] = nothing;
  handlers_[static_cast<size_t>(Handler::OnWindowCreated)] = nothing;
}

Shell::~Shell() {
  // Raised first, because destroying widgets can still send events such as a loss of focus, and no
  // handler may run by then.
  suppressed_++;
  // made_ is used and not windows_, which loses a window as soon as it closes, while its deferred
  // deletion may still be pending. The QPointer is null if the deletion has already happened.
  for (const QPointer<MainWindow>& w : made_) {
    if (!w) continue;
    w->DetachEvents();
    delete w.data();
  }
}

int Shell::Run() {
  // A failed start has already set the exit code through EndProgram: FatalError gives -1.
  if (!Start()) return exitCode_;
  return Loop();
}

bool Shell::Start() {
  InstallChineseTranslation();
  QApplication::setWindowIcon(ProgramIcon());
  // The shell posts the quit itself when its last window is gone.
  QApplication::setQuitOnLastWindowClosed(false);

  // Run-time initialisation: the program's folder, the checked description.
  QDir::setCurrent(QCoreApplication::applicationDirPath());
  // A true result means that the description was rejected.
  if (CheckDescription(description_)) {
    FatalError("载入窗口模板数据段出错!");
    return false;
  }

  // Floating point in its default mode: round to nearest, no traps.
  std::fesetenv(FE_DFL_ENV);
  std::fesetround(FE_TONEAREST);
  if (!endRoutine_) endRoutine_ = [] {};

  MainWindow* window = nullptr;
  try {
    window = new MainWindow(description_,
                            [this, id = description_.windowId](uint32_t control, int32_t event,
                                                               std::span<const int32_t> args) {
                              Dispatch(id, control, event, args);
                            });
  } catch (...) {
    // Building can throw, for instance when a control names a parent id that does not exist. The
    // window was not entered in any list yet, so nothing has to be removed.
    FatalError("载入启动窗口失败");
    return false;
  }
  // Entered before the window is shown and the created events go out, since Dispatch looks windows
  // up in this list and treats a missing one as fatal.
  windows_.emplace_back(window);
  made_.emplace_back(window);
  window->SetCloseHandler([this, window] { OnWindowClosed(window); });
  if (CanvasWidget* c = window->canvas())
    c->SetAllocationFailureHandler([this](size_t bytes) { AllocationFailed(bytes); });
  window->setWindowIcon(ProgramIcon());
  window->ShowCentred();

  // The created event, then the window's events 3 and 4.
  Dispatch(description_.windowId, description_.unitId, kWindowCreatedEvent);
  for (int32_t event : kWindowAfterCreatedEvents)
    Dispatch(description_.windowId, description_.unitId, event);
  // A handler of the events above may have ended the program; Run then skips the loop, and the
  // destructor deletes the window.
  return !ended_;
}

int Shell::Loop() {
  // A window closed during Start leaves the list empty. Entering exec would then hang, as no later
  // close would post the quit.
  if (!ended_ && !windows_.empty()) {
    loopEntered_ = true;
    inLoop_ = true;
    QApplication::exec();
    inLoop_ = false;
  }
  // Reached when the last window closed normally; after a fatal error the program has already
  // ended with its own code.
  if (!ended_) EndProgram(0);
  // With the loop over, nothing else would deliver the pending deleteLater calls, so they are
  // carried out here while the application still exists.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return exitCode_;
}

void Shell::BindHandler(Handler handler, HandlerFn fn) {
  const auto i = static_cast<size_t>(handler);
  // A handler number beyond the table is dropped, matching the same check in Dispatch.
  if (i < handlers_.size()) handlers_[i] = std::move(fn);
}

void Shell::Dispatch(uint32_t windowId, uint32_t controlId, int32_t event,
                     std::span<const int32_t> args) {
  // Comes before the lookups, so a late event from a window already removed is ignored and does
  // not end in the fatal box below.
  if (suppressed_ > 0) return;
  MainWindow* window = FindWindow(windowId);
  if (!window) {
    FatalError("未找到引发事件的窗口");
    return;
  }
  Control* control = window->FindControl(controlId);
  if (!control) {
    FatalError("未找到引发事件的窗口组件");
    return;
  }
  if (!RaisesEvents(control->type())) {
    FatalError("引发事件的窗口组件无效");
    return;
  }
  const std::optional<Handler> handler = FindHandler(control->events(), event);
  // An event without a handler is normal and passes silently, unlike a missing window or control.
  if (!handler) return;
  const auto i = static_cast<size_t>(*handler);
  if (i >= handlers_.size()) return;
  // A copy: the handler may rebind itself.
  const HandlerFn fn = handlers_[i];
  if (fn) fn(args);
}

void Shell::FatalError(const std::string& message) {
  // One box per program: a handler that goes on after the first, or a
  // failure while its box is shown, finds the end already under way.
  if (ended_ || inFatal_) return;
  // Set before the box opens, because its event loop can bring further events and failures while
  // it is shown.
  inFatal_ = true;
  suppressed_++;
  const QString text = QStringLiteral("运行时出错!\n\n错误信息：") +
                       QString::fromStdString(message) + QStringLiteral("\n");
  {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), text, QMessageBox::Ok, nullptr);
    box.exec();
  }
  EndProgram(-1);
}

// Some callers do not know the size and pass 0, which the message then shows as 0 bytes.
void Shell::AllocationFailed(size_t bytes) {
  FatalError("分配 " + std::to_string(bytes) + " 字节内存失败!");
}

void Shell::EndProgram(int exitCode) {
  if (ended_) return;
  // Set before the routine runs, so a call to EndProgram or FatalError from inside it returns at
  // once.
  ended_ = true;
  suppressed_++;
  exitCode_ = exitCode;
  if (endRoutine_) {
    // Moved to a local first, so the routine runs at most once and stays alive during its own call
    // even if the member is changed.
    const std::function<void()> routine = std::move(endRoutine_);
    endRoutine_ = nullptr;
    routine();
  }
  // The windows may have a control's event on the stack: they go once
  // control is back in an event loop.
  for (const QPointer<MainWindow>& w : windows_) {
    if (!w) continue;
    // Detached before hiding, since hiding can move the focus and would otherwise raise events.
    w->DetachEvents();
    w->hide();
    w->deleteLater();
  }
  windows_.clear();
  // Outside exec there is no loop to leave; Loop then sees ended_ and returns the stored code.
  if (inLoop_) QCoreApplication::exit(exitCode);
}

MainWindow* Shell::FindWindow(uint32_t windowId) const {
  for (const QPointer<MainWindow>& w : windows_)
    if (w && w->windowId() == windowId) return w.data();
  return nullptr;
}

void Shell::OnWindowClosed(MainWindow* window) {
  // Windows already deleted are swept out as well, so an empty list really means that none is
  // left.
  std::erase_if(windows_, [window](const QPointer<MainWindow>& w) { return !w || w == window; });
  // Deferred because this runs inside the window's own closeEvent, which still has to return into
  // the object.
  window->deleteLater();
  // Before exec has been entered a quit would have no effect; Loop finds the empty list by itself.
  if (windows_.empty() && loopEntered_) QCoreApplication::quit();
}

// FatalError returns to its caller, so a null result has to be checked even though the program is
// already ending.
Control* Shell::FindPropertyTarget(uint32_t windowId, uint32_t controlId) {
  MainWindow* window = FindWindow(windowId);
  if (!window) {
    FatalError("未载入欲访问窗口组件所在的窗口");
    return nullptr;
  }
  Control* control = window->FindControl(controlId);
  if (!control) FatalError("指定窗口尚未载入");
  return control;
}

PropertyValue Shell::ReadProperty(uint32_t windowId, uint32_t controlId, int32_t number) {
  Control* control = FindPropertyTarget(windowId, controlId);
  if (!control) return int32_t{0};
  try {
    return control->ReadProperty(number);
  } catch (const std::bad_alloc&) {
    // The size of the value that could not be read is unknown here, hence 0.
    AllocationFailed(0);
    return int32_t{0};
  }
}

void Shell::WriteProperty(uint32_t windowId, uint32_t controlId, int32_t number,
                          const PropertyValue& value) {
  Control* control = FindPropertyTarget(windowId, controlId);
  if (!control) return;
  try {
    control->WriteProperty(number, value);
  } catch (const std::bad_alloc&) {
    AllocationFailed(ValueBytes(value));
  }
}

// Null before Start and again once the window closes or the program ends, so canvasBox,
// templateObject and RunCommonDialog give null or false then.
MainWindow* Shell::mainWindow() const { return FindWindow(description_.windowId); }

canvas::CartoonBox* Shell::canvasBox() const {
  MainWindow* w = mainWindow();
  CanvasWidget* c = w ? w->canvas() : nullptr;
  return c ? &c->box() : nullptr;
}

canvas::CartoonObject* Shell::templateObject() const {
  MainWindow* w = mainWindow();
  TemplateControl* t = w ? w->templateControl() : nullptr;
  return t ? &t->object() : nullptr;
}

bool Shell::RunCommonDialog() {
  MainWindow* w = mainWindow();
  CommonDialog* dialog = w ? w->commonDialog() : nullptr;
  // Without a window or dialog this is false, and the caller cannot tell it from a dialog that
  // returned false.
  return dialog && app::RunCommonDialog(*dialog, w);
}

void Shell::ShowMessage(const std::string& text) { app::ShowMessage(text); }

void Shell::ProcessPendingMessages() { app::ProcessPendingMessages(); }

void Shell::OpenWebAddress(const std::string& address) { app::OpenWebAddress(address); }

}  // namespace vantrel::app
