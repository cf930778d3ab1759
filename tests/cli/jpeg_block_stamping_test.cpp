// JPEG to JPEG stamping in vantrel-stamp: the watermark placed and blended
// exactly as the canvas composes it (on the upright picture, also for
// photographs stored turned), only the blocks under it changed, the
// markers kept; and the options and files that take the whole re-encode.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "cli/jpeg_block_stamping.h"
#include "cli/stamp_composition.h"
#include "cli/streaming_stamp.h"
#include "picture/decode.h"
#include "picture/orientation.h"
#include "tests/cli/test_pictures.h"
#include "tests/support/case_names.h"
#include "tests/support/metadata_fixtures.h"
#include "tests/support/picture_writers.h"

namespace vantrel::cli {
namespace {

namespace fs = std::filesystem;
using picture::PixelRect;
using vantrel::testing::JpegFixture;

// 230 is 14 * 16 + 6 and 170 is 10 * 16 + 10; against 8-pixel units the remainders are 6 and 2. So
// for each sampling used below, the right and bottom edges fall inside an MCU and the padded edge
// blocks are exercised.
constexpr int32_t kW = 230, kH = 170;  // neither a whole number of MCUs

// Smooth, interleaved test samples: red rises across the picture, green falls down it, and blue is
// a diagonal sine wave. A request for one component gets the mean of the three; any other count
// gets three samples a pixel, so a caller that wants CMYK has to ask for 3 and add the fourth
// itself.
std::vector<uint8_t> Samples(int32_t w, int32_t h, int components) {
  std::vector<uint8_t> s;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // The ranges stay inside a byte, so the casts cut nothing off: at 230 x 170 red runs from 30
      // to 219, green from 220 down to 61, and blue stays between 50 and 150.
      const uint8_t r = static_cast<uint8_t>(30 + x * 190 / w);
      const uint8_t g = static_cast<uint8_t>(220 - y * 160 / h);
      const uint8_t b = static_cast<uint8_t>(100 + static_cast<int>(50 * std::sin((x - y) / 7.0)));
      if (components == 1)
        s.push_back(static_cast<uint8_t>((r + g + b) / 3));
      else
        s.insert(s.end(), {r, g, b});
    }
  return s;
}

// The cases below fill this by position, so the order of the fields matters. The luma factors are
// relative to chroma at 1 x 1: 2, 2 is 4:2:0, 2, 1 is 4:2:2 and 1, 1 is 4:4:4 or grey.
struct BackgroundKind {
  const char* name;
  int components = 3;
  int lumaH = 2, lumaV = 2;
  bool progressive = false;
  unsigned restartInterval = 0;
};

// The orientation goes into the EXIF tag alone; the samples are not turned. The stored picture is
// therefore 230 x 170 for each orientation, and for 5 to 8 the upright one is 170 x 230. EXIF,
// XMP, ICC and a comment are all present so that the marker comparison has something of each to
// lose.
std::vector<uint8_t> MakeBackground(const BackgroundKind& k, int32_t orientation = 1) {
  JpegFixture f;
  f.width = kW;
  f.height = kH;
  f.components = k.components;
  f.lumaH = k.lumaH;
  f.lumaV = k.lumaV;
  f.progressive = k.progressive;
  f.restartInterval = k.restartInterval;
  vantrel::testing::ExifFixture exif;
  exif.orientation = static_cast<uint32_t>(orientation);
  exif.gps = true;
  f.metadata.exif = vantrel::testing::MakeExif(exif);
  f.metadata.xmp = vantrel::testing::MakeXmp(std::nullopt, false);
  // An ICC colour space signature is four characters, hence the trailing space in "RGB ". It has
  // to agree with the number of components.
  f.metadata.icc = vantrel::testing::MakeIccProfile(k.components == 1 ? "GRAY" : "RGB ", 3);
  f.markers = {{JPEG_COM, {'h', 'e', 'l', 'l', 'o'}}};
  f.samples = Samples(kW, kH, k.components);
  return vantrel::testing::WriteJpeg(f);
}

// A 41 x 27 watermark: black (transparent as the window stores it) at the
// left, a half-transparent band, opaque colour (grey for grey pictures).
std::vector<uint8_t> MakeWatermark(bool grey) {
  // The tests of x and y are ordered: the black columns win over the half-transparent band where
  // they cross at the top left. Everything from column 3 and row 5 on is opaque, which the later
  // tests rely on when they pick pixels to measure. The colours stay in a byte: red ends at 180 +
  // 40 = 220 and blue at 60 + 26 * 3 = 138.
  return test::MakePngRgba(41, 27, [grey](int32_t x, int32_t y) {
    if (x < 3) return test::Rgba{0, 0, 0, 255};
    if (y < 5) return test::Rgba{240, 240, 240, 128};
    if (grey) return test::Rgba{90, 90, 90, 255};
    return test::Rgba{static_cast<uint8_t>(180 + x), 30, static_cast<uint8_t>(60 + y * 3), 255};
  });
}

// The canvas's own composition of the (upright) picture, words 0x00RRGGBB.
std::vector<uint32_t> CanvasComposition(const std::vector<uint8_t>& background,
                                        const canvas::CartoonObject& watermark,
                                        const Placement& placement, int32_t transparency,
                                        int32_t* width, int32_t* height) {
  // A failure gives an empty vector, and when Build fails the two sizes are left unwritten, so
  // callers check for an empty result before they use either size.
  StampComposition composition;
  if (!composition.Build(picture::PictureBytes(background), watermark, placement, transparency))
    return {};
  *width = composition.width();
  *height = composition.height();
  const uint32_t* rows = composition.Rows(0, *height);
  if (!rows) return {};
  // The words are copied out because the composition is a local object that ends with this call.
  // The cast comes first so that the product of width and height is formed in size_t.
  return std::vector<uint32_t>(rows, rows + static_cast<size_t>(*width) * *height);
}

// ---- the composition of the blocks ---------------------------------------

struct ComposeCase {
  std::string name;
  int32_t orientation;
  Placement placement;
};

// Three placements for each of the eight orientations, 24 cases. Placements are given in the
// upright frame, so the last one cuts differently: at -9, 150 the mark spans rows 150 to 176,
// which passes the bottom of an upright picture 170 high, but for orientations 5 to 8 the height
// is 230 and only the left edge cuts it.
std::vector<ComposeCase> ComposeCases() {
  std::vector<ComposeCase> cases;
  for (int32_t o = 1; o <= 8; ++o) {
    cases.push_back(
        {"orientation" + std::to_string(o) + "_at_13_7", o, Placement{Anchor::kNone, 0, 13, 7}});
    cases.push_back({"orientation" + std::to_string(o) + "_bottom_right", o,
                     Placement{Anchor::kBottomRight, 5, 0, 0}});
    cases.push_back({"orientation" + std::to_string(o) + "_partly_outside", o,
                     Placement{Anchor::kNone, 0, -9, 150}});
  }
  return cases;
}
// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures;
// without it the parameter would be shown as raw bytes.
void PrintTo(const ComposeCase& c, std::ostream* os) { *os << c.name; }

class WatermarkBlocksTest : public ::testing::TestWithParam<ComposeCase> {};

// Composed over the whole stored picture and turned upright, the blocks'
// composition is the canvas's composition of the upright picture, word for
// word.
TEST_P(WatermarkBlocksTest, EqualsTheCanvasCompositionTurnedIntoTheStoredFrame) {
  const ComposeCase& c = GetParam();
  const std::vector<uint8_t> background = MakeBackground(BackgroundKind{"yuv420"}, c.orientation);
  // Checks the fixture itself first: if the tag could not be read back, the comparison below would
  // run on a picture that was not turned as the case claims.
  ASSERT_EQ(picture::StoredOrientation(background.data(), background.size()), c.orientation);
  const auto watermark = MakeWatermarkTemplate(MakeWatermark(false));
  ASSERT_TRUE(watermark);
  PreparedWatermark prepared;
  ASSERT_TRUE(prepared.Prepare(*watermark, 35));
  int32_t uw = 0, uh = 0;
  const std::vector<uint32_t> canvas =
      CanvasComposition(background, *watermark, c.placement, 35, &uw, &uh);
  ASSERT_FALSE(canvas.empty()) << c.name;

  std::optional<picture::StillPicture> stored =
      picture::DecodeStill(background.data(), background.size());
  ASSERT_TRUE(stored);
  // Orientations 5 to 8 swap the axes, so the stored height is the upright width. The same choice
  // is made again below when the rectangle is turned back.
  ASSERT_EQ(c.orientation >= 5 ? stored->height : stored->width, uw) << c.name;
  const std::unique_ptr<picture::BlockMark> mark =
      MakeWatermarkBlocks(prepared, c.placement, c.orientation);
  std::string reason;
  // Place comes first, as it is given the size of the stored picture; Compose then gets that
  // picture as one piece starting at 0, 0, where the block stamp would work only on the part under
  // the mark.
  const std::optional<PixelRect> rect = mark->Place(stored->width, stored->height, &reason);
  ASSERT_TRUE(rect) << c.name << ": " << reason;
  mark->Compose(stored->pixels.data(), 0, 0, stored->width, stored->height);

  picture::CanvasImage image;
  image.width = stored->width;
  image.height = stored->height;
  image.frames.resize(1);
  // The pixels are moved out here, after Compose has changed them in place. Only the width and
  // height of the stored picture are used from this point on.
  image.frames[0].pixels = std::move(stored->pixels);
  ASSERT_TRUE(picture::TurnUpright(image, c.orientation));
  ASSERT_EQ(image.width, uw);
  ASSERT_EQ(image.height, uh);
  int differences = 0;
  // The counter goes up for each differing pixel, since the increment is reached only after the
  // words compare unequal, but only the first three are reported. The check after the loop then
  // shows the full count.
  for (size_t i = 0; i < canvas.size(); ++i)
    if (image.frames[0].pixels[i] != canvas[i] && differences++ < 3)
      ADD_FAILURE() << c.name << ": upright pixel " << i % uw << ", " << i / uw << ": " << std::hex
                    << image.frames[0].pixels[i] << " != " << canvas[i];
  EXPECT_EQ(differences, 0) << c.name;
  // The rectangle the stamp is told about holds every changed pixel.
  const picture::PixelRect upright =
      picture::StoredRect(*rect, picture::InverseOrientation(c.orientation),
                          c.orientation >= 5 ? stored->height : stored->width,
                          c.orientation >= 5 ? stored->width : stored->height);
  EXPECT_EQ(upright.right - upright.left, 41) << c.name;
  EXPECT_EQ(upright.bottom - upright.top, 27) << c.name;
}

// GoogleTest needs the generated names to be unique within the suite and limited to letters,
// digits and underscores, so a new case needs a name of its own.
INSTANTIATE_TEST_SUITE_P(Orientations, WatermarkBlocksTest, ::testing::ValuesIn(ComposeCases()),
                         [](const auto& info) {
                           return vantrel::testing::CaseName(info.param.name);
                         });

// ---- vantrel-stamp JPEG to JPEG ----------------------------------------------

class JpegToJpeg : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test::FreshTestDirectory("blocks_"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs the program; standard error comes back in *err.
  int Run(const std::vector<std::string>& args, std::string* err) const {
    // The command goes through the shell with each argument in single quotes, which keeps spaces
    // and commas intact. An argument that itself holds a single quote would end the quoting, so
    // the cases must not use one.
    std::string cmd = std::string("'") + VANTREL_STAMP_PROGRAM + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    // The redirection truncates the file on each run, so a test that runs the program twice reads
    // only the messages of the latest run.
    cmd += " 2>'" + Path("stderr.txt") + "'";
    const int status = std::system(cmd.c_str());
    const auto e = test::ReadAll(Path("stderr.txt"));
    err->assign(e.begin(), e.end());
    // std::system returns a wait status, not an exit code. A shell that did not exit normally
    // gives -1, which no expected exit code of 0 can match.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Created anew by SetUp and removed with everything in it by TearDown, so files to be looked at
  // after a failure have to be copied out before the test ends.
  fs::path dir_;
};

struct ProgramCase {
  std::string name;
  BackgroundKind kind;
  int32_t orientation;
  std::vector<std::string> place;  // -p or -g arguments
};

// Six kinds with two placements each, then four single cases that pick their kind by index, so a
// new kind belongs at the end of the array. At -20, -11 the 41 x 27 mark shows only its last 21
// columns and 16 rows; at 900, 20 nothing of it lands on the 230-wide picture.
std::vector<ProgramCase> ProgramCases() {
  const BackgroundKind kinds[] = {
      {"yuv420"},
      {"yuv422", 3, 2, 1},
      {"yuv444", 3, 1, 1},
      {"grey", 1, 1, 1},
      {"progressive420", 3, 2, 2, true},
      {"restart420", 3, 2, 2, false, 2},
  };
  std::vector<ProgramCase> cases;
  for (const BackgroundKind& k : kinds) {
    cases.push_back(
        {std::string(k.name) + "_bottom_right", k, 1, {"-g", "bottom-right", "--margin", "7"}});
    cases.push_back({std::string(k.name) + "_partly_outside", k, 1, {"-p", "-20,-11"}});
  }
  cases.push_back({"yuv420_wholly_outside", kinds[0], 1, {"-p", "900,20"}});
  cases.push_back({"yuv420_turned_quarter", kinds[0], 6, {"-p", "20,30"}});
  cases.push_back({"yuv422_mirrored_diagonally", kinds[1], 7, {"-g", "top-right"}});
  cases.push_back({"yuv444_half_turn", kinds[2], 3, {"-g", "bottom", "--margin", "2"}});
  return cases;
}
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

// JpegToJpeg already derives from testing::Test, so the parameter is mixed in with
// WithParamInterface; TestWithParam would bring in a second Test base.
class JpegToJpegCases : public JpegToJpeg, public ::testing::WithParamInterface<ProgramCase> {};

// Peak signal-to-noise ratio over the three colour bytes of each pixel in the rectangle, in
// decibels. If every byte were off by 8, the result would be 20 * log10(255 / 8), about 30.1.
// Identical areas, and an empty rectangle, give 99 instead of a division by zero. The rectangle
// indexes both pictures directly, so it has to be clipped to them beforehand.
double Psnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int32_t width,
            const PixelRect& r) {
  double sum = 0;
  int64_t n = 0;
  for (int64_t y = r.top; y < r.bottom; ++y)
    for (int64_t x = r.left; x < r.right; ++x)
      for (int s = 0; s < 24; s += 8) {
        const double d = static_cast<double>((a[y * width + x] >> s) & 0xFF) -
                         static_cast<double>((b[y * width + x] >> s) & 0xFF);
        sum += d * d;
        ++n;
      }
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(n) / sum);
}

// Compares the coefficients themselves, which shows a block left untouched more strictly than
// decoded pixels could. A file that yields no components counts as different, so a failed read
// cannot pass for equality.
bool SameCoefficients(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const auto ca = vantrel::testing::ReadJpegCoefficients(a),
             cb = vantrel::testing::ReadJpegCoefficients(b);
  if (ca.components.empty() || ca.components.size() != cb.components.size()) return false;
  for (size_t i = 0; i < ca.components.size(); ++i)
    if (ca.components[i].values != cb.components[i].values) return false;
  return true;
}

// The upright composition turned into the stored frame, written whole by
// libjpeg at the background's quality and sampling, decoded and turned
// upright again.
std::vector<uint32_t> WholeReencode(const std::vector<uint32_t>& upright, int32_t uw, int32_t uh,
                                    int32_t orientation, const BackgroundKind& kind) {
  picture::CanvasImage image;
  image.width = uw;
  image.height = uh;
  image.frames.resize(1);
  image.frames[0].pixels = picture::PixelBuffer(upright.size());
  std::copy(upright.begin(), upright.end(), image.frames[0].pixels.begin());
  // Turning by the inverse orientation takes the upright picture into the stored frame, so the 8 x
  // 8 blocks fall on the same pixels as in the background. Encoded upright, the picture would have
  // another block grid and another error to compare with.
  if (!picture::TurnUpright(image, picture::InverseOrientation(orientation))) return {};
  JpegFixture f;
  f.width = static_cast<uint32_t>(image.width);
  f.height = static_cast<uint32_t>(image.height);
  // Progressive mode and the restart interval are not carried over: they change how coefficients
  // are written, not their values, so the decoded reference is the same without them.
  f.components = kind.components;
  f.lumaH = kind.lumaH;
  f.lumaV = kind.lumaV;
  for (uint32_t p : image.frames[0].pixels) {
    // A grey pixel has three equal colour bytes, so the lowest one is enough. This holds because
    // the grey backgrounds that come here are stamped with the grey watermark.
    if (kind.components == 1)
      f.samples.push_back(static_cast<uint8_t>(p));
    else
      f.samples.insert(f.samples.end(), {static_cast<uint8_t>(p >> 16),
                                         static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
  }
  const std::vector<uint8_t> file = vantrel::testing::WriteJpeg(f);
  std::optional<picture::StillPicture> stored = picture::DecodeStill(file.data(), file.size());
  if (!stored) return {};
  picture::CanvasImage back;
  back.width = stored->width;
  back.height = stored->height;
  back.frames.resize(1);
  back.frames[0].pixels = std::move(stored->pixels);
  if (!picture::TurnUpright(back, orientation)) return {};
  return std::vector<uint32_t>(back.frames[0].pixels.begin(), back.frames[0].pixels.end());
}

// The last block row's blocks of the first component, far from a mark at
// the top left, are the same in both files.
bool SameCoefficientsFarFromTheMark(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const auto ca = vantrel::testing::ReadJpegCoefficients(a),
             cb = vantrel::testing::ReadJpegCoefficients(b);
  if (ca.components.empty() || cb.components.empty()) return false;
  const auto& x = ca.components[0];
  const auto& y = cb.components[0];
  if (x.blocksAcross != y.blocksAcross || x.blocksDown != y.blocksDown) return false;
  const uint32_t row = x.blocksDown - 1;
  // A block has 64 coefficients, so this compares one whole row of blocks in a single pass and
  // relies on the blocks of a row lying next to each other in memory.
  return std::equal(x.block(0, row), x.block(0, row) + 64 * x.blocksAcross, y.block(0, row));
}

std::vector<uint32_t> DecodeUpright(const std::vector<uint8_t>& file, int32_t* w, int32_t* h) {
  const picture::CanvasImage image = picture::DecodePicture(file, picture::NoColour, false);
  // The sizes are left unwritten here. Callers start them at 0, so a file that cannot be decoded
  // fails their size assertion before any pixel is read.
  if (!image.usable()) return {};
  *w = image.width;
  *h = image.height;
  return std::vector<uint32_t>(image.frames[0].pixels.begin(), image.frames[0].pixels.end());
}

TEST_P(JpegToJpegCases, ChangesOnlyTheBlocksUnderTheWatermark) {
  const ProgramCase& c = GetParam();
  const std::vector<uint8_t> background = MakeBackground(c.kind, c.orientation);
  ASSERT_FALSE(background.empty());
  test::WriteAll(Path("bg.jpg"), background);
  test::WriteAll(Path("wm.png"), MakeWatermark(c.kind.components == 1));
  std::vector<std::string> args = {"-q", "-v", "-w", Path("wm.png"),
                                   "-t", "30", "-o", Path("out.jpg")};
  args.insert(args.end(), c.place.begin(), c.place.end());
  args.push_back(Path("bg.jpg"));
  std::string err;
  ASSERT_EQ(Run(args, &err), 0) << c.name << ": " << err;
  EXPECT_EQ(err, "") << c.name;  // no note: nothing was encoded anew
  const std::vector<uint8_t> out = test::ReadAll(Path("out.jpg"));

  // Every APPn and COM marker byte for byte, the orientation tag with them.
  EXPECT_EQ(vantrel::testing::JpegMarkers(out), vantrel::testing::JpegMarkers(background))
      << c.name;

  // The canvas's composition of the upright picture, as the window shows it.
  const auto watermark = MakeWatermarkTemplate(MakeWatermark(c.kind.components == 1));
  // Rebuilds from the command line the placement that the program was given, so it depends on the
  // shape of the arguments: "-p" with "x,y", or "-g" with an anchor and optionally "--margin" and
  // its value at index 3. Any anchor name other than bottom-right and top-right is taken as
  // bottom, so a case with a new anchor has to extend this choice.
  Placement placement;
  if (c.place[0] == "-p") {
    // std::stoi stops at the comma: "-20,-11" gives -20 here, and the part after the comma gives
    // -11.
    placement.x = std::stoi(c.place[1]);
    placement.y = std::stoi(c.place[1].substr(c.place[1].find(',') + 1));
  } else {
    placement.anchor = c.place[1] == "bottom-right" ? Anchor::kBottomRight
                       : c.place[1] == "top-right"  ? Anchor::kTopRight
                                                    : Anchor::kBottom;
    placement.margin = c.place.size() > 2 ? std::stoi(c.place[3]) : 0;
  }
  int32_t uw = 0, uh = 0;
  const std::vector<uint32_t> canvas =
      CanvasComposition(background, *watermark, placement, 30, &uw, &uh);
  ASSERT_FALSE(canvas.empty());
  int32_t ow = 0, oh = 0, bw = 0, bh = 0;
  const std::vector<uint32_t> shown = DecodeUpright(out, &ow, &oh);
  const std::vector<uint32_t> before = DecodeUpright(background, &bw, &bh);
  ASSERT_EQ(ow, uw);
  ASSERT_EQ(oh, uh);

  // Outside the watermark widened by a whole MCU and the one pixel of
  // chroma reach, the decoded output is the decoded background.
  int32_t x = placement.x, y = placement.y;
  if (placement.anchor != Anchor::kNone)
    AnchorPosition(placement.anchor, placement.margin, uw, uh, 41, 27, &x, &y);
  const PixelRect mark{x, y, x + 41, y + 27};
  // 17 is 16, the side of the largest MCU among the cases, plus 1 for the chroma. For the mark at
  // -20, -11, which ends at 21, 16, the area where changes are allowed ends at 38, 33.
  const PixelRect near{mark.left - 17, mark.top - 17, mark.right + 17, mark.bottom + 17};
  int differences = 0, changed = 0;
  for (int64_t v = 0; v < uh; ++v)
    for (int64_t u = 0; u < uw; ++u) {
      const bool inNear = u >= near.left && u < near.right && v >= near.top && v < near.bottom;
      const bool same = shown[v * uw + u] == before[v * uw + u];
      // Counts changes anywhere, also near the mark, while differences counts only those outside
      // the widened area. The case with the mark wholly outside needs the former to be 0.
      if (!same) ++changed;
      if (!inNear && !same && differences++ < 3)
        ADD_FAILURE() << c.name << ": pixel " << u << ", " << v
                      << " changed far from the watermark";
    }
  EXPECT_EQ(differences, 0) << c.name;
  // Psnr does no bounds checks, so the mark is clipped to the picture first. At 900, 20 the left
  // edge stays at 900 and the right becomes 230, which leaves the rectangle empty.
  const PixelRect visible{std::max<int64_t>(0, mark.left), std::max<int64_t>(0, mark.top),
                          std::min<int64_t>(uw, mark.right), std::min<int64_t>(uh, mark.bottom)};
  if (visible.empty()) {
    EXPECT_EQ(changed, 0) << c.name;
    EXPECT_TRUE(SameCoefficients(out, background)) << c.name;
  } else {
    // Inside, the error is that of encoding the canvas's composition anew
    // with the file's own tables and sampling, in its stored frame, and no
    // more.
    const std::vector<uint32_t> whole = WholeReencode(canvas, uw, uh, c.orientation, c.kind);
    ASSERT_EQ(whole.size(), canvas.size());
    // Both pictures are measured against the same canvas over the same pixels. The allowance of
    // 0.05 dB is about 1.2 percent more squared error than the whole encoding has.
    EXPECT_GE(Psnr(shown, canvas, uw, visible), Psnr(whole, canvas, uw, visible) - 0.05) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, JpegToJpegCases, ::testing::ValuesIn(ProgramCases()),
                         [](const auto& info) {
                           return vantrel::testing::CaseName(info.param.name);
                         });

// The options that ask for a new encoding, and the files the block stamp
// leaves alone, take the whole composition; --verbose says why for the
// files.
struct WholeCase {
  const char* name;
  std::vector<std::string> options;
  int components;  // of the background; 4 is CMYK
  bool colouredMark;
  const char* note;  // expected in standard error, or null for none
};

const WholeCase kWholeCases[] = {
    {"reencode", {"--reencode"}, 3, true, nullptr},
    {"explicit_quality", {"--quality", "90"}, 3, true, nullptr},
    {"explicit_subsampling", {"--subsampling", "420"}, 3, true, nullptr},
    {"cmyk", {}, 4, true, "composed and encoded whole: it holds CMYK or YCCK"},
    {"grey_under_colour",
     {},
     1,
     true,
     "composed and encoded whole: the mark has colour and the file is greyscale"},
};
void PrintTo(const WholeCase& c, std::ostream* os) { *os << c.name; }

class JpegToJpegWhole : public JpegToJpeg, public ::testing::WithParamInterface<WholeCase> {};

TEST_P(JpegToJpegWhole, ComposesAndEncodesThePictureAnew) {
  const WholeCase& c = GetParam();
  JpegFixture f;
  f.width = kW;
  f.height = kH;
  f.components = c.components;
  // Samples knows no fourth component, so the CMYK case starts from three a pixel and the loop
  // below adds a constant 20 as the fourth. The 117300 samples become 156400.
  f.samples = Samples(kW, kH, c.components == 4 ? 3 : c.components);
  if (c.components == 4) {
    std::vector<uint8_t> cmyk;
    for (size_t i = 0; i < f.samples.size(); i += 3)
      cmyk.insert(cmyk.end(), {f.samples[i], f.samples[i + 1], f.samples[i + 2], 20});
    f.samples = cmyk;
  }
  const std::vector<uint8_t> background = vantrel::testing::WriteJpeg(f);
  test::WriteAll(Path("bg.jpg"), background);
  test::WriteAll(Path("wm.png"), MakeWatermark(!c.colouredMark));
  // Both passes write the same out.jpg, hence --overwrite in the arguments. The quiet pass shows
  // that the note appears only when asked for; cases without a note must stay silent in both.
  for (bool verbose : {false, true}) {
    std::vector<std::string> args = {"-q",    "-w",          Path("wm.png"), "-p",
                                     "10,10", "--overwrite", "-o",           Path("out.jpg")};
    if (verbose) args.push_back("--verbose");
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(Path("bg.jpg"));
    std::string err;
    ASSERT_EQ(Run(args, &err), 0) << c.name << ": " << err;
    if (verbose && c.note) {
      EXPECT_NE(err.find(c.note), std::string::npos) << c.name << ": " << err;
    } else {
      EXPECT_EQ(err, "") << c.name;
    }
    const std::vector<uint8_t> out = test::ReadAll(Path("out.jpg"));
    // Encoded anew: the far corner's blocks are not the background's.
    EXPECT_FALSE(SameCoefficientsFarFromTheMark(out, background)) << c.name;
    const test::Picture p = test::ReadJpeg(out);
    EXPECT_EQ(p.width, kW) << c.name;
    if (c.colouredMark && c.components == 1) {
      // The mark keeps its colour in the new encoding.
      const test::Rgb at = p.at(30, 20);
      // Pixel 30, 20 is pixel 20, 10 of the mark, past the black columns and the half-transparent
      // band. Its colour there is 200, 30, 90 over a grey background, so red has to stand clearly
      // above green; the margin of 40 leaves room for blending and encoding error.
      EXPECT_GT(at.r, at.g + 40) << c.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Options, JpegToJpegWhole, ::testing::ValuesIn(kWholeCases),
                         [](const auto& info) {
                           return vantrel::testing::CaseName(info.param.name);
                         });

// A photograph stored turned comes out upright, with the mark where it was
// asked for, whatever of its metadata is kept: the block stamp keeps the
// stored frame and its orientation tag, and where nothing of the EXIF is
// kept (--strip) the picture is composed upright and encoded whole.
struct TurnedCase {
  const char* name;
  int32_t orientation;
  std::vector<std::string> options;
  // Whether the output still stores the turned frame with its tag. If false, the pixels themselves
  // are upright and the orientation read from the output must be 1.
  bool orientationTagKept;
};

const TurnedCase kTurnedCases[] = {
    {"quarter_turn_all_kept", 6, {}, true},
    {"quarter_turn_strip_gps", 6, {"--strip-gps"}, true},
    {"quarter_turn_strip", 6, {"--strip"}, false},
    {"half_turn_strip", 3, {"--strip"}, false},
    {"mirrored_diagonally_strip", 7, {"--strip"}, false},
};
void PrintTo(const TurnedCase& c, std::ostream* os) { *os << c.name; }

class JpegToJpegTurned : public JpegToJpeg, public ::testing::WithParamInterface<TurnedCase> {};

TEST_P(JpegToJpegTurned, ShowsUprightWithTheMarkInPlace) {
  const TurnedCase& c = GetParam();
  const std::vector<uint8_t> background =
      MakeBackground(BackgroundKind{"yuv444", 3, 1, 1}, c.orientation);
  ASSERT_FALSE(background.empty());
  test::WriteAll(Path("bg.jpg"), background);
  test::WriteAll(Path("wm.png"), MakeWatermark(false));
  std::vector<std::string> args = {"-q", "-w",           Path("wm.png"), "-t",           "0",
                                   "-g", "bottom-right", "-o",           Path("out.jpg")};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back(Path("bg.jpg"));
  std::string err;
  ASSERT_EQ(Run(args, &err), 0) << c.name << ": " << err;
  const std::vector<uint8_t> out = test::ReadAll(Path("out.jpg"));
  EXPECT_EQ(picture::StoredOrientation(out.data(), out.size()),
            c.orientationTagKept ? c.orientation : 1)
      << c.name;

  const auto watermark = MakeWatermarkTemplate(MakeWatermark(false));
  const Placement placement{Anchor::kBottomRight, 0, 0, 0};
  int32_t uw = 0, uh = 0;
  // Has to repeat what the command line asked for: bottom right, no margin, transparency 0. The
  // comparison is made in the upright frame, so the same checks serve outputs that keep the tag
  // and outputs that lose it.
  const std::vector<uint32_t> canvas =
      CanvasComposition(background, *watermark, placement, 0, &uw, &uh);
  ASSERT_FALSE(canvas.empty());
  int32_t ow = 0, oh = 0;
  const std::vector<uint32_t> shown = DecodeUpright(out, &ow, &oh);
  ASSERT_EQ(ow, uw) << c.name;
  ASSERT_EQ(oh, uh) << c.name;
  // The opaque part of the mark, at the upright bottom-right corner, and the
  // whole picture are as the canvas composes them, within the encoding's
  // error.
  const PixelRect mark{uw - 41 + 3, uh - 27 + 5, uw, uh};
  EXPECT_GE(Psnr(shown, canvas, uw, mark), 30.0) << c.name;
  // 30 dB allows a root mean square error of about 8 levels in each colour byte. Measuring the
  // whole picture as well checks that the background was turned correctly, not just that the mark
  // is in its corner.
  EXPECT_GE(Psnr(shown, canvas, uw, PixelRect{0, 0, uw, uh}), 30.0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Orientations, JpegToJpegTurned, ::testing::ValuesIn(kTurnedCases),
                         [](const auto& info) {
                           return vantrel::testing::CaseName(info.param.name);
                         });

}  // namespace
}  // namespace vantrel::cli
