/*
 * Checks DecodePng from the bytes of a file to the CanvasImage it returns, comparing whole pixel
 * words rather than single channels. Many inputs start as a PngFixture that WritePng turns into
 * file bytes; Decode runs the decoder on them, and Words takes out the first frame's pixels for
 * comparison with values built by Px. Broken or unusual files are made by cutting, flipping or
 * inserting bytes, or are put together by HeaderOnlyPng and Chunk with zlib's crc32. The last two
 * tests read stored pictures through ReadFile instead. Each test builds or loads its own input, so
 * none depends on another having run.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "picture/decode.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/picture_writers.h"

namespace vantrel::picture {
namespace {

using testing::PngColour16;
using testing::PngFixture;
using testing::WritePng;

// The top byte is transparency, not alpha: 0 is opaque and 255 fully transparent, so a PNG alpha
// of 200 is expected as 55. Leaving tt out means an opaque pixel. Colour arguments must stay
// within 0 to 255, because nothing is masked and a larger one would spill into the field above it.
constexpr uint32_t Px(uint32_t r, uint32_t g, uint32_t b, uint32_t tt = 0) {
  return (tt << 24) | (r << 16) | (g << 8) | b;
}

// Neither form of transparent colour is asked for here: no colour is given and the top-left rule
// is off. Tests that need those, or the failure reason, call DecodePng directly.
std::optional<CanvasImage> Decode(const std::vector<uint8_t>& file) {
  return DecodePng(file.data(), file.size(), NoColour, false);
}

// Reads frames[0] without a check, so callers first make sure that there is an image.
std::vector<uint32_t> Words(const CanvasImage& image) {
  return std::vector<uint32_t>(image.frames[0].pixels.begin(), image.frames[0].pixels.end());
}

// A file that cannot be opened gives an empty vector rather than an error.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The expected words run left to right and top row first, one per pixel.
struct LayoutCase {
  const char* name;
  PngFixture fixture;
  std::vector<uint32_t> expected;
};

// The rows are the packed sample bytes alone, without the filter byte that PNG puts before each
// row. Palette, tRNS, bKGD and interlacing keep their defaults until the caller sets them.
PngFixture Fixture(uint32_t w, uint32_t h, int colourType, int bitDepth,
                   std::vector<uint8_t> rows) {
  PngFixture s;
  s.width = w;
  s.height = h;
  s.colourType = colourType;
  s.bitDepth = bitDepth;
  s.rows = std::move(rows);
  return s;
}

std::vector<LayoutCase> LayoutCases() {
  std::vector<LayoutCase> cases;
  cases.push_back(
      {"rgb8", Fixture(2, 1, 2, 8, {10, 20, 30, 200, 100, 0}), {Px(10, 20, 30), Px(200, 100, 0)}});
  cases.push_back({"rgba8 keeps alpha",
                   Fixture(3, 1, 6, 8, {10, 20, 30, 255, 40, 50, 60, 0, 1, 2, 3, 128}),
                   {Px(10, 20, 30, 0), Px(40, 50, 60, 255), Px(1, 2, 3, 127)}});
  // Only the high byte of each sample survives. The last one, 0xFF01, tells this apart from
  // rounding: 65281 / 257 is about 254.01 and would round to 254, while the high byte is 255.
  cases.push_back({"rgb16 reduced",
                   Fixture(1, 1, 2, 16, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x01}),
                   {Px(0x12, 0xAB, 0xFF)}});
  // Samples are big-endian pairs in the order R, G, B, A. Alpha is cut to its high byte before it
  // is turned round: 0xFF00 becomes 0xFF and so TT 0, and 0x0000 becomes TT 255.
  cases.push_back({"rgba16 keeps alpha",
                   Fixture(2, 1, 6, 16,
                           {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x04,
                            0x05, 0x06, 0x00, 0x00}),
                   {Px(0x12, 0x56, 0x9A, 0), Px(0x01, 0x03, 0x05, 255)}});
  // Pixels are packed from the high bit down: 0x40 is 01000000, so the first pixel is 0 and the
  // second is 1, which is spread to 255. The six bits left over are padding.
  cases.push_back({"grey1", Fixture(2, 1, 0, 1, {0x40}), {Px(0, 0, 0), Px(255, 255, 255)}});
  // 0x1B is 00 01 10 11, one pixel of each level. Two-bit levels are multiplied by 85, so that 3
  // reaches exactly 255.
  cases.push_back({"grey2",
                   Fixture(4, 1, 0, 2, {0x1B}),
                   {Px(0, 0, 0), Px(85, 85, 85), Px(170, 170, 170), Px(255, 255, 255)}});
  // The high nibble is the left pixel. Four-bit levels are multiplied by 17: 15 gives 255 and 1
  // gives 17.
  cases.push_back(
      {"grey4 15 and 1", Fixture(2, 1, 0, 4, {0xF1}), {Px(255, 255, 255), Px(17, 17, 17)}});
  cases.push_back({"grey8", Fixture(1, 1, 0, 8, {200}), {Px(200, 200, 200)}});
  cases.push_back({"grey16", Fixture(1, 1, 0, 16, {0x80, 0xFF}), {Px(0x80, 0x80, 0x80)}});
  cases.push_back({"grey+alpha keeps alpha",
                   Fixture(2, 1, 4, 8, {100, 55, 7, 255}),
                   {Px(100, 100, 100, 200), Px(7, 7, 7, 0)}});
  {
    // The same byte as in grey2, but 0, 1, 2, 3 are now palette indices and must not be scaled.
    PngFixture s = Fixture(4, 1, 3, 2, {0x1B});
    s.palette = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    cases.push_back({"palette2", s, {Px(1, 2, 3), Px(4, 5, 6), Px(7, 8, 9), Px(10, 11, 12)}});
  }
  {
    // 0xA5 is 10100101, read from the high bit: entry 1 is b and entry 0 is a. The pattern is its
    // own mirror image with the bits inverted, so a wrong bit order would swap the two colours.
    PngFixture s = Fixture(8, 1, 3, 1, {0xA5});
    s.palette = {0, 0, 255, 255, 255, 0};
    const uint32_t a = Px(0, 0, 255), b = Px(255, 255, 0);
    cases.push_back({"palette1", s, {b, a, b, a, a, b, a, b}});
  }
  {
    // The high nibble comes first, so the left pixel is entry 2 and the right one entry 1.
    PngFixture s = Fixture(2, 1, 3, 4, {0x21});
    s.palette = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    cases.push_back({"palette4", s, {Px(3, 2, 1), Px(6, 5, 4)}});
  }
  {
    // Palette transparency without bKGD: TT = 255 - alpha; entries beyond
    // the tRNS list stay opaque.
    PngFixture s = Fixture(3, 1, 3, 8, {0, 1, 2});
    s.palette = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    s.paletteAlpha = {0, 128};
    cases.push_back(
        {"palette tRNS", s, {Px(10, 20, 30, 255), Px(40, 50, 60, 127), Px(70, 80, 90)}});
  }
  {
    // With bKGD the transparent entry is composited onto the background.
    PngFixture s = Fixture(3, 1, 3, 8, {0, 1, 2});
    s.palette = {10, 20, 30, 40, 50, 60, 200, 0, 100};
    s.paletteAlpha = {0, 255};
    // The background is given as a palette index. Entry 0 has alpha 0 and takes entry 2's colour,
    // and the result is opaque, with TT back at 0.
    s.background = PngColour16{.index = 2};
    cases.push_back(
        {"palette tRNS over bKGD", s, {Px(200, 0, 100), Px(40, 50, 60), Px(200, 0, 100)}});
  }
  {
    PngFixture s = Fixture(2, 1, 2, 8, {10, 20, 30, 11, 20, 30});
    // The match is on the whole colour: the second pixel differs by one in red only and stays
    // opaque. The matching pixel keeps its colour and changes only its TT.
    s.transparent = PngColour16{.red = 10, .green = 20, .blue = 30};
    cases.push_back({"rgb tRNS colour", s, {Px(10, 20, 30, 255), Px(11, 20, 30)}});
  }
  {
    PngFixture s = Fixture(2, 1, 2, 8, {10, 20, 30, 11, 20, 30});
    s.transparent = PngColour16{.red = 10, .green = 20, .blue = 30};
    s.background = PngColour16{.red = 255, .green = 255, .blue = 255};
    cases.push_back({"rgb tRNS colour over bKGD", s, {Px(255, 255, 255), Px(11, 20, 30)}});
  }
  {
    PngFixture s = Fixture(2, 1, 0, 8, {7, 8});
    s.transparent = PngColour16{.grey = 7};
    cases.push_back({"grey tRNS level", s, {Px(7, 7, 7, 255), Px(8, 8, 8)}});
  }
  {
    // bKGD white flattens: transparent areas white, opaque ones unchanged.
    PngFixture s = Fixture(2, 1, 6, 8, {10, 20, 30, 255, 40, 50, 60, 0});
    s.background = PngColour16{.red = 255, .green = 255, .blue = 255};
    // The opaque pixel is still expected as 10, 20, 30, so the gamma setting must not alter the
    // samples.
    s.writeGamma = true;
    cases.push_back({"rgba over bKGD white", s, {Px(10, 20, 30), Px(255, 255, 255)}});
  }
  {
    PngFixture s = Fixture(2, 1, 4, 8, {100, 255, 7, 0});
    s.background = PngColour16{.grey = 50};
    cases.push_back({"grey+alpha over bKGD", s, {Px(100, 100, 100), Px(50, 50, 50)}});
  }
  {
    PngFixture s = Fixture(1, 1, 6, 16, {0, 0, 0, 0, 0, 0, 0, 0});
    // The background has 16-bit samples like the image and is reduced the same way: 0x8000 becomes
    // 128.
    s.background = PngColour16{.red = 0xFFFF, .green = 0, .blue = 0x8000};
    cases.push_back({"rgba16 over bKGD", s, {Px(255, 0, 128)}});
  }
  return cases;
}

TEST(DecodePng, LayoutsBecomePixelWords) {
  for (const LayoutCase& c : LayoutCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = WritePng(c.fixture);
    // Keeps a failure of the writer from being reported as one of the decoder.
    ASSERT_FALSE(file.empty());
    const std::optional<CanvasImage> image = Decode(file);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, static_cast<int32_t>(c.fixture.width));
    EXPECT_EQ(image->height, static_cast<int32_t>(c.fixture.height));
    // Has to stop the test on failure, because the lines below index frames[0]. A still picture is
    // one frame with delay 0.
    ASSERT_EQ(image->frameCount(), 1);
    EXPECT_EQ(image->frames[0].delay, 0);
    EXPECT_EQ(Words(*image), c.expected);
  }
}

// One pixel for each possible index, with only 16 palette entries. Every entry has blue 77, so
// none of them can be mistaken for the black expected from index 16 on: index 15 gives 16, 31, 77
// and index 16 gives 0, 0, 0.
TEST(DecodePng, PaletteIndicesBeyondEntriesAreBlack) {
  PngFixture s = Fixture(256, 1, 3, 8, {});
  for (int i = 0; i < 256; ++i) s.rows.push_back(static_cast<uint8_t>(i));
  for (int i = 0; i < 16; ++i)
    s.palette.insert(s.palette.end(), {uint8_t(i + 1), uint8_t(2 * i + 1), 77});
  const std::optional<CanvasImage> image = Decode(WritePng(s));
  ASSERT_TRUE(image.has_value());
  const std::vector<uint32_t> words = Words(*image);
  for (uint32_t i = 0; i < 256; ++i) {
    const uint32_t expected = i < 16 ? Px(i + 1, 2 * i + 1, 77) : Px(0, 0, 0);
    EXPECT_EQ(words[i], expected) << "index " << i;
  }
}

TEST(DecodePng, InterlacedEqualsNonInterlaced) {
  for (const int colourType : {2, 6, 0}) {
    SCOPED_TRACE(colourType);
    // Neither side is a multiple of 8, so the 8 by 8 Adam7 pattern is cut off at the right and
    // bottom edges.
    const uint32_t w = 13, h = 11;
    const int channels = colourType == 2 ? 3 : colourType == 6 ? 4 : 1;
    PngFixture s = Fixture(w, h, colourType, 8, {});
    for (uint32_t i = 0; i < w * h * channels; ++i)
      s.rows.push_back(static_cast<uint8_t>(i * 37 + i / 7));
    const std::optional<CanvasImage> plain = Decode(WritePng(s));
    // The rows stay in plain order and only the flag changes, so both files describe the same
    // picture.
    s.interlaced = true;
    const std::vector<uint8_t> file = WritePng(s);
    // Byte 28 is the interlace method: 8 bytes of signature, 8 of chunk length and type, then the
    // thirteenth byte of the IHDR data. Without this check two plain files would compare equal and
    // prove nothing.
    ASSERT_EQ(file[28], 1) << "the writer made an interlaced file";
    const std::optional<CanvasImage> interlaced = Decode(file);
    ASSERT_TRUE(plain.has_value());
    ASSERT_TRUE(interlaced.has_value());
    EXPECT_EQ(Words(*interlaced), Words(*plain));
    // Equal results could still be equally wrong, so one pixel is also checked against the source
    // bytes. It is pixel 9 * 13 + 5 = 122, which starts at byte 366 for RGB.
    const uint32_t x = 5, y = 9, i = (y * w + x) * channels;
    const uint8_t* p = s.rows.data() + i;
    const uint32_t expected = colourType == 0   ? Px(p[0], p[0], p[0])
                              : colourType == 2 ? Px(p[0], p[1], p[2])
                                                : Px(p[0], p[1], p[2], 255 - p[3]);
    EXPECT_EQ(Words(*plain)[y * w + x], expected);
  }
}

// A colour passed in is reported as given, and NoColour stays NoColour. With the last argument
// true the top-left pixel decides instead of the colour passed. That pixel is 10, 20, 30, or 0x0A,
// 0x14, 0x1E, so the result has red in the lowest byte, the reverse of a pixel word, and its top
// byte is 0 although the pixel is fully transparent.
TEST(DecodePng, TransparentColourRule) {
  const std::vector<uint8_t> file = WritePng(Fixture(2, 1, 6, 8, {10, 20, 30, 0, 1, 2, 3, 255}));
  EXPECT_EQ(DecodePng(file.data(), file.size(), 0x123456, false)->frames[0].transparentColour,
            0x123456u);
  EXPECT_EQ(DecodePng(file.data(), file.size(), NoColour, false)->frames[0].transparentColour,
            NoColour);
  // The top-left pixel's colour, blue in the top byte's place of red.
  EXPECT_EQ(DecodePng(file.data(), file.size(), 0, true)->frames[0].transparentColour, 0x001E140Au);
}

TEST(DecodePng, DamagedFilesGiveNothing) {
  PngFixture s = Fixture(64, 64, 2, 8, {});
  for (int i = 0; i < 64 * 64 * 3; ++i) s.rows.push_back(static_cast<uint8_t>(i * 7919 >> 3));
  const std::vector<uint8_t> file = WritePng(s);
  struct Cut {
    const char* name;
    size_t keep;
  };
  // The signature takes 8 bytes and the IHDR chunk 25, so 20 ends just after the width and 33 at
  // the end of IHDR. IEND has no data and is 12 bytes of length, type and CRC.
  const Cut cuts[] = {{"signature only", 8},
                      {"inside IHDR", 20},
                      {"after IHDR", 33},
                      {"half the rows", file.size() / 2},
                      {"without IEND", file.size() - 12}};
  for (const Cut& c : cuts) {
    // Losing only IEND leaves all the pixel data in place, so this is the one cut that must still
    // decode.
    const bool endOnly = c.keep == file.size() - 12;
    EXPECT_EQ(DecodePng(file.data(), c.keep, NoColour, false).has_value(), endOnly) << c.name;
  }
  std::vector<uint8_t> badCrc = file;
  badCrc[50] ^= 0x55;  // inside the first IDAT
  EXPECT_FALSE(Decode(badCrc).has_value());
}

// A PNG header (signature and IHDR with a good CRC) followed by one tiny IDAT.
std::vector<uint8_t> HeaderOnlyPng(uint32_t w, uint32_t h) {
  std::vector<uint8_t> f = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // The length counts the body alone, while the CRC covers type and body but not the length. Both
  // are stored high byte first.
  auto chunk = [&f](const char* type, std::vector<uint8_t> body) {
    const uint32_t n = static_cast<uint32_t>(body.size());
    f.insert(f.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    std::vector<uint8_t> crcData(type, type + 4);
    crcData.insert(crcData.end(), body.begin(), body.end());
    f.insert(f.end(), crcData.begin(), crcData.end());
    const uLong crc = crc32(0, crcData.data(), static_cast<uInt>(crcData.size()));
    f.insert(f.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
  };
  // After the two sizes come bit depth 8 and colour type 6, RGBA, then zero for compression,
  // filter and interlace.
  chunk("IHDR", {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 24),
                 uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(h), 8, 6, 0, 0, 0});
  // A complete zlib stream that inflates to nothing, so the file stays tiny whatever size the
  // header claims.
  chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  chunk("IEND", {});
  return f;
}

TEST(DecodePng, HostileSizesGiveNothing) {
  struct Case {
    const char* name;
    uint32_t w, h;
  };
  // The first has 10^10 pixels, more than 32 bits can count. The second has the largest width PNG
  // permits. The third is 16384 pixels more than 2^28. PNG does not allow a zero width.
  const Case cases[] = {{"100000 x 100000", 100000, 100000},
                        {"2^31-1 x 1", 0x7FFFFFFF, 1},
                        {"16385 x 16384", 16385, 16384},
                        {"zero width", 0, 5}};
  for (const Case& c : cases) {
    EXPECT_FALSE(Decode(HeaderOnlyPng(c.w, c.h)).has_value()) << c.name;
  }
}

// A chunk of the given type and data with its CRC.
std::vector<uint8_t> Chunk(const char* type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> c;
  for (int shift = 24; shift >= 0; shift -= 8)
    c.push_back(static_cast<uint8_t>(data.size() >> shift));
  c.insert(c.end(), type, type + 4);
  c.insert(c.end(), data.begin(), data.end());
  // Starts at offset 4 to leave out the length, which is not part of the CRC.
  const uLong crc = crc32(0, c.data() + 4, static_cast<uInt>(4 + data.size()));
  for (int shift = 24; shift >= 0; shift -= 8) c.push_back(static_cast<uint8_t>(crc >> shift));
  return c;
}

// Text, colour profiles and the other chunks that do not change the pixels
// are skipped unread: one that claims gigabytes in a file of a few dozen
// bytes costs nothing, and real ones leave the pixels as they are.
TEST(DecodePng, ChunksThatDoNotChangeThePixelsCostNothing) {
  PngFixture f;
  f.width = 2;
  f.height = 1;
  f.rows = {0, 10, 20, 30, 40, 50, 60};
  const std::vector<uint8_t> plain = WritePng(f);
  const std::optional<CanvasImage> expected = Decode(plain);
  ASSERT_TRUE(expected);
  const size_t afterHeader = 8 + 25;  // signature and IHDR
  struct Case {
    const char* name;
    std::vector<uint8_t> insert;  // after IHDR
    bool decodes;
  };
  std::vector<uint8_t> claimsTwoGigabytes = {0x6D, 0x69, 0x6C, 0x25};  // 1835627557 bytes
  // Only three bytes of text follow the claimed length, so the chunk would run far past the end of
  // the file.
  claimsTwoGigabytes.insert(claimsTwoGigabytes.end(), {'t', 'E', 'X', 't', 'a', 'b', 'c'});
  std::vector<uint8_t> texts = Chunk("tEXt", {'T', 'i', 't', 'l', 'e', 0, 'x'});
  // A profile named p, a zero ending the name, compression method 0, and a zlib stream that holds
  // nothing.
  const std::vector<uint8_t> profile = Chunk("iCCP", {'p', 0, 0, 0x78, 0x9C, 0x03, 0, 0, 0, 0, 1});
  texts.insert(texts.end(), profile.begin(), profile.end());
  const Case cases[] = {
      {"a text claiming 1.8 GB", claimsTwoGigabytes, false},
      {"a text and a colour profile", texts, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = plain;
    file.insert(file.begin() + afterHeader, c.insert.begin(), c.insert.end());
    // Made after the input has been built, so copying the file is not counted. It sees what is
    // asked of operator new, and its destructor ends the recording before the next case.
    testing::RecordLargestAllocation record;
    DecodeFailure failure = DecodeFailure::kNone;
    const std::optional<CanvasImage> image =
        DecodePng(file.data(), file.size(), NoColour, false, &failure);
    EXPECT_LT(record.largest(), size_t{1} << 20);
    ASSERT_EQ(image.has_value(), c.decodes);
    if (image) {
      EXPECT_EQ(image->frames[0].pixels, expected->frames[0].pixels);
    } else {
      // The reason matters too: the false length must be reported as damage, not as some other
      // failure.
      EXPECT_EQ(failure, DecodeFailure::kDamaged);
    }
  }
}

TEST(DecodePng, EmblemKeepsItsAlpha) {
  const std::vector<uint8_t> file = ReadFile(VANTREL_ASSETS "/emblem.png");
  // Separates a missing asset from a decoding failure.
  ASSERT_FALSE(file.empty());
  const std::optional<CanvasImage> image = Decode(file);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 100);
  EXPECT_EQ(image->height, 100);
  const std::vector<uint32_t> words = Words(*image);
  EXPECT_EQ(words[0] >> 24, 255u);                       // fully transparent corner
  EXPECT_EQ(words[50 * 100 + 50], Px(24, 91, 168, 55));  // alpha 200 at the centre
}

// Files written by ImageMagick and Pillow: pixels at a few places.
TEST(DecodePng, FilesFromOtherPrograms) {
  struct Probe {
    uint32_t x, y, word;
  };
  struct Case {
    const char* file;
    int32_t w, h;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      // 8-bit palette, entry 0 (blue) fully transparent through tRNS.
      {"imagemagick_palette_trns.png", 8, 8, {{0, 0, Px(0, 0, 255, 255)}, {7, 7, Px(255, 0, 0)}}},
      // 2-bit palette, tRNS 255, 0, 128 for the first three entries.
      {"pillow_palette_trns.png",
       4,
       2,
       {{0, 0, Px(255, 0, 0)},
        {1, 0, Px(0, 255, 0, 255)},
        {2, 0, Px(0, 0, 255, 127)},
        {3, 0, Px(255, 255, 255)},
        {0, 1, Px(255, 255, 255)}}},
      // Grey with alpha, no bKGD: grey x*40, alpha y*80.
      {"pillow_grey_alpha.png",
       6,
       4,
       {{0, 0, Px(0, 0, 0, 255)}, {5, 0, Px(200, 200, 200, 255)}, {3, 3, Px(120, 120, 120, 15)}}},
      // 16-bit RGBA with a white bKGD: flattened onto white, opaque.
      {"imagemagick_rgba16.png", 12, 10, {{0, 0, Px(255, 255, 255)}, {0, 9, Px(255, 255, 255)}}},
      // Adam7, RGB, bKGD but no alpha.
      {"imagemagick_interlaced.png",
       20,
       15,
       {{0, 0, Px(255, 255, 0)}, {19, 0, Px(255, 255, 0)}, {0, 14, Px(0, 0, 128)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::optional<CanvasImage> image =
        Decode(ReadFile(std::string(VANTREL_TEST_DATA "/") + c.file));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, c.w);
    EXPECT_EQ(image->height, c.h);
    const std::vector<uint32_t> words = Words(*image);
    for (const Probe& p : c.probes) {
      EXPECT_EQ(words[p.y * c.w + p.x], p.word)
          << std::hex << "at " << std::dec << p.x << "," << p.y;
    }
  }
  // The flattened 16-bit file is opaque everywhere.
  const std::optional<CanvasImage> flat =
      Decode(ReadFile(VANTREL_TEST_DATA "/imagemagick_rgba16.png"));
  ASSERT_TRUE(flat.has_value());
  // Stops at the first pixel that is not opaque instead of reporting each one.
  for (uint32_t w : Words(*flat)) ASSERT_EQ(w >> 24, 0u);
}

}  // namespace
}  // namespace vantrel::picture
