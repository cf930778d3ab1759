// The canvas as a control: a Qt widget that owns a CartoonBox and is its
// window. It draws the border edge, hands mouse messages over in client
// coordinates, runs the 5 ms timer, and paints by composing the clip box.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/control.h"
#include "canvas/canvas_host.h"
#include "canvas/cartoon_box.h"

namespace vantrel::app {

class CanvasWidget : public QWidget, public Control, public canvas::CanvasHost {
 public:
  enum Property : int32_t {
    kBorder = 8,
    kBackColor = 9,
    kPic = 10,
    kPicDrawMode = 11,
    kPenStyle = 12,
    kDrawRop2 = 13,
    kPenWidth = 14,
    kPenColor = 15,
    kBrushStyle = 16,
    kBrushColor = 17,
    kForeColor = 18,
    kFillColor = 19,
    kFont = 20,
  };

  CanvasWidget(const ControlDescription& d, QWidget* parent);
  ~CanvasWidget() override;
  QWidget* widget() override { return this; }

  canvas::CartoonBox& box() { return *box_; }
  // From now on the canvas window counts as gone (the window is closing).
  void MarkGone() { gone_ = true; }
  // Reports a failed allocation of the shell (the bytes it asked for).
  void SetAllocationFailureHandler(std::function<void(size_t)> fn) { onNoMemory_ = std::move(fn); }

  // canvas::CanvasHost
  void InvalidateRect(const canvas::ClientRect& rect) override;
  void RepaintPendingNow() override;
  uint32_t TickMs() override;
  bool IsPointerOverCanvas() override;
  bool WindowExists() override;
  uint32_t FaceColour() override;
  void ControlSize(int32_t* width, int32_t* height) override;
  void RaiseEvent(int32_t index, std::span<const int32_t> args) override;
  void PlaySound(const picture::PictureBytes& bytes) override;

 protected:
  PropertyValue ReadOwnProperty(int32_t number) override;
  void WriteOwnProperty(int32_t number, const PropertyValue& value) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  int32_t Inset() const;
  // The canvas never captures the mouse: messages while the pointer is off
  // the part of the canvas that shows are not its own.
  bool PointerOnShownCanvas(const QPointF& global) const;

  CartoonBoxSettings s_;
  std::vector<uint8_t> font_;  // a font record, stored only
  std::unique_ptr<canvas::CartoonBox> box_;
  QTimer timer_;
  QElapsedTimer clock_;
  bool gone_ = false;
  std::function<void(size_t)> onNoMemory_;
};

}  // namespace vantrel::app
