/*
 * Joins a CartoonBox to Qt in both directions. Mouse, resize and timer events are handed to the
 * box, and the box reaches the widget again through the CanvasHost methods, for repaints, time,
 * colours, size and events. The box's coordinates start inside the border, so the inset is
 * subtracted from mouse points and paint rectangles going in and added to rectangles and pixels
 * coming out. Once gone_ is set, ticks and immediate repaints stop. Border, back colour and
 * picture live in the box; the pen, brush, fore and fill values stay in s_.
 */
#include "app/canvas_widget.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <new>

#include "app/border_edge.h"

namespace vantrel::app {
namespace {

constexpr int kTimerMs = 5;

}  // namespace

CanvasWidget::CanvasWidget(const ControlDescription& d, QWidget* parent)
    : QWidget(parent),
      Control(d.id, d.type, d.name, d.events),
      s_(std::get<CartoonBoxSettings>(d.settings)) {
  // Started before the box is made, because TickMs reads this clock and the box receives this
  // widget as its host on construction.
  clock_.start();
  // Everything visible comes from the paint handler: no background erase.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  ApplyPlace(d);
  box_ = std::make_unique<canvas::CartoonBox>(*this);
  box_->SetBorder(s_.border);
  box_->SetBackColour(s_.backColour);
  box_->SetPic(EmbeddedPictureBytes(s_.pic));
  box_->SetPicDrawMode(s_.picDrawMode);
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(kTimerMs);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (!gone_) box_->OnTimerTick();
  });
  timer_.start();
}

// The box is destroyed here by hand: left to the member order, the clock and timer would go before
// it, and a call back from the box would reach dead members. gone_ is set first, so WindowExists
// already answers false during that teardown.
CanvasWidget::~CanvasWidget() {
  gone_ = true;
  timer_.stop();
  box_.reset();
}

// While the box is being constructed box_ is still null, so the stored setting answers for it.
int32_t CanvasWidget::Inset() const {
  return canvas::BorderInset(box_ ? box_->border() : s_.border);
}

void CanvasWidget::InvalidateRect(const canvas::ClientRect& r) {
  if (r.empty()) return;
  const int32_t inset = Inset();
  // The right and bottom of a ClientRect are exclusive, so the differences are the size. With
  // inset 2, the rectangle 10, 20, 30, 50 updates x 12, y 22, 20 wide and 30 high.
  update(QRect(r.left + inset, r.top + inset, r.right - r.left, r.bottom - r.top));
}

void CanvasWidget::RepaintPendingNow() {
  if (!gone_) repaint();
}

// Cut to 32 bits, the count wraps to 0 after about 49.7 days, so intervals need unsigned
// subtraction.
uint32_t CanvasWidget::TickMs() { return static_cast<uint32_t>(clock_.elapsed()); }

bool CanvasWidget::IsPointerOverCanvas() { return QApplication::widgetAt(QCursor::pos()) == this; }

bool CanvasWidget::WindowExists() { return !gone_; }

// Red goes into the low byte: red 1, green 2, blue 3 gives 0x030201.
uint32_t CanvasWidget::FaceColour() {
  const QColor c = palette().color(QPalette::Button);
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

void CanvasWidget::ControlSize(int32_t* w, int32_t* h) {
  *w = width();
  *h = height();
}

// The qualified name is needed: a plain RaiseEvent would call this override again without end.
void CanvasWidget::RaiseEvent(int32_t index, std::span<const int32_t> args) {
  Control::RaiseEvent(index, args);
}

void CanvasWidget::PlaySound(const picture::PictureBytes&) { QApplication::beep(); }

void CanvasWidget::paintEvent(QPaintEvent* e) {
  QPainter painter(this);
  const int32_t inset = Inset();
  DrawEdge(painter, rect(), palette(), box_->border());
  const QRect client(0, 0, box_->ClientWidth(), box_->ClientHeight());
  const QRect clip = e->rect().translated(-inset, -inset) & client;
  if (clip.isEmpty()) return;
  std::optional<canvas::RegionBuffer> buffer;
  try {
    // QRect's right() and bottom() are the last pixels inside, while the region's ends are
    // exclusive: a clip 10 pixels wide from 0 has right() 9 and passes 10.
    buffer = box_->RenderRegion({clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1});
  } catch (const std::bad_alloc&) {
    if (onNoMemory_) onNoMemory_(static_cast<size_t>(clip.width()) * clip.height() * 4);
    return;
  }
  if (!buffer || buffer->pixels.empty()) return;
  // The buffer's words are B, G, R, 0 in memory: Qt's RGB32, used in place.
  const QImage image(reinterpret_cast<const uchar*>(buffer->pixels.data()), buffer->width,
                     buffer->height, static_cast<qsizetype>(buffer->width) * 4,
                     QImage::Format_RGB32);
  // The image only borrows the pixels, so buffer has to live until this call is done.
  painter.drawImage(clip.topLeft() + QPoint(inset, inset), image);
}

void CanvasWidget::resizeEvent(QResizeEvent*) {
  // A resize can arrive while there is no box, before the constructor makes it or after the
  // destructor resets it.
  if (box_) box_->OnResized();
}

bool CanvasWidget::PointerOnShownCanvas(const QPointF& global) const {
  return QApplication::widgetAt(global.toPoint()) == this;
}

void CanvasWidget::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint() - QPoint(Inset(), Inset());
  if (e->button() == Qt::LeftButton)
    box_->OnLeftButtonDown(p.x(), p.y());
  else if (e->button() == Qt::RightButton)
    box_->OnRightButtonDown(p.x(), p.y());
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* e) {
  // Qt keeps sending moves and releases to the widget that took the press, even when the pointer
  // has left it; this test drops them.
  if (!PointerOnShownCanvas(e->globalPosition())) return;
  const QPoint p = e->position().toPoint() - QPoint(Inset(), Inset());
  if (e->button() == Qt::LeftButton)
    box_->OnLeftButtonUp(p.x(), p.y());
  else if (e->button() == Qt::RightButton)
    box_->OnRightButtonUp(p.x(), p.y());
}

// Qt sends this in place of the second press, so the box sees down, up, double click, up.
void CanvasWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint() - QPoint(Inset(), Inset());
  // Only the left button's double click is the canvas's; a right one is
  // left to the default handling.
  if (e->button() == Qt::LeftButton) box_->OnLeftDoubleClick(p.x(), p.y());
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* e) {
  if (!PointerOnShownCanvas(e->globalPosition())) return;
  const QPoint p = e->position().toPoint() - QPoint(Inset(), Inset());
  box_->OnMouseMove(p.x(), p.y(), (e->buttons() & Qt::LeftButton) != 0);
}

PropertyValue CanvasWidget::ReadOwnProperty(int32_t number) {
  switch (number) {
    case kBorder: return box_->border();
    case kBackColor: return static_cast<int32_t>(box_->backColour());
    case kPic: return box_->pic();
    case kPicDrawMode: return box_->picDrawMode();
    case kPenStyle: return s_.penStyle;
    case kDrawRop2: return s_.drawRop2;
    case kPenWidth: return s_.penWidth;
    case kPenColor: return static_cast<int32_t>(s_.penColour);
    case kBrushStyle: return s_.brushStyle;
    case kBrushColor: return static_cast<int32_t>(s_.brushColour);
    case kForeColor: return static_cast<int32_t>(s_.foreColour);
    case kFillColor: return static_cast<int32_t>(s_.fillColour);
    case kFont: return font_;
    default: return int32_t{0};
  }
}

void CanvasWidget::WriteOwnProperty(int32_t number, const PropertyValue& value) {
  if (number == kPic) {
    std::vector<uint8_t> bytes;
    if (AsBytes(value, &bytes)) box_->SetPic(std::move(bytes));
    return;
  }
  if (number == kFont) {
    AsBytes(value, &font_);
    return;
  }
  int32_t i = 0;
  if (!AsInt(value, &i)) return;
  // Colours travel as signed integers with the same 32 bits; the reads cast back, so -1 written is
  // -1 read.
  const auto colour = static_cast<uint32_t>(i);
  switch (number) {
    case kBorder:
      // A new border changes the inset but not the widget's size, so Qt sends no resize event. The
      // box is told directly, and the whole widget is repainted to replace the old edge.
      box_->SetBorder(i);
      box_->OnResized();
      update();
      break;
    case kBackColor: box_->SetBackColour(colour); break;
    case kPicDrawMode: box_->SetPicDrawMode(i); break;
    case kPenStyle: s_.penStyle = i; break;
    case kDrawRop2: s_.drawRop2 = i; break;
    case kPenWidth: s_.penWidth = i; break;
    case kPenColor: s_.penColour = colour; break;
    case kBrushStyle: s_.brushStyle = i; break;
    case kBrushColor: s_.brushColour = colour; break;
    case kForeColor: s_.foreColour = colour; break;
    case kFillColor: s_.fillColour = colour; break;
    default: break;
  }
}

}  // namespace vantrel::app
