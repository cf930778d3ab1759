// Drawing of the canvas: the background surface in its four placements,
// the composition of objects, and the capture as a 32-bit BMP.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "picture/bmp_writer.h"
#include "tests/canvas/canvas_fixture.h"
#include "tests/support/case_names.h"

namespace vantrel::canvas::testing {
namespace {

// Joins four bytes with the lowest first, the order of integers and pixel words in a BMP. Each
// byte is widened before its shift so that the top byte cannot land in a sign bit. There is no
// bounds check: at + 3 must lie inside the bytes, so callers check the size first.
uint32_t Le32(const picture::PictureBytes& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

// Distinct opaque pixels of a w x h picture.
std::vector<uint32_t> Pattern(int32_t w, int32_t h) {
  std::vector<uint32_t> p;
  // Row by row from the top, so pixel (x, y) sits at y * w + x, the order At() relies on. A step
  // in x adds 31 to the red byte and a step in y adds 47 to the blue byte. Up to 8 columns and 5
  // rows nothing carries into a neighbouring byte: column 7 gives 16 + 217 = 233.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) p.push_back(0x102030u + 0x1F0000u * x + 0x00002Fu * y);
  return p;
}

// Colours passed to the canvas have red in the low byte, while pixel words have blue there.
// Expected pixels therefore go through ColourToPixel, which turns this value into 0xD4D0C8.
constexpr uint32_t kFace = 0xC8D0D4;  // the fake host's face colour, 0x00BBGGRR

struct BackgroundCase {
  const char* name;
  int32_t picWidth, picHeight;
  // The value given to SetPicDrawMode: 0 top left, 2 centred, 3 tiled. Mode 1 stretches and has
  // its own test below, because its pixels are averages rather than copies.
  int32_t mode;
  int32_t clientWidth, clientHeight;
  // Expected pixel word at (x, y), given the picture's pixel words.
  std::function<uint32_t(int32_t, int32_t, const std::vector<uint32_t>&)> expected;
};
// GoogleTest finds this overload by argument lookup and prints the name in its messages instead of
// a dump of the struct's bytes.
void PrintTo(const BackgroundCase& c, std::ostream* os) { *os << c.name; }

class BackgroundModes : public CanvasFixture,
                        public ::testing::WithParamInterface<BackgroundCase> {};

TEST_P(BackgroundModes, SurfacePlacesThePicture) {
  const BackgroundCase& c = GetParam();
  host.controlWidth = c.clientWidth;
  host.controlHeight = c.clientHeight;
  // The host fields are plain data, so the canvas is told of the new size here, before the picture
  // arrives.
  box->OnResized();
  const std::vector<uint32_t> pic = Pattern(c.picWidth, c.picHeight);
  box->SetPicDrawMode(c.mode);
  box->SetPic(Bmp32(c.picWidth, c.picHeight, pic));
  // The rectangle is left, top, right, bottom with the last two exclusive, so this covers the
  // whole client area and the row length of the result equals clientWidth.
  auto region = box->RenderRegion({0, 0, c.clientWidth, c.clientHeight});
  // A fatal check, since the loop below dereferences the optional for each pixel.
  ASSERT_TRUE(region.has_value()) << c.name;
  for (int32_t y = 0; y < c.clientHeight; ++y)
    for (int32_t x = 0; x < c.clientWidth; ++x)
      ASSERT_EQ(region->pixels[static_cast<size_t>(y * c.clientWidth + x)], c.expected(x, y, pic))
          << c.name << " at (" << x << ", " << y << ")";
}

// Looks up a pixel of a picture pw wide. The coordinates must lie inside the picture; a negative
// one would turn into a huge index, so the cases below test the range before they call it.
uint32_t At(const std::vector<uint32_t>& pic, int32_t pw, int32_t x, int32_t y) {
  return pic[static_cast<size_t>(y * pw + x)];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackgroundModes,
    ::testing::Values(BackgroundCase{"top left", 4, 2, 0, 7, 5,
                                     [](int32_t x, int32_t y, const std::vector<uint32_t>& p) {
                                       // The 4 x 2 picture keeps its size in the corner; columns 4
                                       // to 6 and rows 2 to 4 show the face colour.
                                       return x < 4 && y < 2 ? At(p, 4, x, y)
                                                             : picture::ColourToPixel(kFace);
                                     }},
                      BackgroundCase{"top left cut", 4, 3, 0, 2, 2,
                                     [](int32_t x, int32_t y, const std::vector<uint32_t>& p) {
                                       // The client area is smaller than the picture in both
                                       // directions, so each pixel comes from the picture and no
                                       // fill shows.
                                       return At(p, 4, x, y);
                                     }},
                      BackgroundCase{"centred", 4, 2, 2, 7, 5,
                                     [](int32_t x, int32_t y, const std::vector<uint32_t>& p) {
                                       // The offset is half the spare room, rounded down: (7 - 4)
                                       // / 2 = 1 across and (5 - 2) / 2 = 1 down.
                                       return x >= 1 && x < 5 && y >= 1 && y < 3
                                                  ? At(p, 4, x - 1, y - 1)
                                                  : picture::ColourToPixel(kFace);
                                     }},
                      BackgroundCase{"centred three wider lands at minus one", 6, 2, 2, 3, 4,
                                     [](int32_t x, int32_t y, const std::vector<uint32_t>& p) {
                                       // Here the spare width is negative: (3 - 6) / 2 is -1 when
                                       // the division truncates towards zero, where rounding down
                                       // would give -2. Client column 0 therefore shows picture
                                       // column 1, and columns 1 to 3 of the picture are visible.
                                       return y >= 1 && y < 3 ? At(p, 6, x + 1, y - 1)
                                                              : picture::ColourToPixel(kFace);
                                     }},
                      BackgroundCase{"tiled", 4, 2, 3, 9, 5,
                                     [](int32_t x, int32_t y, const std::vector<uint32_t>& p) {
                                       // Tiles start at the top left corner and are cut at the
                                       // right and bottom: client column 8 is picture column 0
                                       // again, and row 4 is picture row 0.
                                       return At(p, 4, x % 4, y % 2);
                                     }}),
    ParamCaseName());

// Stretching a picture of uniform 2 x 2 blocks to half its size keeps them.
TEST_F(CanvasFixture, StretchAveragesUniformBlocksExactly) {
  std::vector<uint32_t> pic;
  // Clearing the lowest bit of x and y gives the four pixels of a 2 x 2 block the same value:
  // columns 0 and 1 both use 0, columns 2 and 3 both use 2.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x)
      pic.push_back(0x102030u + 0x1F0000u * (x & ~1) + 0x00002Fu * (y & ~1));
  host.controlWidth = host.controlHeight = 2;
  box->SetPicDrawMode(1);
  box->SetPic(Bmp32(4, 4, pic));
  auto region = box->RenderRegion({0, 0, 2, 2});
  ASSERT_TRUE(region.has_value());
  // Each target pixel covers one source block, and the average of four equal values is that value.
  // Indices 0, 2, 8 and 10 are the top left pixels of the four blocks in the 4-wide source.
  EXPECT_EQ(region->pixels[0], pic[0]);
  EXPECT_EQ(region->pixels[1], pic[2]);
  EXPECT_EQ(region->pixels[2], pic[8]);
  EXPECT_EQ(region->pixels[3], pic[10]);
}

TEST_F(CanvasFixture, FillColourAndSettingWritesRepaintEverything) {
  host.controlWidth = 6;
  host.controlHeight = 4;
  box->OnResized();
  auto region = box->RenderRegion({0, 0, 6, 4});
  // Index 23 is the last of the 6 x 4 pixels, so the fill has to reach the bottom right corner.
  EXPECT_EQ(region->pixels[23], picture::ColourToPixel(kFace));  // no picture: the face colour
  host.ClearRecords();
  box->SetBackColour(0x0000FF);
  // One write gives one invalidation, and it covers the whole client area because the background
  // lies under everything.
  EXPECT_EQ(host.invalidated, (std::vector<ClientRect>{{0, 0, 6, 4}}));
  EXPECT_EQ(box->RenderRegion({0, 0, 6, 4})->pixels[23], 0xFF0000u);  // red
  host.ClearRecords();
  box->SetPic(picture::PictureBytes{'B', 'M', 1, 2, 3, 4, 5, 6});  // does not decode: plain fill
  // Modes above the range are cut to the highest, 3. This write and the picture write before it
  // each invalidate once, even though neither changes what is shown.
  box->SetPicDrawMode(7);
  EXPECT_EQ(box->picDrawMode(), 3);
  EXPECT_EQ(host.invalidated.size(), 2u);
  EXPECT_EQ(box->RenderRegion({0, 0, 6, 4})->pixels[0], 0xFF0000u);
}

TEST_F(CanvasFixture, BorderInsetsGiveTheClientSize) {
  // Inset on each side, indexed by border style. The values do not rise with the style, so they
  // need a table: style 2 takes 3 pixels and style 3 takes 1.
  const int32_t insets[] = {0, 2, 3, 1, 5, 1};
  host.controlWidth = 20;
  host.controlHeight = 3;
  // Runs past both ends of the table: -1 must behave like style 0, and 6 and 7 like style 5.
  for (int32_t border = -1; border <= 7; ++border) {
    box->SetBorder(border);
    const int32_t inset = insets[std::clamp(border, 0, 5)];
    EXPECT_EQ(box->ClientWidth(), 20 - 2 * inset) << "border " << border;
    // A control 3 high is too low for some borders: style 2 would leave 3 - 6 = -3, and the client
    // height must stop at 0.
    EXPECT_EQ(box->ClientHeight(), std::max(0, 3 - 2 * inset)) << "border " << border;
  }
}

TEST_F(CanvasFixture, SurfaceFollowsTheClientSize) {
  host.controlWidth = 8;
  host.controlHeight = 2;
  box->OnResized();
  box->SetPicDrawMode(2);
  box->SetPic(SolidBmp(2, 2, 0x00FF00));
  EXPECT_EQ(box->RenderRegion({3, 0, 4, 1})->pixels[0], 0x00FF00u);  // centred at x = 3
  host.controlWidth = 4;  // resized without telling: checked before composing
  // In a width of 4 the picture moves to (4 - 2) / 2 = 1. A surface kept from the old width would
  // still have it at x = 3, where the next check expects the face colour.
  EXPECT_EQ(box->RenderRegion({1, 0, 2, 1})->pixels[0], 0x00FF00u);
  EXPECT_EQ(box->RenderRegion({3, 0, 4, 1})->pixels[0], picture::ColourToPixel(kFace));
  host.ClearRecords();
  host.controlWidth = 10;
  box->OnResized();
  // A reported resize repaints the whole new client area, not just the two new columns on either
  // side of the old width.
  EXPECT_EQ(host.invalidated, (std::vector<ClientRect>{{0, 0, 10, 2}}));
  EXPECT_EQ(box->RenderRegion({4, 0, 5, 1})->pixels[0], 0x00FF00u);
}

class Composition : public CanvasFixture {
 protected:
  // The fixture base is built first, so host and box are ready here. A black background makes an
  // uncovered pixel exactly 0, which the tests below compare with.
  Composition() {
    host.controlWidth = 20;
    host.controlHeight = 10;
    box->SetBackColour(0x000000);
    box->OnResized();
  }
  // Composes a region of one pixel. The point must lie on the canvas, because the result is
  // dereferenced unchecked.
  uint32_t Pixel(int32_t x, int32_t y) {
    return box->RenderRegion({x, y, x + 1, y + 1})->pixels[0];
  }
};

TEST_F(Composition, ObjectsBlendInListOrderWithTheirAlpha) {
  const ObjectId white = StampSolid(4, 4, 0xFFFFFF, 0, 0);
  // Overlaps the white square in columns and rows 2 and 3, so (1, 1) is white alone, (3, 3) is
  // both and (5, 5) is blue alone.
  const ObjectId blue = StampSolid(4, 4, 0x0000FF, 2, 2, 1);
  box->SetObjectAlpha(blue, 50);
  EXPECT_EQ(Pixel(1, 1), 0xFFFFFFu);  // alpha 0: exact
  // Alpha is a percentage of transparency. At 50 an object adds 127 of a full channel and what
  // lies below keeps 128: red and green are 0 + 128 = 0x80, blue is 127 + 128 = 0xFF.
  EXPECT_EQ(Pixel(3, 3), 0x8080FFu);  // half blue over white
  EXPECT_EQ(Pixel(5, 5), 0x00007Fu);  // half blue over black
  box->SetObjectAlpha(white, 50);
  EXPECT_EQ(Pixel(1, 1), 0x7F7F7Fu);  // white at 50 over black: 127
  box->SetObjectAlpha(blue, 100);
  EXPECT_EQ(Pixel(5, 5), 0u);  // alpha 100 draws nothing
  box->SetObjectLayer(white, 2);
  box->SetObjectAlpha(white, 0);
  EXPECT_EQ(Pixel(3, 3), 0xFFFFFFu);  // now on top
}

TEST_F(Composition, HiddenEmptyAndOutsideObjectsAreSkipped) {
  SetPicture(SolidBmp(3, 3, 0xFFFFFF));
  box->CreateObject(&tmpl, 0, 0, false);
  const ObjectId shrunk = StampSolid(3, 3, 0xFFFFFF, 5, 0);
  // At this zoom nothing of a 3 x 3 picture is left to draw.
  box->SetObjectZoom(shrunk, 1);
  // Spans -10 to -8 in both directions, entirely off the canvas.
  StampSolid(3, 3, 0xFFFFFF, -10, -10);
  box->CreateObject(nullptr, 0, 0);
  auto region = box->RenderRegion({0, 0, 20, 10});
  // Any object drawn by mistake would leave a white pixel on the black canvas.
  for (uint32_t p : region->pixels) ASSERT_EQ(p, 0u);
}

TEST_F(Composition, RegionsAreCutFromTheCanvasAtTheirPlace) {
  StampSolid(4, 4, 0xFFFFFF, -2, 3);  // partly left of the canvas
  auto region = box->RenderRegion({1, 2, 4, 5});
  ASSERT_TRUE(region.has_value());
  EXPECT_EQ(region->width, 3);
  EXPECT_EQ(region->height, 3);
  // The object covers columns -2 to 1 and rows 3 to 6. Of the region's columns 1 to 3 and rows 2
  // to 4 it reaches column 1 in rows 3 and 4, which are indices 3 and 6.
  const std::vector<uint32_t> expected = {0, 0, 0, 0xFFFFFF, 0, 0, 0xFFFFFF, 0, 0};
  EXPECT_EQ(std::vector<uint32_t>(region->pixels.begin(), region->pixels.end()), expected);
  // No width, and below it a bottom edge above the top, give no region rather than one with zero
  // pixels.
  EXPECT_FALSE(box->RenderRegion({3, 3, 3, 9}).has_value());
  EXPECT_FALSE(box->RenderRegion({3, 3, 9, 2}).has_value());
}

TEST_F(Composition, FourthByteIsClearedAndTheColourArgumentFills) {
  // alpha -50 with TT 100 copies the source word, transparency byte and all.
  const ObjectId id = Stamp(PngRgba(1, 1, {0x64112233}), 0, 0);
  box->SetObjectAlpha(id, -50);
  // The second argument replaces the black background for this call. It is a colour with red in
  // the low byte, so the uncovered pixel becomes the word 0xFF0000.
  auto region = box->RenderRegion({0, 0, 2, 1}, 0x000000FF);
  EXPECT_EQ(region->pixels[0], 0x112233u);
  EXPECT_EQ(region->pixels[1], 0xFF0000u);  // pure red: bytes 0, 0, 255, 0
}

TEST_F(CanvasFixture, CaptureOfTheStoredCanvasSize) {
  host.controlWidth = 500;
  host.controlHeight = 667;
  // Style 1 takes 2 pixels on each side, so the client area is 496 x 663 and the request for 500 x
  // 667 below is cut to that.
  box->SetBorder(1);
  box->OnResized();
  StampSolid(496, 1, 0xFF0000, 0, 662);  // the bottom row, red
  const picture::PictureBytes bmp = box->CaptureRegion(0, 0, 500, 667);
  // 54 bytes of headers plus 496 * 663 * 4 = 1315392 bytes of pixels. Rows of 4-byte pixels need
  // no padding.
  ASSERT_EQ(bmp.size(), 1315446u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  // The header fields at 2, 10, 18 and 22 are the file size, the start of the pixels, the width
  // and the height. A positive height means that rows are stored from the bottom up.
  EXPECT_EQ(Le32(bmp, 2), 1315446u);
  EXPECT_EQ(Le32(bmp, 10), 54u);
  EXPECT_EQ(Le32(bmp, 18), 496u);
  EXPECT_EQ(Le32(bmp, 22), 663u);
  // The first stored row is the bottom row of the canvas.
  EXPECT_EQ(Le32(bmp, 54), 0x00FF0000u);
  // The last pixel of the red row; the next word already belongs to canvas row 661, which shows
  // the face colour.
  EXPECT_EQ(Le32(bmp, 54 + 495 * 4), 0x00FF0000u);
  EXPECT_EQ(Le32(bmp, 54 + 496 * 4), picture::ColourToPixel(kFace));
  EXPECT_EQ(Le32(bmp, bmp.size() - 4), picture::ColourToPixel(kFace));
}

TEST_F(Composition, CaptureRectangleIsCutToTheClientArea) {
  StampSolid(2, 2, 0xFFFFFF, 0, 0);
  struct Case {
    const char* name;
    int32_t x, y, w, h;
    int32_t expectWidth, expectHeight;  // 0: empty bytes
  } cases[] = {
      {"whole", 0, 0, 20, 10, 20, 10},
      {"width zero", 0, 0, 0, 10, 0, 0},
      {"negative height", 0, 5, 4, -3, 0, 0},
      {"x beyond the client width", 21, 0, 5, 5, 0, 0},
      {"x at the client width", 20, 0, 5, 5, 0, 0},
      {"reaching left of the canvas", -10, 0, 11, 2, 1, 2},
      {"reaching beyond the corner", 18, 8, 100, 100, 2, 2},
  };
  for (const Case& c : cases) {
    const picture::PictureBytes bmp = box->CaptureRegion(c.x, c.y, c.w, c.h);
    // An empty capture has no header at all, so the header checks are skipped.
    if (c.expectWidth == 0) {
      EXPECT_TRUE(bmp.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(bmp.size(), 54u + 4u * c.expectWidth * c.expectHeight) << c.name;
    EXPECT_EQ(static_cast<int32_t>(Le32(bmp, 18)), c.expectWidth) << c.name;
    EXPECT_EQ(static_cast<int32_t>(Le32(bmp, 22)), c.expectHeight) << c.name;
  }
  // Cut at the left: the one column left is client column 0, the object's.
  const picture::PictureBytes cut = box->CaptureRegion(-10, 0, 11, 2);
  EXPECT_EQ(Le32(cut, 54), 0xFFFFFFu);
}

TEST_F(Composition, CaptureColourArgumentFillsUncoveredAreas) {
  StampSolid(1, 1, 0x00FF00, 0, 0);
  const picture::PictureBytes bmp = box->CaptureRegion(0, 0, 2, 1, 0x000000FF);
  ASSERT_EQ(bmp.size(), 62u);
  // A green pixel word 0x00FF00 is stored as 0, 255, 0, 0. The uncovered pixel takes the colour
  // argument, red, stored as 0, 0, 255, 0.
  EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 54, bmp.end()),
            (std::vector<uint8_t>{0, 255, 0, 0, 0, 0, 255, 0}));
}

// A complete use without any window: a canvas on a host, objects stamped
// from a template, the mouse moved over them, and the result captured.
TEST(CanvasWithoutWindow, StampMoveAndCapture) {
  FakeCanvasHost host;
  host.controlWidth = 64;
  host.controlHeight = 48;
  CartoonBox canvas(host);
  CartoonObject stamp;
  stamp.WriteProperty(CartoonObject::kPicture, PropertyValue(SolidBmp(8, 8, 0xFF0000)));  // red
  const ObjectId left = canvas.CreateObject(&stamp, 4, 4);
  const ObjectId right = canvas.CreateObject(&stamp, 40, 4);
  canvas.OnMouseMove(5, 5, false);
  canvas.OnMouseMove(41, 5, false);
  // Entering and leaving are raised before the move that caused them, and the old object is left
  // before the new one is entered. (5, 5) lies in the square at 4 to 11 and (41, 5) in the one at
  // 40 to 47.
  EXPECT_EQ(host.events, (std::vector<RaisedEvent>{{kEnterObject, {left, 0}},
                                                   {kCanvasMouseMoved, {5, 5, 0}},
                                                   {kLeaveObject, {left, 0}},
                                                   {kEnterObject, {right, 0}},
                                                   {kCanvasMouseMoved, {41, 5, 0}}}));
  const picture::PictureBytes bmp = canvas.CaptureRegion(0, 0, 64, 48);
  ASSERT_EQ(bmp.size(), 54u + 64 * 48 * 4);
  // Row 4 from the top is stored 43rd from the bottom; column 40 is red.
  EXPECT_EQ(Le32(bmp, 54 + (47 - 4) * 64 * 4 + 40 * 4), 0xFF0000u);
  // Column 20 lies between the two squares, which end at column 11 and begin at column 40.
  EXPECT_EQ(Le32(bmp, 54 + (47 - 4) * 64 * 4 + 20 * 4), picture::ColourToPixel(host.faceColour));
}

}  // namespace
}  // namespace vantrel::canvas::testing

namespace vantrel::canvas::testing {
namespace {

// The capture composes in bands straight into the file; it must give the
// bytes that writing the composed region as a BMP gives.
TEST(CaptureBands, SameBytesAsWritingTheComposedRegion) {
  FakeCanvasHost host;
  host.controlWidth = 1000;
  host.controlHeight = 700;
  CartoonBox canvas(host);
  canvas.SetBorder(1);
  canvas.SetPicDrawMode(3);
  canvas.SetPic(Bmp32(3, 2, Pattern(3, 2)));
  CartoonObject stamp;
  std::vector<uint32_t> rgba;
  // The top byte steps by 7 modulo 256 and so takes each of its 256 values over the 851 pixels.
  // The odd multiplier scatters the colours, and its unsigned overflow wraps as defined.
  for (uint32_t i = 0; i < 37 * 23; ++i)
    rgba.push_back((i * 7 % 256) << 24 | (i * 2654435761u & 0xFFFFFF));
  stamp.WriteProperty(CartoonObject::kPicture, PropertyValue(PngRgba(37, 23, rgba)));
  const ObjectId a = canvas.CreateObject(&stamp, -5, 600);
  canvas.SetObjectAlpha(a, -40);
  stamp.WriteProperty(CartoonObject::kTransparentColor, PropertyValue(int32_t{0x203010}));
  stamp.WriteProperty(CartoonObject::kPicture, PropertyValue(Bmp32(3, 2, Pattern(3, 2))));
  stamp.WriteProperty(CartoonObject::kAlpha, PropertyValue(int32_t{30}));
  // Starts at x = 990 in a client width of 996, so at most six of its columns can show however far
  // it is enlarged.
  const ObjectId b = canvas.CreateObject(&stamp, 990, 0);
  canvas.SetObjectZoom(b, 4000, 90000);
  struct Case {
    int32_t x, y, w, h;
    uint32_t colour;
  } cases[] = {{0, 0, 996, 696, picture::NoColour},
               {0, 0, 996, 696, 0x00FF8000},
               {-3, 590, 40, 80, picture::NoColour},
               {985, 1, 11, 695, picture::NoColour},
               {0, 695, 996, 1, picture::NoColour}};
  for (const Case& c : cases) {
    // RenderRegion takes edges while CaptureRegion takes a size, so the rectangle is cut to the
    // 996 x 696 client area by hand. The third case becomes columns 0 to 36 and rows 590 to 669.
    const ClientRect rect{std::max(c.x, 0), std::max(c.y, 0), std::min(c.x + c.w, 996),
                          std::min(c.y + c.h, 696)};
    auto region = canvas.RenderRegion(rect, c.colour);
    ASSERT_TRUE(region.has_value());
    const picture::PictureBytes expected =
        picture::WriteBmp32(region->pixels.data(), region->width, region->height);
    // Compared inside EXPECT_TRUE so that a failure prints the rectangle and not the millions of
    // bytes of a full capture.
    EXPECT_TRUE(canvas.CaptureRegion(c.x, c.y, c.w, c.h, c.colour) == expected)
        << "capture " << c.x << ", " << c.y << ", " << c.w << " x " << c.h;
  }
}

}  // namespace
}  // namespace vantrel::canvas::testing
