/*
 * Builds small GIF files in memory from a GifFixture, decodes them and compares the result pixel
 * by pixel. What is compared is the composed screen after each image, not the image's own
 * rectangle, so drawing order, disposal and transparency all show in the expected lists. Other
 * tests hand the decoder raw LZW codes, damaged copies, tight pixel budgets or huge screens under
 * an allocation recorder, and expect no picture or just the frames before the failure. The last
 * tests decode files written by other programs and compare them with stored references.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "picture/decode.h"
#include "picture/still_decoders.h"
#include "tests/picture/decoder_test_support.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/fixture_writers.h"

namespace vantrel::picture {
namespace {

using testing::Bytes;
using testing::GifControl;
using testing::GifFixture;
using testing::GifImage;
using testing::WriteGif;

constexpr uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF;
// The top byte is set here and zero in the drawn colours above, so an uncovered pixel never
// compares equal to drawn white, 0x00FFFFFF.
constexpr uint32_t kNone = 0xFFFFFFFFu;  // uncovered screen: invisible white
// Tests name colours by position: index 0 is red, 1 green, 2 blue, 3 white. Four entries take 12
// bytes in the file, which the offsets written as 13 + 12 in RefusesDamagedFiles rely on.
const std::vector<uint32_t> kPalette = {R, G, B, W};

// With the defaults no transparent colour is asked for, neither a given one nor one picked from
// the frame.
std::optional<CanvasImage> Decode(const Bytes& b, uint32_t colour = NoColour,
                                  bool autoColour = false) {
  return DecodeGif(b.data(), b.size(), colour, autoColour);
}

std::vector<uint32_t> Pixels(const ImageFrame& f) { return {f.pixels.begin(), f.pixels.end()}; }

// The product is taken in size_t because two uint16_t values would multiply as int, which 65535 x
// 65535 overflows. No control extension is set, so a caller that needs a disposal, transparency or
// delay assigns control afterwards.
GifImage Filled(uint16_t left, uint16_t top, uint16_t w, uint16_t h, uint8_t index) {
  GifImage im;
  im.left = left;
  im.top = top;
  im.width = w;
  im.height = h;
  im.indices.assign(size_t{w} * h, index);
  return im;
}

TEST(DecodeGif, UncoveredScreenStaysInvisible) {
  GifFixture s;
  s.width = 3;
  s.height = 2;
  s.globalPalette = kPalette;
  // One blue pixel in the middle of the lower row. It is item 1 * 3 + 1 = 4 of the row-by-row
  // list, and the other five must stay kNone.
  s.images = {Filled(1, 1, 1, 1, 2)};
  std::optional<CanvasImage> image = Decode(WriteGif(s));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 3);
  EXPECT_EQ(image->height, 2);
  ASSERT_EQ(image->frameCount(), 1);
  EXPECT_EQ(Pixels(image->frames[0]),
            (std::vector<uint32_t>{kNone, kNone, kNone, kNone, B, kNone}));
}

// Four images on a 4 x 2 screen: all red, a green block at (1, 0) with the
// disposal of the case, a blue pixel at (0, 1) and a white pixel at (3, 0),
// both without a control extension: the disposal must not carry over to the
// blue pixel, or the white one would find it taken away again.
TEST(DecodeGif, DisposalOfThePreviousImage) {
  struct Case {
    const char* name;
    unsigned disposal;
    std::vector<uint32_t> frame2, frame3;
  };
  // Disposal 2 is expected to bring back the red drawn earlier, exactly as disposal 3 does, and
  // not to clear the block to a background. So the last two rows are equal: items 1, 2, 5 and 6
  // are green in frame 1 and red again from frame 2 on.
  const Case cases[] = {
      {"none", 0, {R, G, G, R, B, G, G, R}, {R, G, G, W, B, G, G, R}},
      {"leave", 1, {R, G, G, R, B, G, G, R}, {R, G, G, W, B, G, G, R}},
      {"background restores", 2, {R, R, R, R, B, R, R, R}, {R, R, R, W, B, R, R, R}},
      {"previous restores", 3, {R, R, R, R, B, R, R, R}, {R, R, R, W, B, R, R, R}},
  };
  for (const Case& c : cases) {
    GifFixture s;
    s.width = 4;
    s.height = 2;
    s.globalPalette = kPalette;
    GifImage green = Filled(1, 0, 2, 2, 1);
    green.control = GifControl{c.disposal, false, 0, 0};
    GifImage blue = Filled(0, 1, 1, 1, 2);
    s.images = {Filled(0, 0, 4, 2, 0), green, blue, Filled(3, 0, 1, 1, 3)};
    std::optional<CanvasImage> image = Decode(WriteGif(s));
    // ASSERT and not EXPECT, since the lines below dereference the optional and index its frames.
    // A failure here ends the whole test, so later cases do not run.
    ASSERT_TRUE(image) << c.name;
    ASSERT_EQ(image->frameCount(), 4) << c.name;
    EXPECT_EQ(Pixels(image->frames[0]), std::vector<uint32_t>(8, R)) << c.name;
    // Frame 1 is the same in each case: an image's disposal takes effect before the next image is
    // drawn, not in its own frame.
    EXPECT_EQ(Pixels(image->frames[1]), (std::vector<uint32_t>{R, G, G, R, R, G, G, R})) << c.name;
    EXPECT_EQ(Pixels(image->frames[2]), c.frame2) << c.name;
    EXPECT_EQ(Pixels(image->frames[3]), c.frame3) << c.name;
  }
}

TEST(DecodeGif, DisposalRestoresWhatWasThereNotABackground) {
  // The first image covers part of the screen and is restored: the screen
  // goes back to invisible there, and an earlier drawing stays.
  GifFixture s;
  s.width = 3;
  s.height = 1;
  s.globalPalette = kPalette;
  GifImage first = Filled(0, 0, 1, 1, 2);
  GifImage second = Filled(0, 0, 2, 1, 1);
  // Only this image is disposed of. Its two green pixels lie over one blue and one uncovered
  // pixel, so frame 2 must show blue at 0 and kNone at 1. Clearing the area would lose the blue,
  // and filling it with a colour would cover pixel 1.
  second.control = GifControl{2, false, 0, 0};
  s.images = {first, second, Filled(2, 0, 1, 1, 0)};
  std::optional<CanvasImage> image = Decode(WriteGif(s));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->frameCount(), 3);
  EXPECT_EQ(Pixels(image->frames[1]), (std::vector<uint32_t>{G, G, kNone}));
  EXPECT_EQ(Pixels(image->frames[2]), (std::vector<uint32_t>{B, kNone, R}));
}

TEST(DecodeGif, DisposalAreaBeyondTheScreenRestoresTheInsidePart) {
  GifFixture s;
  s.width = 3;
  s.height = 2;
  s.globalPalette = kPalette;
  // Of the 4 x 3 block only columns 1 and 2 of row 1 are on the screen, items 4 and 5 of the list.
  // Both drawing and restoring must clip to them while still reading 4 indices a row.
  GifImage spill = Filled(1, 1, 4, 3, 1);  // reaches past the right and bottom edges
  spill.control = GifControl{3, false, 0, 0};
  s.images = {Filled(0, 0, 3, 2, 0), spill, Filled(0, 0, 1, 1, 2)};
  std::optional<CanvasImage> image = Decode(WriteGif(s));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->frameCount(), 3);
  EXPECT_EQ(Pixels(image->frames[1]), (std::vector<uint32_t>{R, R, R, R, G, G}));
  EXPECT_EQ(Pixels(image->frames[2]), (std::vector<uint32_t>{B, R, R, R, R, R}));
}

TEST(DecodeGif, TransparencyAndDelayStayInForceForLaterImages) {
  // Palette entries 1 and 5 share one colour: with index 1 transparent,
  // index 5 is transparent as well.
  GifFixture s;
  s.width = 4;
  s.height = 1;
  // Indices 1 and 5 are both green, which lets the test tell matching by colour from matching by
  // index. Eight entries are needed so that index 6 has a colour of its own.
  s.globalPalette = {R, G, B, W, 0x000000, G, 0x123456, 0x654321};
  GifImage first = Filled(0, 0, 4, 1, 0);
  first.control = GifControl{0, false, 0, 7};
  GifImage second;
  second.width = 4;
  second.indices = {1, 2, 5, 6};
  // Over the red first frame, index 1 keeps red, 2 draws blue, 5 keeps red by its colour and 6
  // draws 0x123456. The delay of 12 hundredths of a second becomes 120 ms.
  second.control = GifControl{0, true, 1, 12};
  GifImage third;  // no control extension: index 1 is still transparent
  third.width = 4;
  // Only index 3 draws here, white at pixel 0. The others keep B, R and 0x123456 from the frame
  // before, and the delay stays at 120.
  third.indices = {3, 1, 5, 1};
  s.images = {first, second, third};
  std::optional<CanvasImage> image = Decode(WriteGif(s));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->frameCount(), 3);
  EXPECT_EQ(Pixels(image->frames[1]), (std::vector<uint32_t>{R, B, R, 0x123456}));
  EXPECT_EQ(Pixels(image->frames[2]), (std::vector<uint32_t>{W, B, R, 0x123456}));
  EXPECT_EQ(image->frames[0].delay, 70);
  EXPECT_EQ(image->frames[1].delay, 120);
  EXPECT_EQ(image->frames[2].delay, 120);
}

TEST(DecodeGif, TransparentIndexBeyondTheTableMatchesOnlyItself) {
  GifFixture s;
  s.width = 3;
  s.height = 1;
  s.globalPalette = {R, G};  // indices 2 and 3 have no colour: black
  GifImage im;
  im.width = 3;
  // Indices 2 and 3 both lie outside the two-entry table. Index 3 is the transparent one and must
  // leave its pixel uncovered, while index 2 draws black. Comparing colours here, as for entries
  // inside the table, would make both transparent.
  im.indices = {0, 2, 3};
  // Two bits per index are needed to write the values 2 and 3, although the palette alone would
  // need one.
  im.minCodeSize = 2;
  im.control = GifControl{0, true, 3, 0};
  s.images = {im};
  std::optional<CanvasImage> image = Decode(WriteGif(s));
  ASSERT_TRUE(image);
  EXPECT_EQ(Pixels(image->frames[0]), (std::vector<uint32_t>{R, 0x000000, kNone}));
}

TEST(DecodeGif, DelayWordZeroIsFiftyMilliseconds) {
  struct Case {
    std::optional<uint16_t> word;
    int32_t expected;
  };
  // The word counts hundredths of a second, so 7 gives 70 ms. A missing control extension gives
  // the same 50 as a word of 0. The largest word gives 655350, which no longer fits in 16 bits.
  const Case cases[] = {{std::nullopt, 50}, {0, 50}, {1, 10}, {7, 70}, {65535, 655350}};
  for (const Case& c : cases) {
    GifFixture s;
    s.globalPalette = kPalette;
    GifImage im = Filled(0, 0, 1, 1, 0);
    if (c.word) im.control = GifControl{0, false, 0, *c.word};
    s.images = {im};
    std::optional<CanvasImage> image = Decode(WriteGif(s));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->frames[0].delay, c.expected) << (c.word ? int(*c.word) : -1);
  }
}

TEST(DecodeGif, TransparentColourOfEachFrame) {
  GifFixture s;
  s.width = 2;
  s.globalPalette = kPalette;
  // Each image covers just the top left pixel, green in frame 0 and blue in frame 1, while the
  // second pixel stays uncovered.
  s.images = {Filled(0, 0, 1, 1, 1), Filled(0, 0, 1, 1, 2)};
  const Bytes file = WriteGif(s);
  // In automatic mode the colour is found anew for each frame and the 0 passed in is not used. A
  // colour kept from frame 0 would give green for frame 1 as well.
  std::optional<CanvasImage> automatic = Decode(file, 0x00000000, true);
  ASSERT_TRUE(automatic);
  EXPECT_EQ(automatic->frames[0].transparentColour, PixelToColour(G));
  EXPECT_EQ(automatic->frames[1].transparentColour, PixelToColour(B));
  // A given colour comes back unchanged, without PixelToColour, and applies to later frames too.
  std::optional<CanvasImage> given = Decode(file, 0x00ABCDEF, false);
  ASSERT_TRUE(given);
  EXPECT_EQ(given->frames[1].transparentColour, 0x00ABCDEFu);
}

TEST(DecodeGif, InterlacedRowsLandInPlace) {
  // Interlaced rows are stored in four passes: from row 0 in steps of 8, from 4 in steps of 8,
  // from 2 in steps of 4, from 1 in steps of 2. Heights 1, 2, 3 and 5 leave some passes without a
  // row, 8 is one full group, and 9 and 17 start a new group with a single row.
  for (uint16_t height : {1, 2, 3, 5, 8, 9, 17}) {
    GifFixture s;
    s.width = 3;
    s.height = height;
    std::vector<uint32_t> palette;
    for (uint32_t i = 0; i < 32; ++i) palette.push_back(i * 0x070503);
    s.globalPalette = palette;
    GifImage im;
    im.width = 3;
    im.height = height;
    im.interlaced = true;
    std::vector<uint32_t> expected;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < 3; ++x) {
        // Row y starts at index 3y mod 32, which differs for each of up to 17 rows, so a row put
        // in the wrong place cannot match by chance. Indices and expected colours are both listed
        // from top to bottom.
        im.indices.push_back(static_cast<uint8_t>((y * 3 + x) % 32));
        expected.push_back(palette[(y * 3 + x) % 32]);
      }
    s.images = {im};
    std::optional<CanvasImage> image = Decode(WriteGif(s));
    ASSERT_TRUE(image) << "height " << height;
    EXPECT_EQ(Pixels(image->frames[0]), expected) << "height " << height;
  }
}

// Noise fills the 4096-entry table many times over, so the clear code and
// full-table rules all come into play.
TEST(DecodeGif, LzwTableRules) {
  struct Case {
    const char* name;
    testing::LzwOptions lzw;
    int paletteSize;
  };
  const Case cases[] = {
      {"clear when full", {0, false, true}, 256},
      {"deferred clear, full table kept", {0, true, true}, 256},
      {"clear every 10 codes", {10, false, true}, 256},
      {"no end code", {0, false, false}, 256},
      {"two colours, minimum code size 2", {0, false, true}, 2},
      {"16 colours", {0, true, true}, 16},
  };
  for (const Case& c : cases) {
    // The seed is fixed and the generator is restarted for each case, so a failing case gives the
    // same pixels on every run.
    std::mt19937 random(42);
    GifFixture s;
    s.width = 120;
    s.height = 90;
    for (int i = 0; i < c.paletteSize; ++i)
      s.globalPalette.push_back(static_cast<uint32_t>(i) * 0x010101u);
    GifImage im;
    im.width = s.width;
    im.height = s.height;
    im.lzw = c.lzw;
    std::vector<uint32_t> expected;
    for (int i = 0; i < s.width * s.height; ++i) {
      // Mostly noise with some runs, so both long and short strings occur.
      const uint8_t v = static_cast<uint8_t>((i / 7) % 3 == 0 ? 1 : random() % c.paletteSize);
      im.indices.push_back(v);
      expected.push_back(static_cast<uint32_t>(v) * 0x010101u);
    }
    s.images = {im};
    std::optional<CanvasImage> image = Decode(WriteGif(s));
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(Pixels(image->frames[0]), expected) << c.name;
  }
}

TEST(DecodeGif, RefusesDamagedFiles) {
  GifFixture good;
  good.width = 2;
  good.height = 2;
  good.globalPalette = kPalette;
  good.images = {Filled(0, 0, 2, 2, 1)};
  // Without a control extension the offsets are fixed: 13 bytes of header and screen, 12 of
  // palette, then the image descriptor at 25 and the minimum code size at 35. The edits below
  // count on this, so a change to the good file has to be carried into them.
  const Bytes base = WriteGif(good);
  // The unedited file must decode, or the refusals below would prove nothing.
  ASSERT_TRUE(Decode(base));

  testing::EditedCopies edited(base);
  edited("13 bytes", [](Bytes& b) { b.resize(13); });
  edited("GIF88a", [](Bytes& b) { b[4] = '8'; });
  edited("screen width 0", [](Bytes& b) { testing::SetLe16(b, 6, 0); });
  // Width and height are the little-endian words at 6 and 8. The palette and image stay intact, so
  // the size alone must cause the refusal.
  edited("screen 65535 x 65535", [](Bytes& b) {
    testing::SetLe16(b, 6, 65535);
    testing::SetLe16(b, 8, 65535);
  });
  edited("global table reaches the end", [](Bytes& b) { b.resize(13 + 12); });
  edited("no image", [](Bytes& b) {
    b.resize(13 + 12);
    b.push_back(0x3B);
  });
  edited("image data cut short", [](Bytes& b) { b.resize(b.size() - 4); });
  // With 12 bits per index the clear code would be 4096, which needs 13 bits, while GIF codes have
  // at most 12.
  edited("minimum code size 12", [](Bytes& b) { b[13 + 12 + 10] = 12; });
  edited("unknown extension first", [](Bytes& b) {
    // A well-formed extension with an unknown label: one data byte, then the empty block that ends
    // it. It goes in at 25, before the first image, and the whole file is refused.
    const Bytes ext = {0x21, 0x99, 1, 0, 0};
    b.insert(b.begin() + 25, ext.begin(), ext.end());
  });
  for (const auto& c : edited.cases()) EXPECT_FALSE(Decode(c.bytes)) << c.name;
}

// Raw LZW streams for 5 pixels (minimum code size 2: clear 4, end 5, first
// free 6; codes widen to 4 bits once entry 7 is defined).
TEST(DecodeGif, CodeStreamsThatOverrun) {
  // Packs pairs of code and bit width, lowest bits first, and puts the minimum code size 2 in
  // front. The caller gives each width, so it must follow the growth of the table itself. For
  // example {4, 3}, {1, 3} gives 4 | 1 << 3 = 0x0C.
  auto pack = [](std::vector<std::pair<unsigned, int>> codes) {
    Bytes data = {2};
    Bytes packed;
    uint32_t acc = 0;
    int bits = 0;
    for (auto [code, width] : codes) {
      acc |= code << bits;
      bits += width;
      while (bits >= 8) {
        packed.push_back(static_cast<uint8_t>(acc));
        acc >>= 8;
        bits -= 8;
      }
    }
    // The last partial byte is written with zero bits on top. Without it the final code would be
    // lost whenever the total is not a multiple of 8.
    if (bits) packed.push_back(static_cast<uint8_t>(acc));
    testing::PutSubBlocks(data, packed);
    return data;
  };
  struct Case {
    const char* name;
    Bytes raw;
    bool decodes;
  };
  // In the well formed stream, code 1 gives one pixel. Code 6 is used at the moment it is defined
  // and gives two, then 1 and 1 give the last two: 5 in all. The second of those takes 4 bits
  // because entry 7 was defined just before. Code 7 in the next case is refused, since only 6 may
  // be used before it is defined. In the last case the second 6 brings the count to 6, and what
  // goes past the fifth pixel is dropped.
  const std::vector<Case> cases = {
      {"well formed", pack({{4, 3}, {1, 3}, {6, 3}, {1, 3}, {1, 4}, {5, 4}}), true},
      {"code beyond the table", pack({{4, 3}, {1, 3}, {7, 3}, {5, 3}}), false},
      {"first code not a root", pack({{4, 3}, {6, 3}, {5, 3}}), false},
      {"end code before the last pixel", pack({{4, 3}, {1, 3}, {5, 3}}), false},
      {"data runs out", pack({{4, 3}, {1, 3}}), false},
      {"sub-block longer than the file", Bytes{2, 200, 0x4C}, false},
      {"no sub-blocks", Bytes{2}, false},
      {"extra codes after the last pixel",
       pack({{4, 3}, {1, 3}, {6, 3}, {1, 3}, {6, 4}, {7, 4}, {5, 4}}), true},
  };
  for (const Case& c : cases) {
    GifFixture s;
    s.width = 5;
    s.globalPalette = kPalette;
    GifImage im;
    im.width = 5;
    im.rawData = c.raw;
    s.images = {im};
    Bytes file = WriteGif(s);
    std::optional<CanvasImage> image = Decode(file);
    EXPECT_EQ(image.has_value(), c.decodes) << c.name;
    if (image && c.decodes) {
      EXPECT_EQ(Pixels(image->frames[0]), std::vector<uint32_t>(5, G)) << c.name;
    }
  }
}

TEST(DecodeGif, DamagedLaterImageKeepsEarlierFrames) {
  GifFixture s;
  s.width = 2;
  s.globalPalette = kPalette;
  GifImage broken = Filled(0, 0, 2, 1, 2);
  broken.rawData = Bytes{2, 1, 0xFF, 0};  // code 7 right away: beyond the table
  // The fourth image is good but follows the broken one, so it must not appear: decoding ends at
  // the first failure and returns the two frames before it.
  s.images = {Filled(0, 0, 2, 1, 0), Filled(1, 0, 1, 1, 1), broken, Filled(0, 0, 2, 1, 3)};
  std::optional<CanvasImage> image = Decode(WriteGif(s));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->frameCount(), 2);
  EXPECT_EQ(Pixels(image->frames[1]), (std::vector<uint32_t>{R, G}));
}

TEST(DecodeGif, HugeImageOnASmallScreenWithLittleDataFails) {
  GifFixture s;
  s.width = 2;
  s.globalPalette = kPalette;
  GifImage im = Filled(0, 0, 1, 1, 0);
  // 65535 x 65535 is 4294836225 pixels, more than a signed 32-bit int holds. The screen is tiny,
  // so only the image's own size is large here.
  im.width = 65535;
  im.height = 65535;
  im.indices.clear();
  // The 16 bits read as clear, 1, 0, 0 in 3 bits each and a last 0 in 4 bits, four pixels in all.
  im.rawData = Bytes{2, 2, 0x0C, 0x00, 0};  // clear, a few pixels, then nothing
  s.images = {im};
  EXPECT_FALSE(Decode(WriteGif(s)));
}

TEST(DecodeGif, LargeScreenWithoutAnImageAllocatesNothingLarge) {
  GifFixture s;
  s.width = 16384;  // 2^28 pixels: the largest screen allowed
  s.height = 16384;
  s.globalPalette = kPalette;
  const Bytes file = WriteGif(s);
  // Started after the file is written, so the fixture's own allocations do not count. The bound
  // below is 1 MiB, while 2^28 pixels of 4 bytes would take 1 GiB.
  testing::RecordLargestAllocation record;
  EXPECT_FALSE(Decode(file));
  EXPECT_FALSE(detail::DecodeGifFirstImage(file.data(), file.size()));
  EXPECT_LT(record.largest(), size_t{1} << 20);
}

// A 4096 x 65535 screen (just within the frame limit) whose one image has
// no usable data: nothing may be allocated for the screen, whichever way
// the data fails. The first case is the whole 23-byte file.
TEST(DecodeGif, LargeScreenWithAnImageWithoutDataAllocatesNothingLarge) {
  struct Case {
    const char* name;
    std::optional<Bytes> data;  // the image's data after its descriptor; none: the file ends
    bool trailer;
    uint16_t imageWidth = 1, imageHeight = 1;
  };
  // 4096 x 65535 is 2^28 - 4096 pixels, so the size check passes and the image data must be what
  // fails. The whole-screen case does yield a few pixels first, and even those must not lead to a
  // screen being allocated.
  const Case cases[] = {
      {"descriptor and nothing after", std::nullopt, false},
      {"minimum code size only", Bytes{2}, false},
      {"minimum code size 12", Bytes{12, 1, 0x00, 0}, true},
      {"no sub-blocks", Bytes{2, 0}, true},
      {"a few pixels of a whole-screen image", Bytes{2, 2, 0x0C, 0x00, 0}, true, 4096, 65535},
      {"a code beyond the table", Bytes{2, 1, 0xFF, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GifFixture s;
    s.width = 4096;
    s.height = 65535;
    s.trailer = c.trailer;
    GifImage im;
    im.width = c.imageWidth;
    im.height = c.imageHeight;
    im.rawData = c.data.value_or(Bytes{});
    s.images = {im};
    const Bytes file = WriteGif(s);
    // 13 bytes of header and screen plus 10 of descriptor make 23. The fixture sets no palette and
    // this case no trailer.
    if (!c.data) {
      ASSERT_EQ(file.size(), 23u);
    }
    testing::RecordLargestAllocation record;
    DecodeFailure failure = DecodeFailure::kNone;
    EXPECT_FALSE(DecodeGif(file.data(), file.size(), NoColour, false, &failure));
    EXPECT_EQ(failure, DecodeFailure::kDamaged);
    // Reset, so that a kDamaged left by the first call cannot pass for the second call's answer.
    failure = DecodeFailure::kNone;
    EXPECT_FALSE(detail::DecodeGifFirstImage(file.data(), file.size(), &failure));
    EXPECT_EQ(failure, DecodeFailure::kDamaged);
    EXPECT_LT(record.largest(), size_t{1} << 20);
  }
}

// The frames of an animation stop at the budget of all frames together;
// a budget below one frame leaves nothing, and says so.
TEST(DecodeGif, FramesStopAtTheTotalBudget) {
  GifFixture s;
  s.width = 2;
  s.height = 2;
  s.globalPalette = kPalette;
  s.images = {Filled(0, 0, 2, 2, 0), Filled(0, 0, 1, 1, 1), Filled(1, 1, 1, 1, 2)};
  const Bytes file = WriteGif(s);
  struct Case {
    const char* name;
    uint64_t totalPixelWords;
    int frames;
  };
  // Each frame costs the whole 2 x 2 screen, 4 words, even when its image is a single pixel. So 12
  // words allow three frames, 11 only two, 4 exactly one and 3 none.
  const Case cases[] = {{"all", 12, 3}, {"two", 11, 2}, {"one", 4, 1}, {"none", 3, 0}};
  for (const Case& c : cases) {
    DecodeLimits limits;
    limits.totalPixelWords = c.totalPixelWords;
    // Starts at a value no case expects, so the check for kNone shows that the decoder writes it
    // on success too, including when frames were dropped.
    DecodeFailure failure = DecodeFailure::kUnknownKind;
    const std::optional<CanvasImage> image =
        DecodeGif(file.data(), file.size(), NoColour, false, &failure, limits);
    EXPECT_EQ(image ? image->frameCount() : 0, c.frames) << c.name;
    EXPECT_EQ(failure, c.frames ? DecodeFailure::kNone : DecodeFailure::kTooLarge) << c.name;
  }
}

TEST(DecodeGifFirstImage, ComposesFrameZeroOverWhite) {
  GifFixture s;
  s.width = 3;
  s.height = 1;
  s.globalPalette = kPalette;
  // Pixel 0 is green, pixel 1 is transparent and pixel 2 lies outside the image. Both of the
  // latter must come out as plain white W, not kNone, and the red second image must not show.
  GifImage first;
  first.width = 2;
  first.indices = {1, 2};
  first.control = GifControl{0, true, 2, 0};  // blue is transparent
  s.images = {first, Filled(0, 0, 3, 1, 0)};
  const Bytes file = WriteGif(s);
  std::optional<StillPicture> p = detail::DecodeGifFirstImage(file.data(), file.size());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 3);
  EXPECT_EQ(p->height, 1);
  EXPECT_EQ((std::vector<uint32_t>{p->pixels.begin(), p->pixels.end()}),
            (std::vector<uint32_t>{G, W, W}));

  // Long enough for a header and screen, but with a wrong last letter in the signature.
  const Bytes notGif = {'G', 'I', 'F', '8', '9', 'b', 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(detail::DecodeGifFirstImage(notGif.data(), notGif.size()));
}

TEST(DecodeGif, InterlacedFileFromImageMagick) {
  const std::string base = std::string(VANTREL_TEST_DATA) + "/imagemagick_interlaced";
  const std::optional<testing::Ppm> reference = testing::ReadPpm(base + ".ppm");
  ASSERT_TRUE(reference);
  std::optional<CanvasImage> image = Decode(testing::ReadWholeFile(base + ".gif"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, reference->width);
  EXPECT_EQ(image->height, reference->height);
  ASSERT_EQ(image->frameCount(), 1);
  EXPECT_EQ(Pixels(image->frames[0]), reference->pixels);
}

// Pillow's animation of partial frames with a transparent index, against
// ImageMagick's coalesced frames (alpha 0 where nothing was drawn yet).
TEST(DecodeGif, AnimationFromPillowMatchesCoalescedFrames) {
  const Bytes rgba =
      testing::ReadWholeFile(std::string(VANTREL_TEST_DATA) + "/pillow_animated.rgba");
  std::optional<CanvasImage> image =
      Decode(testing::ReadWholeFile(std::string(VANTREL_TEST_DATA) + "/pillow_animated.gif"));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 24);
  ASSERT_EQ(image->height, 16);
  const size_t framePixels = 24 * 16;
  // The reference holds the frames one after another, 24 * 16 * 4 = 1536 bytes each. A remainder
  // would mean a cut file, and the next line takes the expected frame count from its size.
  ASSERT_EQ(rgba.size() % (4 * framePixels), 0u);
  ASSERT_EQ(size_t(image->frameCount()), rgba.size() / (4 * framePixels));
  // One entry per frame, in milliseconds, indexed by the loop below. A fixture with more frames
  // needs more entries.
  const int32_t delays[] = {70, 120, 50, 30};
  for (int f = 0; f < image->frameCount(); ++f) {
    std::vector<uint32_t> expected;
    for (size_t i = 0; i < framePixels; ++i) {
      const uint8_t* p = rgba.data() + (f * framePixels + i) * 4;
      // Alpha only tells uncovered from drawn: 0 becomes kNone, and for any other value the colour
      // is taken as it is, without blending.
      expected.push_back(p[3] == 0 ? kNone : (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
    }
    EXPECT_EQ(Pixels(image->frames[f]), expected) << "frame " << f;
    EXPECT_EQ(image->frames[f].delay, delays[f]) << "frame " << f;
  }
}

}  // namespace
}  // namespace vantrel::picture
