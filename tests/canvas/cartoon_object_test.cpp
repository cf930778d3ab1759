/*
 * Exercises a template object through numbered properties: WriteProperty stores a value,
 * ReadProperty returns it, and the image built from text or picture comes back from the
 * TemplateImage family. Bmp24 makes small pictures in memory whose pixels are known exactly, and
 * CountingRenderer stands in for text drawing, so its call count shows when an image was rebuilt.
 * The tests move from stored values to decoding, then to sharing, hashing and moving the built
 * image. Within a test the order of writes matters, because a later write can rebuild the image
 * that an earlier check looked at.
 */
#include "canvas/cartoon_object.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "canvas/resource_pool.h"

namespace vantrel::canvas {
namespace {

using P = CartoonObject::Property;

// A 24-bit BMP, w x h, rows stored bottom row first, from top-down colour
// values 0x00BBGGRR.
picture::PictureBytes Bmp24(int32_t w, int32_t h, const std::vector<uint32_t>& topDown) {
  // BMP rows are padded to a multiple of four bytes. A width of 3 gives 9 + 3 = 12, already a
  // multiple; a width of 1 gives 3 + 3 = 6, cut down to 4.
  const int32_t stride = (w * 3 + 3) & ~3;
  // 54 is the 14-byte file header plus the 40-byte info header. The zero fill supplies the row
  // padding and the header fields not set below, among them compression, where 0 means plain
  // pixels.
  picture::PictureBytes b(54 + size_t(stride) * h, 0);
  // BMP numbers are little-endian, so the lowest byte goes first whatever the byte order of the
  // machine.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, uint32_t(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(w));
  // A positive height declares the rows as bottom-up, which is why the loop below reverses them.
  put32(22, uint32_t(h));
  // Planes and bits per pixel are 16-bit fields; their high bytes stay zero from the fill.
  b[26] = 1;
  b[28] = 24;
  for (int32_t y = 0; y < h; ++y) {
    // For h = 2 the top row, y = 0, lands in the second stored row and y = 1 in the first.
    uint8_t* row = b.data() + 54 + size_t(h - 1 - y) * stride;
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t c = topDown[size_t(y) * w + x];
      row[3 * x] = uint8_t(c >> 16);     // blue
      row[3 * x + 1] = uint8_t(c >> 8);  // green
      row[3 * x + 2] = uint8_t(c);       // red
    }
  }
  return b;
}

// Counts its calls and answers with a 2 x 1 image in the text colour.
class CountingRenderer : public TextRenderer {
 public:
  // The 2 x 1 answer differs in width from the pictures used beside it, so the width alone tells
  // whether text or picture made the image.
  picture::CanvasImage DrawText(const std::string& text, const picture::PictureBytes& font,
                                uint32_t textColour) override {
    ++calls;
    lastText = text;
    lastFont = font;
    lastColour = textColour;
    picture::CanvasImage image;
    image.width = 2;
    image.height = 1;
    picture::ImageFrame frame;
    // Both pixels carry the converted text colour, so a caller can check from the image which
    // colour was passed: 0x0000FF comes out as 0x00FF0000.
    frame.pixels = picture::PixelBuffer(2, picture::ColourToPixel(textColour));
    image.frames.push_back(std::move(frame));
    return image;
  }
  int calls = 0;
  std::string lastText;
  picture::PictureBytes lastFont;
  uint32_t lastColour = 0;
};

// The object is const and nothing has been written to it, so each value read is the one the
// constructor leaves.
TEST(CartoonObject, DefaultsOfTheType) {
  const CartoonObject t;
  struct Case {
    int32_t number;
    PropertyValue expected;
  };
  const Case cases[] = {
      {P::kText, std::string()},
      {P::kFont, picture::PictureBytes()},
      {P::kTextColor, int32_t{0}},
      {P::kPicture, picture::PictureBytes()},
      {P::kAutoGetTransColor, false},
      {P::kTransparentColor, static_cast<int32_t>(picture::NoColour)},
      {P::kPlayGIF, false},
      {P::kGIFDelay, int32_t{0}},
      {P::kGIFAutoDestroy, int32_t{0}},
      {P::kTrendColor, int32_t{0xFFFFFF}},
      {P::kTrendDepth, int32_t{0}},
      {P::kLight, int32_t{0}},
      {P::kAlpha, int32_t{0}},
      {P::kZoom, int32_t{1000}},
      {P::kLayer, int32_t{0}},
      {P::kAngle, int32_t{0}},
      {P::kRotateFollow, false},
      {P::kTurnType, int32_t{0}},
      {P::kExistTime, int32_t{0}},
      {P::kCreateSound, picture::PictureBytes()},
      {P::kDestroySound, picture::PictureBytes()},
      {P::kCollideAllowed, false},
      {P::kCollidedSound, picture::PictureBytes()},
      {P::kType, int32_t{0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(t.ReadProperty(c.number), c.expected) << "property " << c.number;
  // With neither text nor picture the getter still returns an image that can be asked; it is
  // merely not usable.
  EXPECT_FALSE(t.TemplateImage().usable());
}

// Range limits clamp and do not wrap: an angle of 361 becomes 360, not 1, and an alpha of 150
// becomes 100. Layer, light and the auto-destroy count have no lower limit at zero, so their
// negative values survive. A value of the wrong kind leaves the property at its default, so the
// string "50" leaves alpha at 0.
TEST(CartoonObject, WritesAreStoredByTheirRules) {
  struct Case {
    const char* name;
    int32_t number;
    PropertyValue written, stored;
  };
  const Case cases[] = {
      {"alpha over 100", P::kAlpha, int32_t{150}, int32_t{100}},
      {"alpha negative", P::kAlpha, int32_t{-3}, int32_t{0}},
      {"alpha inside", P::kAlpha, int32_t{37}, int32_t{37}},
      {"trend depth over", P::kTrendDepth, int32_t{101}, int32_t{100}},
      {"trend depth negative", P::kTrendDepth, int32_t{-1}, int32_t{0}},
      {"zoom negative", P::kZoom, int32_t{-5}, int32_t{0}},
      {"zoom large", P::kZoom, int32_t{123456}, int32_t{123456}},
      {"gif delay negative", P::kGIFDelay, int32_t{-40}, int32_t{0}},
      {"exist time negative", P::kExistTime, int32_t{-1}, int32_t{0}},
      {"exist time", P::kExistTime, int32_t{2500}, int32_t{2500}},
      {"angle over", P::kAngle, int32_t{361}, int32_t{360}},
      {"angle under", P::kAngle, int32_t{-1000}, int32_t{-360}},
      {"angle inside", P::kAngle, int32_t{-45}, int32_t{-45}},
      {"turn type over", P::kTurnType, int32_t{4}, int32_t{3}},
      {"turn type under", P::kTurnType, int32_t{-2}, int32_t{0}},
      {"layer negative kept", P::kLayer, int32_t{-7}, int32_t{-7}},
      {"light negative kept", P::kLight, int32_t{-300}, int32_t{-300}},
      {"auto destroy negative kept", P::kGIFAutoDestroy, int32_t{-2}, int32_t{-2}},
      {"trend colour", P::kTrendColor, int32_t{0x123456}, int32_t{0x123456}},
      {"type", P::kType, int32_t{-9}, int32_t{-9}},
      {"play gif", P::kPlayGIF, true, true},
      {"rotate follow from integer", P::kRotateFollow, int32_t{2}, true},
      {"collide allowed", P::kCollideAllowed, true, true},
      {"create sound", P::kCreateSound, picture::PictureBytes{1, 2}, picture::PictureBytes{1, 2}},
      {"destroy sound", P::kDestroySound, picture::PictureBytes{3}, picture::PictureBytes{3}},
      {"collided sound", P::kCollidedSound, picture::PictureBytes{4}, picture::PictureBytes{4}},
      {"font of any length stored", P::kFont, picture::PictureBytes(7, 1),
       picture::PictureBytes(7, 1)},
      {"alpha of the wrong kind ignored", P::kAlpha, std::string("50"), int32_t{0}},
      {"picture of the wrong kind ignored", P::kPicture, int32_t{5}, picture::PictureBytes()},
  };
  for (const Case& c : cases) {
    // A fresh object per case keeps one write from hiding another: an ignored write must show the
    // default, not what an earlier case stored.
    CartoonObject t;
    t.WriteProperty(c.number, c.written);
    EXPECT_EQ(t.ReadProperty(c.number), c.stored) << c.name;
  }
}

TEST(CartoonObject, CommonPropertiesAreNotItsBusiness) {
  CartoonObject t;
  for (int32_t n = 0; n < 8; ++n) {
    // 55 would be a valid alpha and a valid zoom, so a write that reached either of them by
    // mistake would show in the two checks after the loop.
    t.WriteProperty(n, int32_t{55});
    EXPECT_EQ(t.ReadProperty(n), PropertyValue{}) << "property " << n;
  }
  EXPECT_EQ(t.alpha(), 0);
  EXPECT_EQ(t.zoom(), 1000);
}

TEST(CartoonObject, PictureIsDecodedWithTheTransparentColourSettings) {
  // Red, green, blue and black, all different, so that a flipped row order or swapped colour
  // channels changes the top-left pixel.
  const picture::PictureBytes bmp = Bmp24(2, 2, {0x0000FF, 0x00FF00, 0xFF0000, 0x000000});
  struct Case {
    const char* name;
    bool autoGet;
    uint32_t transparent;
    uint32_t expected;
  };
  const Case cases[] = {
      {"black as stored", false, 0x000000, 0x000000},
      {"none", false, picture::NoColour, picture::NoColour},
      {"from the top-left pixel", true, 0x000000, 0x0000FF},
  };
  for (const Case& c : cases) {
    CartoonObject t;
    // Both settings precede the picture, so they are in place when it is decoded; the opposite
    // order has its own test below.
    t.WriteProperty(P::kAutoGetTransColor, c.autoGet);
    t.WriteProperty(P::kTransparentColor, static_cast<int32_t>(c.transparent));
    t.WriteProperty(P::kPicture, bmp);
    const picture::CanvasImage& image = t.TemplateImage();
    ASSERT_TRUE(image.usable()) << c.name;
    EXPECT_EQ(image.width, 2) << c.name;
    // Property colours are 0x00BBGGRR but pixels are 0x00RRGGBB, so the 0x0000FF given to Bmp24 is
    // read here as 0x00FF0000.
    EXPECT_EQ(image.frames[0].pixels[0], 0x00FF0000u) << c.name;  // red, top-left
    // In the last case the stored colour is black, yet the result is the red of the top-left
    // pixel: the automatic setting overrides the stored colour.
    EXPECT_EQ(image.frames[0].transparentColour, c.expected) << c.name;
    EXPECT_EQ(t.ReadProperty(P::kPicture), PropertyValue(bmp)) << c.name;
  }
}

TEST(CartoonObject, SettingsWrittenAfterThePictureRebuildTheImage) {
  CartoonObject t;
  t.WriteProperty(P::kTransparentColor, int32_t{0});
  t.WriteProperty(P::kPicture, Bmp24(1, 1, {0x0000FF}));
  EXPECT_EQ(t.TemplateImage().frames[0].transparentColour, 0u);
  // Only the setting changes here; the picture is not written again, so the object has to build
  // the image anew from the bytes it kept.
  t.WriteProperty(P::kTransparentColor, int32_t{0x00FF00});
  EXPECT_EQ(t.TemplateImage().frames[0].transparentColour, 0x00FF00u);
  // The stored colour is still 0x00FF00, but the single red pixel now decides.
  t.WriteProperty(P::kAutoGetTransColor, true);
  EXPECT_EQ(t.TemplateImage().frames[0].transparentColour, 0x0000FFu);
}

TEST(CartoonObject, EmptyOrUndecodablePictureEmptiesTheImage) {
  CartoonObject t;
  t.WriteProperty(P::kPicture, Bmp24(3, 2, std::vector<uint32_t>(6, 0x808080)));
  ASSERT_TRUE(t.TemplateImage().usable());
  t.WriteProperty(P::kPicture, picture::PictureBytes());
  EXPECT_FALSE(t.TemplateImage().usable());
  // The image is reset as a whole: no size of the former 3 x 2 picture stays behind.
  EXPECT_EQ(t.TemplateImage().width, 0);
  // A good picture is put back first, so the failed decode below has a usable image to clear.
  t.WriteProperty(P::kPicture, Bmp24(3, 2, std::vector<uint32_t>(6, 0x808080)));
  // Two bytes carry the BMP signature but no header, so this reaches the decoder as a BMP and
  // fails there.
  t.WriteProperty(P::kPicture, picture::PictureBytes{'B', 'M'});
  EXPECT_FALSE(t.TemplateImage().usable());
}

// The shared image is the template image itself with the hash of its
// content; a rebuild replaces both and leaves the earlier image to whoever
// still holds it.
TEST(CartoonObject, RebuildReplacesTheSharedImageAndItsHash) {
  CartoonObject t;
  t.WriteProperty(P::kTransparentColor, int32_t{0});
  t.WriteProperty(P::kPicture, Bmp24(3, 2, std::vector<uint32_t>(6, 0x808080)));
  // Keeping this reference alive also keeps the old address in use, so the inequality of pointers
  // below cannot be upset by a new image allocated in the same place.
  const std::shared_ptr<const picture::CanvasImage> before = t.TemplateImageShared();
  ASSERT_EQ(before.get(), &t.TemplateImage());
  const uint64_t hashBefore = t.TemplateImageHash();
  EXPECT_EQ(hashBefore, ResourcePool::HashImage(*before));

  // The pixels stay the same and only the transparent colour changes; the hash must still differ,
  // since it covers that colour too.
  t.WriteProperty(P::kTransparentColor, int32_t{0x808080});
  const std::shared_ptr<const picture::CanvasImage> after = t.TemplateImageShared();
  EXPECT_NE(after.get(), before.get());
  EXPECT_EQ(after.get(), &t.TemplateImage());
  EXPECT_EQ(t.TemplateImageHash(), ResourcePool::HashImage(*after));
  EXPECT_NE(t.TemplateImageHash(), hashBefore);
  EXPECT_EQ(before->frames[0].transparentColour, 0u);
  EXPECT_EQ(after->frames[0].transparentColour, 0x808080u);

  t.WriteProperty(P::kPicture, picture::PictureBytes());
  // An emptied template shares an empty image and not a null pointer, so holders can dereference
  // without a check.
  ASSERT_NE(t.TemplateImageShared(), nullptr);
  EXPECT_FALSE(t.TemplateImageShared()->usable());
  EXPECT_EQ(t.TemplateImageHash(), ResourcePool::HashImage(picture::CanvasImage{}));
}

TEST(CartoonObject, MovedTemplateTakesItsImageAndLeavesTheEmptyOne) {
  CartoonObject t;
  t.WriteProperty(P::kPicture, Bmp24(3, 2, std::vector<uint32_t>(6, 0x808080)));
  // The address is noted before the move. Finding it again in the new object shows that the image
  // was handed over, neither copied nor decoded again.
  const picture::CanvasImage* image = &t.TemplateImage();
  CartoonObject moved(std::move(t));
  EXPECT_EQ(&moved.TemplateImage(), image);
  // The moved-from object must still answer: an unusable image, a non-null shared pointer and the
  // hash of an empty image, not the hash that went with the moved image.
  EXPECT_FALSE(t.TemplateImage().usable());  // NOLINT(bugprone-use-after-move)
  EXPECT_FALSE(t.TemplateImageShared()->usable());
  EXPECT_EQ(t.TemplateImageHash(), ResourcePool::HashImage(picture::CanvasImage{}));
}

// Stamping threads share one const template: the first need of the hash
// may come from several of them at once.
TEST(CartoonObject, HashAskedFromSeveralThreadsAtOnce) {
  CartoonObject t;
  t.WriteProperty(P::kPicture, Bmp24(64, 64, std::vector<uint32_t>(64 * 64, 0x123456)));
  const CartoonObject& shared = t;
  // Sized before the threads start, so each thread writes its own element and the vector never
  // reallocates under them.
  std::vector<uint64_t> seen(4);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&shared, &seen, i] { seen[i] = shared.TemplateImageHash(); });
  for (std::thread& th : threads) th.join();
  // Compared with a hash computed directly, so a half-written or stale value in one thread would
  // fail even if the others agree.
  for (uint64_t h : seen) EXPECT_EQ(h, ResourcePool::HashImage(t.TemplateImage()));
}

TEST(CartoonObject, StoredEmblemKeepsItsAlpha) {
  std::ifstream in(std::string(VANTREL_ASSETS) + "/emblem.png", std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const picture::PictureBytes png((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  // A stream that could not be opened yields no bytes; stopping here separates a missing asset
  // from a decoding failure.
  ASSERT_FALSE(png.empty());
  CartoonObject t;
  t.WriteProperty(P::kTransparentColor, int32_t{0});
  t.WriteProperty(P::kPicture, png);
  const picture::CanvasImage& image = t.TemplateImage();
  ASSERT_TRUE(image.usable());
  EXPECT_EQ(image.width, 100);
  EXPECT_EQ(image.height, 100);
  // Its own transparency is what shows through: black is no transparent
  // colour of a picture that has transparency of its own.
  EXPECT_EQ(image.frames[0].transparentColour, picture::NoColour);
  bool seeThrough = false;
  // The top byte of a pixel holds its transparency, with 0 for opaque, as in the 0x00FF0000 read
  // from a BMP above. One nonzero top byte is enough.
  for (uint32_t p : image.frames[0].pixels) seeThrough |= (p >> 24) != 0;
  EXPECT_TRUE(seeThrough);
}

TEST(CartoonObject, TextIsDrawnByTheRenderer) {
  CountingRenderer renderer;
  CartoonObject t(&renderer);
  // Three pixels wide, against the renderer's two, so the width checks below show which source
  // made the image.
  t.WriteProperty(P::kPicture, Bmp24(3, 3, std::vector<uint32_t>(9, 0)));
  EXPECT_EQ(renderer.calls, 0);
  t.WriteProperty(P::kTextColor, int32_t{0x0000FF});
  EXPECT_EQ(renderer.calls, 0);  // no text yet: the picture is decoded
  EXPECT_EQ(t.TemplateImage().width, 3);

  t.WriteProperty(P::kText, std::string("水印\r\nline"));
  EXPECT_EQ(renderer.calls, 1);
  EXPECT_EQ(renderer.lastText, "水印\r\nline");
  EXPECT_EQ(renderer.lastColour, 0x0000FFu);
  EXPECT_EQ(t.TemplateImage().width, 2);
  EXPECT_EQ(t.TemplateImage().frames[0].pixels[0], 0x00FF0000u);

  const picture::PictureBytes font(60, 7);
  // The text is already set, so a new font alone must cause a redraw, and the renderer must
  // receive the font bytes unchanged.
  t.WriteProperty(P::kFont, font);
  EXPECT_EQ(renderer.calls, 2);
  EXPECT_EQ(renderer.lastFont, font);

  // The same colour again rebuilds nothing; a different one does.
  t.WriteProperty(P::kTextColor, int32_t{0x0000FF});
  EXPECT_EQ(renderer.calls, 2);
  t.WriteProperty(P::kTextColor, int32_t{0x00FF00});
  EXPECT_EQ(renderer.calls, 3);
  EXPECT_EQ(t.TemplateImage().frames[0].pixels[0], 0x0000FF00u);

  // Settings that are not among the six rebuild nothing.
  t.WriteProperty(P::kZoom, int32_t{500});
  t.WriteProperty(P::kAlpha, int32_t{50});
  t.WriteProperty(P::kLayer, int32_t{2});
  // While text is set a rebuild goes through the renderer, so an unchanged count shows that none
  // took place.
  EXPECT_EQ(renderer.calls, 3);

  // Clearing the text goes back to the picture.
  t.WriteProperty(P::kText, std::string());
  // The picture bytes were kept while the text was shown, and going back to them needs no call to
  // the renderer.
  EXPECT_EQ(renderer.calls, 3);
  EXPECT_EQ(t.TemplateImage().width, 3);
}

TEST(CartoonObject, TextWithoutARendererGivesTheEmptyImage) {
  CartoonObject t;
  t.WriteProperty(P::kPicture, Bmp24(1, 1, {0}));
  ASSERT_TRUE(t.TemplateImage().usable());
  // Text takes precedence even when nothing can draw it: the object does not fall back to the
  // picture it could show a moment ago.
  t.WriteProperty(P::kText, std::string("x"));
  EXPECT_FALSE(t.TemplateImage().usable());
}

}  // namespace
}  // namespace vantrel::canvas
