// The canvas on screen: the sample photograph inside its sunken edge, the
// picture box clipping it, and mouse messages in client coordinates.
#include <QFontMetrics>
#include <QImage>

#include "app/canvas_widget.h"
#include "app/picture_box.h"
#include "app/template_control.h"
#include "assets/embedded_assets.h"
#include "tests/app/window_fixture.h"

namespace vantrel::app {
namespace {

using testing::WindowTest;

QImage SamplePhoto() {
  const std::vector<uint8_t> bytes = assets::SamplePhoto();
  return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()))
      .convertToFormat(QImage::Format_RGB32);
}

// Two JPEG decoders may differ by a few levels.
bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 6 && std::abs(qGreen(a) - qGreen(b)) <= 6 &&
         std::abs(qBlue(a) - qBlue(b)) <= 6;
}

bool Grey(QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c); }

std::string Where(int x, int y) { return "at " + std::to_string(x) + "," + std::to_string(y); }

TEST_F(WindowTest, CanvasShowsThePhotographInsideItsEdge) {
  auto* canvas = control<CanvasWidget>(ids::kCanvas);
  const QImage shown = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage photo = SamplePhoto();
  ASSERT_EQ(photo.size(), QSize(500, 667));
  ASSERT_EQ(shown.size(), QSize(566, 566));
  // The sunken edge takes two pixels on each side; the sky behind is blue.
  for (int y : {0, 1, 100, 400}) {
    for (int x : {0, 1}) EXPECT_TRUE(Grey(shown.pixel(x, y))) << Where(x, y);
    EXPECT_FALSE(Grey(shown.pixel(2, y + 2))) << Where(2, y + 2);
  }
  const QPoint samples[] = {{0, 0}, {10, 10}, {250, 300}, {499, 561}};
  for (const QPoint& p : samples)
    EXPECT_TRUE(Near(shown.pixel(p + QPoint(2, 2)), photo.pixel(p))) << Where(p.x(), p.y());
  // Beyond the photograph's 500 columns: the face colour.
  const QRgb face = canvas->palette().color(QPalette::Button).rgb();
  for (int y : {2, 300, 563}) EXPECT_EQ(shown.pixel(2 + 520, y), face) << Where(522, y);
}

TEST_F(WindowTest, PictureBoxClipsTheCanvasAndKeepsItsEdge) {
  Write(ids::kCanvas, 0, -200);
  auto* box = control<PictureBox>(ids::kPictureBox);
  const QImage shown = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage photo = SamplePhoto();
  ASSERT_EQ(shown.size(), QSize(568, 568));
  for (int y : {0, 1, 200, 566, 567}) {
    for (int x : {0, 1, 566, 567}) EXPECT_TRUE(Grey(shown.pixel(x, y))) << Where(x, y);
  }
  // Picture box client (x, y) shows canvas (x + 200, y), which is the
  // canvas client (x + 198, y - 2).
  const QPoint samples[] = {{0, 10}, {10, 100}, {300, 400}};
  for (const QPoint& p : samples) {
    const QPoint photoAt(p.x() + 198, p.y() - 2);
    EXPECT_TRUE(Near(shown.pixel(p + QPoint(2, 2)), photo.pixel(photoAt))) << Where(p.x(), p.y());
  }
}

TEST_F(WindowTest, CanvasMouseMessagesArriveInClientCoordinates) {
  auto* canvas = control<CanvasWidget>(ids::kCanvas);
  canvas::CartoonObject& stamp = control<TemplateControl>(ids::kTemplate)->object();
  const canvas::ObjectId id = canvas->box().CreateObject(&stamp, 40, 30);
  ASSERT_GT(id, 0);
  // An opaque pixel of the emblem, found from its own picture.
  const std::vector<uint8_t> bytes = assets::Emblem();
  const QImage emblem = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
  QPoint opaque(-1, -1);
  for (int y = 0; y < emblem.height() && opaque.x() < 0; ++y)
    for (int x = 0; x < emblem.width() && opaque.x() < 0; ++x)
      if (qAlpha(emblem.pixel(x, y)) == 255 && (emblem.pixel(x, y) & 0xFFFFFF) != 0)
        opaque = {x, y};
  ASSERT_GE(opaque.x(), 0);

  const QPoint client = QPoint(40, 30) + opaque;
  QTest::mousePress(canvas, Qt::LeftButton, {}, client + QPoint(2, 2));
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, client + QPoint(2, 2));
  ASSERT_GE(events_.size(), 2u);
  EXPECT_EQ(events_.front().handler, Handler::OnObjectLeftPressed);
  EXPECT_EQ(events_.front().args, std::vector<int32_t>{id});
  EXPECT_EQ(events_.back().handler, Handler::OnObjectLeftReleased);
  EXPECT_EQ(events_.back().args, (std::vector<int32_t>{id, id}));

  // The same press one object-width to the left hits nothing.
  events_.clear();
  QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(2 + 39, client.y() + 2));
  ASSERT_FALSE(events_.empty());
  EXPECT_EQ(events_.front().args, std::vector<int32_t>{0});
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(2 + 39, client.y() + 2));
}

TEST_F(WindowTest, CanvasSettingsReadBackByNumber) {
  struct Case {
    const char* what;
    int32_t number;
    PropertyValue value;
  };
  const Case cases[] = {
      {"border", 8, 1},
      {"back colour", 9, static_cast<int32_t>(NoColour)},
      {"draw mode", 11, 0},
      {"pen style", 12, 1},
      {"raster operation", 13, 12},
      {"brush style", 16, 1},
      {"brush colour", 17, 0xFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(ids::kCanvas, c.number), c.value) << c.what;
  EXPECT_EQ(Read(ids::kCanvas, 10), PropertyValue{assets::SamplePhoto()});
  EXPECT_EQ(Read(ids::kTemplate, 11), PropertyValue{assets::Emblem()});
}

TEST_F(WindowTest, TemplateTextIsDrawnInItsColourOverNothing) {
  Write(ids::kTemplate, 10, 0x0000FF);  // red
  Write(ids::kTemplate, 8, std::string("水印\r\nAb"));
  const picture::CanvasImage& image =
      control<TemplateControl>(ids::kTemplate)->object().TemplateImage();
  ASSERT_TRUE(image.usable());
  size_t glyph = 0, clear = 0, other = 0;
  for (uint32_t p : image.frames[0].pixels) {
    if (p == 0x00FF0000u)
      ++glyph;  // TT 0, red
    else if ((p >> 24) == 255u)
      ++clear;  // invisible
    else
      ++other;
  }
  EXPECT_GT(glyph, 10u);
  EXPECT_GT(clear, glyph);
  EXPECT_EQ(other, 0u);
  // Two lines: taller than one line of the font.
  EXPECT_GT(image.height, QFontMetrics(QApplication::font()).height());
}

}  // namespace
}  // namespace vantrel::app
