// A started main window with every handler bound to a recorder, and helpers
// that answer modal dialogs from a timer.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "app/main_window.h"
#include "app/shell.h"
#include "editor/window_ids.h"

namespace vantrel::app::testing {

// Waits, from a timer, for the next modal widget and hands it to `answer`.
// Disarmed when it goes out of scope.
class ModalAnswerer {
 public:
  // Polling works while a modal box blocks the test, because the box's own event loop keeps
  // serving timers.
  explicit ModalAnswerer(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      // Stopped before `answer_` runs: the answer may itself process events, and a further tick
      // would then answer twice.
      timer_.stop();
      answered_ = true;
      answer_(modal);
    });
    timer_.start();
  }
  bool answered() const { return answered_; }

 private:
  std::function<void(QWidget*)> answer_;
  QTimer timer_;
  bool answered_ = false;
};

// On the heap because the timer's lambda holds `this`; the address stays the same when the pointer
// is moved.
inline std::unique_ptr<ModalAnswerer> AnswerNextModal(std::function<void(QWidget*)> answer) {
  return std::make_unique<ModalAnswerer>(std::move(answer));
}

struct RecordedEvent {
  Handler handler;
  std::vector<int32_t> args;
  int32_t position;  // the raising slider's or scroll bar's position, else 0
};

class WindowTest : public ::testing::Test {
 protected:
  // Handlers are bound after `Start()`, so events raised while starting are not recorded and
  // `events_` begins empty.
  void SetUp() override {
    shell_ = std::make_unique<Shell>();
    ASSERT_TRUE(shell_->Start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    // Relies on the Handler values running from 0 to kHandlerCount - 1 without gaps.
    for (int32_t h = 0; h < kHandlerCount; ++h) {
      const auto handler = static_cast<Handler>(h);
      shell_->BindHandler(handler, [this, handler](std::span<const int32_t> args) {
        events_.push_back({handler, {args.begin(), args.end()}, PositionFor(handler)});
      });
    }
  }
  // The shell goes first, while the fixture its handlers point to still exists.
  void TearDown() override { shell_.reset(); }

  Shell& shell() { return *shell_; }
  MainWindow* window() { return shell_->mainWindow(); }
  template <class T>
  T* control(uint32_t id) {
    // Null if the id is unknown or the control is not a T. The window must still be open.
    return dynamic_cast<T*>(window()->FindControl(id));
  }
  PropertyValue Read(uint32_t id, int32_t number) {
    return shell_->ReadProperty(ids::kMainWindow, id, number);
  }
  int32_t ReadInt(uint32_t id, int32_t number) {
    const PropertyValue v = Read(id, number);
    // A value of another type yields -999999, which fails a comparison instead of throwing from
    // `std::get`.
    return std::holds_alternative<int32_t>(v) ? std::get<int32_t>(v) : -999999;
  }
  void Write(uint32_t id, int32_t number, PropertyValue value) {
    shell_->WriteProperty(ids::kMainWindow, id, number, value);
  }

  std::vector<RecordedEvent> events_;

 private:
  // Read while the event is being handled, so the record shows the position a handler would have
  // seen, not a later one.
  int32_t PositionFor(Handler h) {
    switch (h) {
      case Handler::OnTransparencyChanged: return ReadInt(ids::kTransparencySlider, 19);
      case Handler::OnScaleChanged: return ReadInt(ids::kScaleSlider, 19);
      case Handler::OnHorizontalScroll: return ReadInt(ids::kHScrollBar, 12);
      case Handler::OnVerticalScroll: return ReadInt(ids::kVScrollBar, 12);
      default: return 0;
    }
  }

  std::unique_ptr<Shell> shell_;
};

}  // namespace vantrel::app::testing
