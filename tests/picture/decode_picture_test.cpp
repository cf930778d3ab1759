/*
 * Feeds small in-memory pictures of each supported kind to DecodePicture and DecodeStill and
 * checks the size, frame count, pixels and failure reason that come back. Builder functions
 * produce the files, and several tests then patch single header bytes to reach one particular
 * refusal. Further tests cover the limits in DecodeLimits, how the transparent colour is chosen,
 * and what happens to pictures that bring transparency of their own. In decoded words the top byte
 * is see-through strength, the reverse of PNG alpha: alpha 255 becomes 0 and alpha 0 becomes 255.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <zlib.h>

#include "picture/decode.h"
#include "picture/still_decoders.h"
#include "tests/support/case_names.h"
#include "tests/support/fixture_writers.h"
#include "tests/support/picture_writers.h"

namespace vantrel::picture {
namespace {

using testing::Bytes;

bool HasPngSignature(const Bytes& b) { return detail::HasPngSignature(b.data(), b.size()); }

// A file that cannot be opened gives an empty vector and no error, so the caller has to check for
// that before decoding.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

Bytes Bmp2x1() {
  testing::BmpFixture s;
  s.width = 2;
  s.height = 1;
  s.pixels = {0x010203, 0xA0B0C0};
  return testing::WriteBmp(s);
}

Bytes Jpeg16() {
  testing::JpegFixture s;
  s.width = 16;
  s.height = 8;
  // One flat grey, because JPEG is lossy: a uniform picture comes back with exact values that a
  // test can name.
  s.samples.assign(16 * 8 * 3, 90);
  return testing::WriteJpeg(s);
}

Bytes PngRgba3x2() {
  testing::PngFixture s;
  s.width = 3;
  s.height = 2;
  s.colourType = 6;
  // Four bytes per pixel, so alpha is 0x40 as well and every pixel is partly see-through.
  s.rows.assign(3 * 2 * 4, 0x40);
  return testing::WritePng(s);
}

// Two frames: every route but DecodeGif would give one.
Bytes Gif2Frames() {
  testing::GifFixture s;
  s.width = 2;
  s.height = 2;
  s.globalPalette = {0xFF0000, 0x00FF00};
  // Indices 0 and 1 pick red and green. Frame b is a copy with index 1 everywhere, so the two
  // frames already differ in their first pixel.
  testing::GifImage a;
  a.width = 2;
  a.height = 2;
  a.indices = {0, 1, 1, 0};
  testing::GifImage b = a;
  b.indices = {1, 1, 1, 1};
  s.images = {a, b};
  return testing::WriteGif(s);
}

// Type 1 makes an icon and 2 a cursor; the picture inside is the same for both.
Bytes Icon(uint16_t resourceType) {
  testing::IconDib dib;
  dib.width = 4;
  dib.height = 3;
  dib.bits = 24;
  dib.pixels.assign(12, 0x112233);
  testing::IconEntry e;
  e.width = 4;
  e.height = 3;
  e.bitCount = 24;
  e.image = testing::WriteIconDib(dib);
  return testing::WriteIcon({e}, resourceType);
}

Bytes Pcx(unsigned bits, unsigned version) {
  testing::PcxFixture s;
  s.width = 5;
  s.height = 2;
  s.bits = bits;
  s.version = version;
  // Every pixel is index 1, which exists at 1 bit as well as at 8, so one fixture serves both
  // depths.
  s.palette = {0x000000, 0x445566};
  s.pixels.assign(10, 1);
  return testing::WritePcx(s);
}

struct Route {
  const char* name;
  Bytes bytes;
  int32_t width, height, frames;  // 0 x 0: the empty image
  // Routes that succeed leave this out; refused ones name the reason they expect.
  DecodeFailure failure = DecodeFailure::kNone;
};

// A 2 x 1 BMP with the header field at offset set to value.
Bytes BmpWith(size_t offset, uint32_t value) {
  Bytes b = Bmp2x1();
  // Overwrites four bytes, lowest first, as BMP stores its numbers. A two-byte field would take
  // its neighbour with it, so offset must be that of a 32-bit field.
  for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  return b;
}

TEST(DecodePicture, RoutesByFirstBytes) {
  Bytes pngDamaged = PngRgba3x2();
  pngDamaged.resize(pngDamaged.size() / 2);
  Bytes gifDamaged = Gif2Frames();
  // 13 bytes are the signature and the screen descriptor: enough to be recognised as a GIF, with
  // the palette and both images gone.
  gifDamaged.resize(13);
  // A PNG signature in front of a whole BMP: no fall-back to the BMP reader.
  Bytes pngThenBmp = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  const Bytes bmp = Bmp2x1();
  pngThenBmp.insert(pngThenBmp.end(), bmp.begin(), bmp.end());
  Bytes gif87 = Gif2Frames();
  // Byte 4 is the second digit of the version, so "GIF89a" becomes "GIF87a", which is accepted, or
  // "GIF88a" below, which is not.
  gif87[4] = '7';
  Bytes gif88 = Gif2Frames();
  gif88[4] = '8';
  Bytes gifHuge = Gif2Frames();  // a 65535 x 65535 screen
  // Bytes 6 to 9 hold the screen width and height, two bytes each.
  for (size_t i : {6, 7, 8, 9}) gifHuge[i] = 0xFF;
  Bytes jpegCut = Jpeg16();
  jpegCut.resize(40);
  Bytes pcxPlanes = Pcx(8, 5);
  // Byte 65 of a PCX header is the number of colour planes. The file is still recognised as PCX,
  // so the answer is unsupported and not unknown.
  pcxPlanes[65] = 3;
  Bytes pngTall = PngRgba3x2();  // height 2^31 - 1: over libpng's own side limit
  for (size_t i : {20, 21, 22}) pngTall[i] = i == 20 ? 0x7F : 0xFF;
  // The checksum must be redone after the height is patched, or the chunk would count as corrupt
  // and the route would end as damaged before its size mattered. IHDR's type starts at byte 12, 4
  // + 13 bytes are covered, and the result goes to byte 29, highest byte first.
  const uLong ihdrCrc = crc32(0, pngTall.data() + 12, 17);  // type and data of IHDR
  for (int i = 0; i < 4; ++i) pngTall[29 + i] = static_cast<uint8_t>(ihdrCrc >> (24 - 8 * i));
  Bytes bmpHuge = BmpWith(18, 16385);  // 16385 x 16384: one column over the frame limit
  // The height field held 1; bytes 22 and 23 turn it into 0x4000, which is 16384, and its upper
  // two bytes are 0 already.
  bmpHuge = [&] {
    Bytes b = bmpHuge;
    b[22] = 0;
    b[23] = 0x40;
    return b;
  }();
  using F = DecodeFailure;

  // The failure reasons show where a route stops. Once the leading bytes have chosen a reader,
  // trouble in the rest is damaged, unsupported or too large, so even the two bytes "BM" count as
  // a damaged BMP. An icon with count 0 or a 1-bit PCX of version 5 is not recognised in the first
  // place and stays unknown.
  const std::vector<Route> routes = {
      {"BMP", Bmp2x1(), 2, 1, 1},
      {"JPEG", Jpeg16(), 16, 8, 1},
      {"PNG", PngRgba3x2(), 3, 2, 1},
      {"GIF89a keeps its frames", Gif2Frames(), 2, 2, 2},
      {"GIF87a", gif87, 2, 2, 2},
      {"ICO", Icon(1), 4, 3, 1},
      {"CUR", Icon(2), 4, 3, 1},
      {"PCX 8-bit", Pcx(8, 5), 5, 2, 1},
      {"PCX 1-bit version 3", Pcx(1, 3), 5, 2, 1},
      {"PCX 1-bit version 5 is not taken", Pcx(1, 5), 0, 0, 0, F::kUnknownKind},
      {"no bytes", {}, 0, 0, 0, F::kUnknownKind},
      {"two bytes BM", {'B', 'M'}, 0, 0, 0, F::kDamaged},
      {"five bytes of JPEG", {0xFF, 0xD8, 0xFF, 0xE0, 0x00}, 0, 0, 0, F::kDamaged},
      {"icon with count 0", {0, 0, 1, 0, 0, 0, 0, 0}, 0, 0, 0, F::kUnknownKind},
      {"unknown kind", {'h', 'e', 'l', 'l', 'o', '!', '!'}, 0, 0, 0, F::kUnknownKind},
      {"damaged PNG", pngDamaged, 0, 0, 0, F::kDamaged},
      {"PNG signature before a BMP", pngThenBmp, 0, 0, 0, F::kDamaged},
      {"PNG over the side limit", pngTall, 0, 0, 0, F::kTooLarge},
      {"damaged GIF", gifDamaged, 0, 0, 0, F::kDamaged},
      {"GIF88a is no GIF", gif88, 0, 0, 0, F::kUnknownKind},
      {"GIF screen over the frame limit", gifHuge, 0, 0, 0, F::kTooLarge},
      {"JPEG cut inside its header", jpegCut, 0, 0, 0, F::kDamaged},
      {"run-length BMP", BmpWith(30, 1), 0, 0, 0, F::kUnsupported},
      {"BMP of 16385 x 16384", bmpHuge, 0, 0, 0, F::kTooLarge},
      {"BMP of width 0", BmpWith(18, 0), 0, 0, 0, F::kDamaged},
      {"PCX of three planes", pcxPlanes, 0, 0, 0, F::kUnsupported},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(r.name);
    // Starts as a failure so that a successful decode has to set it to kNone itself.
    DecodeFailure failure = DecodeFailure::kUnknownKind;
    const CanvasImage image = DecodePicture(r.bytes, NoColour, false, &failure);
    EXPECT_EQ(failure, r.failure) << DecodeFailureText(failure);
    EXPECT_EQ(image.width, r.width);
    EXPECT_EQ(image.height, r.height);
    // This must stop the route on a mismatch, as the loop below would otherwise pass without
    // looking at a single frame when none came back.
    ASSERT_EQ(image.frameCount(), r.frames);
    for (const ImageFrame& f : image.frames) {
      EXPECT_EQ(f.pixels.size(), size_t(r.width) * size_t(r.height));
    }
  }
}

// The frame limit holds on every route: a picture of exactly the limit
// decodes, one pixel fewer allowed refuses it as too large.
TEST(DecodePicture, FrameLimitHoldsOnEveryRoute) {
  const Route routes[] = {
      {"BMP", Bmp2x1(), 2, 1, 1},     {"JPEG", Jpeg16(), 16, 8, 1}, {"PNG", PngRgba3x2(), 3, 2, 1},
      {"GIF", Gif2Frames(), 2, 2, 2}, {"ICO", Icon(1), 4, 3, 1},    {"PCX", Pcx(8, 5), 5, 2, 1},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(r.name);
    DecodeLimits limits;
    // Width times height of one frame; the GIF's two frames of 4 pixels pass with a limit of 4, so
    // the limit counts per frame and not over the animation.
    limits.framePixels = uint64_t(r.width) * uint64_t(r.height);
    DecodeFailure failure = DecodeFailure::kUnknownKind;
    EXPECT_EQ(DecodePicture(r.bytes, NoColour, false, &failure, limits).frameCount(), r.frames);
    EXPECT_EQ(failure, DecodeFailure::kNone);
    limits.framePixels -= 1;
    EXPECT_FALSE(DecodePicture(r.bytes, NoColour, false, &failure, limits).usable());
    EXPECT_EQ(failure, DecodeFailure::kTooLarge);
    // The call above left kTooLarge behind. Resetting it makes sure that the value checked next
    // was written by DecodeStill.
    failure = DecodeFailure::kNone;
    EXPECT_FALSE(DecodeStill(r.bytes.data(), r.bytes.size(), &failure, limits));
    // DecodeStill does not take PNG at all, so it reports an unknown kind there, while the other
    // five are recognised and fail on their size.
    EXPECT_EQ(failure,
              HasPngSignature(r.bytes) ? DecodeFailure::kUnknownKind : DecodeFailure::kTooLarge);
  }
}

// The JPEG library's limits: scans of a progressive stream and its working
// memory for the coefficients.
TEST(DecodePicture, JpegScanAndMemoryLimits) {
  // Tall enough that its coefficients do not fit in one access window of
  // the library's memory manager.
  testing::JpegFixture s;
  s.width = 16;
  s.height = 1024;
  s.progressive = true;
  s.samples.assign(16 * 1024 * 3, 0);
  // The cast keeps the low 8 bits, so the samples run through changing values and give the coder
  // real detail to store, unlike a flat picture.
  for (size_t i = 0; i < s.samples.size(); ++i) s.samples[i] = static_cast<uint8_t>(i * 7);
  const Bytes file = testing::WriteJpeg(s);
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing. Each one
    // changes a single limit and leaves the others at their defaults.
    void (*set)(DecodeLimits&);
    bool decodes;
  };
  // scanPixels of 2 * 16 * 1024 = 32768 allows two passes over the whole picture. This file has
  // more scans than that, so it fails by the product as it does by the plain scan count.
  const Case cases[] = {
      {"defaults", [](DecodeLimits&) {}, true},
      {"two scans", [](DecodeLimits& l) { l.scans = 2; }, false},
      {"scans times pixels of two scans", [](DecodeLimits& l) { l.scanPixels = 2 * 16 * 1024; },
       false},
      {"a few kilobytes of working memory", [](DecodeLimits& l) { l.decoderMemory = 4096; }, false},
  };
  for (const Case& c : cases) {
    DecodeLimits limits;
    c.set(limits);
    DecodeFailure failure = DecodeFailure::kUnknownKind;
    // All three limits must end as too large and not as damaged, although the file itself is
    // sound, as the defaults case shows.
    EXPECT_EQ(DecodePicture(file, NoColour, false, &failure, limits).usable(), c.decodes) << c.name;
    EXPECT_EQ(failure, c.decodes ? DecodeFailure::kNone : DecodeFailure::kTooLarge) << c.name;
  }
}

TEST(DecodePicture, StillPicturesBecomeOneOpaqueFrame) {
  const Bytes bytes = Bmp2x1();
  // The failure pointer is optional and left out here.
  const CanvasImage image = DecodePicture(bytes, NoColour, false);
  ASSERT_EQ(image.frameCount(), 1);
  EXPECT_EQ(image.frames[0].delay, 0);
  EXPECT_EQ(image.frames[0].pixels[0], 0x00010203u);
  EXPECT_EQ(image.frames[0].pixels[1], 0x00A0B0C0u);
  const std::optional<StillPicture> still = DecodeStill(bytes.data(), bytes.size());
  ASSERT_TRUE(still.has_value());
  // Both entry points must give identical words, fourth byte included, for a picture that
  // DecodeStill can read.
  EXPECT_EQ(image.frames[0].pixels, still->pixels);
}

TEST(DecodePicture, JpegInAFileNamedPngDecodesAsJpeg) {
  const Bytes bytes = ReadFile(VANTREL_ASSETS "/sample-photo.jpg");
  // Guards against a missing asset, which ReadFile would hand over as an empty vector.
  ASSERT_FALSE(bytes.empty());
  // DecodePicture receives bytes and no file name, so an extension cannot influence which reader
  // runs. Comparing with DecodeJpeg below shows that the JPEG reader was chosen.
  const CanvasImage image = DecodePicture(bytes, 0, false);
  EXPECT_EQ(image.width, 500);
  EXPECT_EQ(image.height, 667);
  const std::optional<StillPicture> jpeg = detail::DecodeJpeg(bytes.data(), bytes.size());
  ASSERT_TRUE(jpeg.has_value());
  ASSERT_EQ(image.frameCount(), 1);
  EXPECT_EQ(image.frames[0].pixels, jpeg->pixels);
}

TEST(DecodePicture, TransparentColourRuleOnEveryRoute) {
  struct Case {
    const char* name;
    Bytes bytes;
    // Colours have red in the low byte while pixels have it at bit 16, so the BMP pixel 0x010203
    // is the colour 0x030201. The PNG's pixels are partly see-through, yet the colour's top byte
    // must be 0.
    uint32_t topLeftColour;
  };
  // Top-left pixels: BMP 0x010203 (red 1, green 2, blue 3), GIF red,
  // PNG grey 0x40, JPEG grey 90 (flat, so exact).
  const Case cases[] = {
      {"BMP", Bmp2x1(), 0x00030201},
      {"GIF", Gif2Frames(), 0x000000FF},
      {"PNG", PngRgba3x2(), 0x00404040},
      {"JPEG", Jpeg16(), 0x005A5A5A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Setting {
      uint32_t colour;
      bool autoGet;
      uint32_t expected;
    };
    // Without autoGet the given colour passes through unchanged, and 0 means black, which is not
    // the same as NoColour. With NoColour and autoGet the top-left pixel of the picture supplies
    // it.
    const Setting settings[] = {{0x00ABCDEF, false, 0x00ABCDEF},
                                {NoColour, false, NoColour},
                                {0, false, 0},
                                {NoColour, true, c.topLeftColour}};
    for (const Setting& s : settings) {
      const CanvasImage image = DecodePicture(c.bytes, s.colour, s.autoGet);
      ASSERT_TRUE(image.usable());
      EXPECT_EQ(image.frames[0].transparentColour, s.expected)
          << std::hex << "colour " << s.colour << " auto " << s.autoGet;
    }
  }
}

// A 4 x 1 logo: opaque black text, a half see-through black edge, and two
// invisible pixels (white under alpha 0, as drawing programs leave them).
// With `background`, a white bKGD chunk as ImageMagick writes by default.
Bytes BlackLogoPng(bool background) {
  testing::PngFixture s;
  s.width = 4;
  s.height = 1;
  s.colourType = 6;
  // Alpha 128 becomes a fourth byte of 255 - 128 = 127, or 0x7F, and alpha 0 becomes 0xFF.
  s.rows = {0, 0, 0, 255, 0, 0, 0, 128, 255, 255, 255, 0, 255, 255, 255, 0};
  if (background) s.background = testing::PngColour16{0, 255, 255, 255, 255};
  return testing::WritePng(s);
}

// An 8-bit palette PNG: index 0 black, index 1 red made invisible by tRNS.
Bytes PaletteTrnsPng(bool withTrns) {
  testing::PngFixture s;
  s.width = 2;
  s.height = 1;
  s.colourType = 3;
  s.palette = {0, 0, 0, 255, 0, 0};
  if (withTrns) s.paletteAlpha = {255, 0};
  // The pixels are palette indices, so the red one keeps its colour when decoded and gains 0xFF as
  // its fourth byte when paletteAlpha makes it invisible.
  s.rows = {0, 1};
  return testing::WritePng(s);
}

// A 2 x 1 RGBA PNG whose alpha is 255 everywhere: opaque after all.
Bytes OpaqueRgbaPng() {
  testing::PngFixture s;
  s.width = 2;
  s.height = 1;
  s.colourType = 6;
  // Having an alpha channel must not be enough to count as transparent. This picture tells a check
  // of the colour type apart from a look at the alpha values.
  s.rows = {0, 0, 0, 255, 10, 20, 30, 255};
  return testing::WritePng(s);
}

// A 2 x 1 GIF: black, then the transparent index (when `transparent`).
Bytes BlackGif(bool transparent) {
  testing::GifFixture s;
  s.width = 2;
  s.height = 1;
  s.globalPalette = {0x000000, 0x00FF00};
  testing::GifImage a;
  a.width = 2;
  a.height = 1;
  a.indices = {0, 1};
  // The transparent index is 1, the green entry. It decodes to see-through white, 0xFFFFFFFF, and
  // the green is not kept.
  if (transparent) a.control = testing::GifControl{0, true, 1, 0};
  s.images = {a};
  return testing::WriteGif(s);
}

struct OwnTransparencyCase {
  const char* name;
  Bytes bytes;
  // Frame 0 decoded with black as the transparent colour:
  uint32_t keptColour;  // with OwnTransparency::kKeep
  std::vector<uint32_t> kept;
  uint32_t flatColour;  // with kFlattenOntoBackground (as a background is decoded)
  std::vector<uint32_t> flat;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failure would print the parameter as raw bytes.
void PrintTo(const OwnTransparencyCase& c, std::ostream* os) { *os << c.name; }

// Holds no state; TEST_P needs a named fixture class to attach the parameters to.
class OwnTransparencyTest : public ::testing::TestWithParam<OwnTransparencyCase> {};

// A watermark with transparency of its own shows through that alone: black
// stays black in it and its bKGD is not composited. Pictures without any
// keep black as their transparent colour, and flattening is as before.
TEST_P(OwnTransparencyTest, KeptOnlyWhereThePictureHasItsOwn) {
  const OwnTransparencyCase& c = GetParam();
  // Both decodes get black as the transparent colour and differ in the last argument alone, so any
  // difference between them comes from that setting.
  const CanvasImage kept =
      DecodePicture(c.bytes, 0x000000, false, nullptr, DecodeLimits{}, OwnTransparency::kKeep);
  const CanvasImage flat = DecodePicture(c.bytes, 0x000000, false, nullptr, DecodeLimits{},
                                         OwnTransparency::kFlattenOntoBackground);
  ASSERT_TRUE(kept.usable());
  ASSERT_TRUE(flat.usable());
  // If black stayed the transparent colour for the logo, its black text would vanish along with
  // the invisible pixels.
  EXPECT_EQ(kept.frames[0].transparentColour, c.keptColour);
  EXPECT_EQ(std::vector<uint32_t>(kept.frames[0].pixels.begin(), kept.frames[0].pixels.end()),
            c.kept);
  EXPECT_EQ(flat.frames[0].transparentColour, c.flatColour);
  EXPECT_EQ(std::vector<uint32_t>(flat.frames[0].pixels.begin(), flat.frames[0].pixels.end()),
            c.flat);
}

// Four pictures have transparency of their own and four have none. The pixels of the two settings
// differ only for the logo with a white bKGD: flattened, its edge of black at alpha 128 becomes
// 255 * 127 / 255 = 127 in each channel and the invisible pixels become solid white. Without a
// bKGD, flattening leaves the fourth bytes as they are and just keeps black as the transparent
// colour.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnTransparencyTest,
    ::testing::Values(OwnTransparencyCase{"PngAlphaLogo",
                                          BlackLogoPng(false),
                                          NoColour,
                                          {0x00000000, 0x7F000000, 0xFFFFFFFF, 0xFFFFFFFF},
                                          0x000000,
                                          {0x00000000, 0x7F000000, 0xFFFFFFFF, 0xFFFFFFFF}},
                      OwnTransparencyCase{"PngAlphaLogoWithWhiteBkgd",
                                          BlackLogoPng(true),
                                          NoColour,
                                          {0x00000000, 0x7F000000, 0xFFFFFFFF, 0xFFFFFFFF},
                                          0x000000,
                                          {0x00000000, 0x007F7F7F, 0x00FFFFFF, 0x00FFFFFF}},
                      OwnTransparencyCase{"PngPaletteTrns",
                                          PaletteTrnsPng(true),
                                          NoColour,
                                          {0x00000000, 0xFFFF0000},
                                          0x000000,
                                          {0x00000000, 0xFFFF0000}},
                      OwnTransparencyCase{"PngPaletteOpaque",
                                          PaletteTrnsPng(false),
                                          0x000000,
                                          {0x00000000, 0x00FF0000},
                                          0x000000,
                                          {0x00000000, 0x00FF0000}},
                      OwnTransparencyCase{"PngRgbaAllOpaque",
                                          OpaqueRgbaPng(),
                                          0x000000,
                                          {0x00000000, 0x000A141E},
                                          0x000000,
                                          {0x00000000, 0x000A141E}},
                      OwnTransparencyCase{"GifTransparentIndex",
                                          BlackGif(true),
                                          NoColour,
                                          {0x00000000, 0xFFFFFFFF},
                                          0x000000,
                                          {0x00000000, 0xFFFFFFFF}},
                      OwnTransparencyCase{"GifOpaque",
                                          BlackGif(false),
                                          0x000000,
                                          {0x00000000, 0x0000FF00},
                                          0x000000,
                                          {0x00000000, 0x0000FF00}},
                      OwnTransparencyCase{"Bmp",
                                          Bmp2x1(),
                                          0x000000,
                                          {0x00010203, 0x00A0B0C0},
                                          0x000000,
                                          {0x00010203, 0x00A0B0C0}}),
    vantrel::testing::ParamCaseName());

TEST(DecodeStill, GifGivesItsFirstImageOnly) {
  const Bytes gif = Gif2Frames();
  const std::optional<StillPicture> still = DecodeStill(gif.data(), gif.size());
  ASSERT_TRUE(still.has_value());
  EXPECT_EQ(still->width, 2);
  // Red can come only from the first frame, since the second is green in every pixel.
  EXPECT_EQ(still->pixels[0], 0x00FF0000u);
  EXPECT_EQ(still->pixels[1], 0x0000FF00u);
  const Bytes png = PngRgba3x2();
  // DecodePicture does read this same PNG, so the refusal belongs to DecodeStill and not to the
  // file.
  EXPECT_FALSE(DecodeStill(png.data(), png.size()).has_value()) << "PNG is no still kind";
}

}  // namespace
}  // namespace vantrel::picture
