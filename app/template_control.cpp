/*
 * Turns a text into a one-frame image with QPainter, and puts a CartoonObject that is handed this
 * renderer behind the property interface of a control. The constructor passes the stored settings
 * to the object through the same numbered property writes that later callers reach, so the object
 * holds the state and the control keeps no second copy.
 */
#include "app/template_control.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace vantrel::app {
namespace {

// A text image never grows beyond this many pixels on a side.
constexpr int kMaxTextSide = 8192;

}  // namespace

// The picture bytes parameter is ignored: the application font is used for every text. A text
// without any width gives an image with no frames.
picture::CanvasImage QtTextRenderer::DrawText(const std::string& text, const picture::PictureBytes&,
                                              uint32_t textColour) {
  QString all = QString::fromStdString(text);
  // Otherwise each line would keep a trailing carriage return, which would be measured and drawn
  // with it.
  all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const QStringList lines = all.split(QLatin1Char('\n'));
  QFont font = QApplication::font();
  // Solid glyphs: a pixel is either the text colour or invisible.
  font.setStyleStrategy(QFont::NoAntialias);
  const QFontMetrics metrics(font);
  int width = 0;
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  const int lineHeight = metrics.height();
  const int height = std::min<qsizetype>(kMaxTextSide, lineHeight * lines.size());
  width = std::min(width, kMaxTextSide);
  picture::CanvasImage image;
  // An empty text still splits into one empty line, so here the height is positive and the width
  // is 0.
  if (width <= 0 || height <= 0) return image;

  QImage canvasText(width, height, QImage::Format_ARGB32);
  // A new QImage has undefined content, and the loop below takes alpha 0 as the sign of a pixel no
  // glyph touched.
  canvasText.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the pixels are read.
    QPainter painter(&canvasText);
    painter.setFont(font);
    // Red is the lowest byte of textColour: 0xFF8000 gives red 0, green 128, blue 255.
    painter.setPen(QColor(textColour & 0xFF, (textColour >> 8) & 0xFF, (textColour >> 16) & 0xFF));
    for (qsizetype i = 0; i < lines.size(); ++i)
      painter.drawText(0, static_cast<int>(i) * lineHeight + metrics.ascent(), lines[i]);
  }
  picture::ImageFrame frame;
  frame.pixels = picture::PixelBuffer(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(canvasText.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      const QRgb p = row[x];
      // TT is a transparency: 0 for a glyph pixel, 255 for the rest.
      const uint32_t tt = qAlpha(p) == 0 ? 255u : 0u;
      // The colour keeps QRgb order, red above blue: a red glyph pixel 0xFFFF0000 becomes
      // 0x00FF0000, an untouched one 0xFF000000.
      frame.pixels[static_cast<size_t>(y) * width + x] = (tt << 24) | (p & 0x00FFFFFFu);
    }
  }
  image.width = width;
  image.height = height;
  image.frames.push_back(std::move(frame));
  return image;
}

// The object is given the address of renderer_, which must stay declared before object_ so that it
// is built first and destroyed last. The settings must hold CartoonObjectSettings, or std::get
// throws.
TemplateControl::TemplateControl(const ControlDescription& d, QWidget* parent)
    : QWidget(parent), Control(d.id, d.type, d.name, d.events), object_(&renderer_) {
  ApplyPlace(d);
  using P = canvas::CartoonObject::Property;
  const auto& s = std::get<CartoonObjectSettings>(d.settings);
  auto colour = [](uint32_t c) { return static_cast<int32_t>(c); };
  object_.WriteProperty(P::kText, s.text);
  object_.WriteProperty(P::kTextColor, colour(s.textColour));
  object_.WriteProperty(P::kAutoGetTransColor, s.autoGetTransColour);
  object_.WriteProperty(P::kTransparentColor, colour(s.transparentColour));
  object_.WriteProperty(P::kPlayGIF, s.playGIF);
  object_.WriteProperty(P::kGIFDelay, s.gifDelay);
  object_.WriteProperty(P::kGIFAutoDestroy, s.gifAutoDestroy);
  object_.WriteProperty(P::kTrendColor, colour(s.trendColour));
  object_.WriteProperty(P::kTrendDepth, s.trendDepth);
  object_.WriteProperty(P::kLight, s.light);
  object_.WriteProperty(P::kAlpha, s.alpha);
  object_.WriteProperty(P::kZoom, s.zoom);
  object_.WriteProperty(P::kLayer, s.layer);
  object_.WriteProperty(P::kAngle, s.angle);
  object_.WriteProperty(P::kRotateFollow, s.rotateFollow);
  object_.WriteProperty(P::kTurnType, s.turnType);
  object_.WriteProperty(P::kExistTime, s.existTime);
  object_.WriteProperty(P::kCollideAllowed, s.collideAllowed);
  object_.WriteProperty(P::kType, s.type);
  // The picture last, so it is decoded once with the stored transparent colour.
  if (s.picture != EmbeddedPicture::None)
    object_.WriteProperty(P::kPicture, EmbeddedPictureBytes(s.picture));
}

// Numbers pass through unchanged, so they must match CartoonObject::Property.
PropertyValue TemplateControl::ReadOwnProperty(int32_t number) {
  return object_.ReadProperty(number);
}

void TemplateControl::WriteOwnProperty(int32_t number, const PropertyValue& value) {
  object_.WriteProperty(number, value);
}

}  // namespace vantrel::app
