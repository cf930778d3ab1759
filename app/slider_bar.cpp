#include "app/slider_bar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdlib>

namespace vantrel::app {
namespace {

// Where the ticks go for a tick-marks value 0..3.
QSlider::TickPosition TickPositionOf(int32_t tickMarks) {
  static constexpr QSlider::TickPosition kTicks[] = {QSlider::NoTicks, QSlider::TicksAbove,
                                                     QSlider::TicksBelow, QSlider::TicksBothSides};
  return kTicks[Clamp(tickMarks, 0, 3)];
}

}  // namespace

SliderBar::SliderBar(const ControlDescription& d, QWidget* parent)
    : QSlider(parent),
      Control(d.id, d.type, d.name, d.events),
      s_(std::get<SliderSettings>(d.settings)) {
  setOrientation(s_.vertical ? Qt::Vertical : Qt::Horizontal);
  setTickPosition(TickPositionOf(s_.tickMarks));
  ApplyRange();
  ApplySteps();
  ApplyPosition();
  // Keys, channel clicks and thumb moves: the new position is already in
  // sliderPosition() when the action arrives.
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
    if (action == SliderNoAction || (inThumbMove_ && action == SliderMove)) return;
    OnMovement();
  });
  connect(this, &QAbstractSlider::sliderReleased, this, [this] { OnMovement(); });
  ApplyPlace(d);
}

void SliderBar::OnMovement() {
  s_.position = sliderPosition();
  RaiseEvent(0);
}

void SliderBar::ApplyRange() {
  const QSignalBlocker block(this);
  setRange(std::min(s_.minimum, s_.maximum), std::max(s_.minimum, s_.maximum));
}

// The steps and the tick interval go to the system slider as the smaller of
// the value and the range's extent, but at least 1.
void SliderBar::ApplySteps() {
  const int32_t extent = std::abs(s_.maximum - s_.minimum);
  auto handed = [extent](int32_t v) { return std::max(1, std::min(v, extent)); };
  const QSignalBlocker block(this);
  setPageStep(handed(s_.pageStep));
  setSingleStep(handed(s_.lineStep));
  setTickInterval(handed(s_.tickFrequency));
}

// The thumb stands at `position` limited to minimum..maximum, the maximum
// winning when the minimum exceeds it.
void SliderBar::ApplyPosition() {
  const QSignalBlocker block(this);
  setValue(std::min(std::max(s_.position, s_.minimum), s_.maximum));
}

PropertyValue SliderBar::ReadOwnProperty(int32_t number) {
  switch (number) {
    case kBorder: return s_.border;
    case kVertical: return s_.vertical;
    case kTickMarks: return s_.tickMarks;
    case kTickFrequency: return s_.tickFrequency;
    case kShowSelection: return s_.showSelection;
    case kSelStart: return s_.selStart;
    case kSelLength: return s_.selLength;
    case kPageStep: return s_.pageStep;
    case kLineStep: return s_.lineStep;
    case kMinimum: return s_.minimum;
    case kMaximum: return s_.maximum;
    case kPosition: return s_.position;
    default: return int32_t{0};
  }
}

void SliderBar::WriteOwnProperty(int32_t number, const PropertyValue& value) {
  int32_t i = 0;
  bool b = false;
  if (number == kVertical || number == kShowSelection) {
    if (!AsBool(value, &b)) return;
  } else if (!AsInt(value, &i)) {
    return;
  }
  switch (number) {
    case kBorder: s_.border = Clamp(i, 0, 5); break;
    case kVertical:
      s_.vertical = b;
      setOrientation(b ? Qt::Vertical : Qt::Horizontal);
      break;
    case kTickMarks:
      s_.tickMarks = Clamp(i, 0, 3);
      setTickPosition(TickPositionOf(s_.tickMarks));
      break;
    case kTickFrequency:
      s_.tickFrequency = Clamp(i, 0, kValueLimit);
      ApplySteps();
      break;
    case kShowSelection: s_.showSelection = b; break;
    case kSelStart: s_.selStart = Clamp(i, 0, kValueLimit); break;
    case kSelLength: s_.selLength = Clamp(i, 0, kValueLimit); break;
    case kPageStep:
      s_.pageStep = Clamp(i, 1, kValueLimit);
      ApplySteps();
      break;
    case kLineStep:
      s_.lineStep = Clamp(i, 1, kValueLimit);
      ApplySteps();
      break;
    case kMinimum:
    case kMaximum:
      (number == kMinimum ? s_.minimum : s_.maximum) = Clamp(i, 0, kValueLimit);
      ApplyRange();
      update();
      break;
    case kPosition:
      s_.position = Clamp(i, 0, kValueLimit);
      ApplyPosition();
      break;
    default: break;
  }
}

// The keys of the system trackbar: left, up and Page Up go towards the
// minimum, right, down and Page Down towards the maximum.
void SliderBar::keyPressEvent(QKeyEvent* e) {
  SliderAction action = SliderNoAction;
  switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: action = SliderSingleStepSub; break;
    case Qt::Key_Right:
    case Qt::Key_Down: action = SliderSingleStepAdd; break;
    case Qt::Key_PageUp: action = SliderPageStepSub; break;
    case Qt::Key_PageDown: action = SliderPageStepAdd; break;
    case Qt::Key_Home: action = SliderToMinimum; break;
    case Qt::Key_End: action = SliderToMaximum; break;
    default: QSlider::keyPressEvent(e); return;
  }
  e->accept();
  triggerAction(action);
}

// Every pointer move of a dragged thumb is a movement, also one that leaves
// the thumb on its value (Qt reports a move only when the value changes).
void SliderBar::mouseMoveEvent(QMouseEvent* e) {
  if (!isSliderDown()) {
    QSlider::mouseMoveEvent(e);
    return;
  }
  inThumbMove_ = true;
  QSlider::mouseMoveEvent(e);
  inThumbMove_ = false;
  if (isSliderDown()) OnMovement();
}

void SliderBar::focusInEvent(QFocusEvent* e) {
  QSlider::focusInEvent(e);
  RaiseEvent(kFocusInEvent);
}

void SliderBar::focusOutEvent(QFocusEvent* e) {
  QSlider::focusOutEvent(e);
  RaiseEvent(kFocusOutEvent);
}

}  // namespace vantrel::app
