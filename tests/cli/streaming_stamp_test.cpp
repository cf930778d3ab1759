// The streamed stamping path against the whole-picture canvas path, its
// reference: the same BMP bytes, and PNG and JPEG files made from the same
// pixels, for watermarks at every edge and corner, partly outside, across
// band seams, at every transparency, on every kind of opaque background.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/stamp_composition.h"
#include "cli/stamp_worker.h"
#include "cli/streaming_stamp.h"
#include "picture/atomic_output_file.h"
#include "picture/bmp_writer.h"
#include "picture/decode.h"
#include "tests/cli/test_pictures.h"
#include "tests/support/case_names.h"
#include "tests/support/metadata_fixtures.h"
#include "tests/support/picture_writers.h"

namespace vantrel::cli {
namespace {

namespace fs = std::filesystem;
using test::Rgb;
using test::Rgba;

// Background() turns each kind into the bytes of an encoded file. The kinds differ in how the
// picture is stored, while red, green and blue come from Colour() for all of them.
enum class Kind {
  kJpeg,
  kJpegGrey,
  kJpegProgressive,
  kJpegTurned,
  kJpegMirrored,
  kPngOpaque,
  kBmp,
  kPngSeeThrough
};

// Width and height are those stored in the file, so the photograph turned a quarter, stored as 160
// x 90, is shown as 90 x 160.
struct StreamCase {
  std::string name;
  Kind kind;
  int32_t width, height;
  Anchor anchor;  // kNone: at (x, y)
  int32_t margin, x, y;
  int32_t transparency;
  OutputFormat format;
};

// GoogleTest finds this by argument-dependent lookup and reports a failing case by its name
// instead of dumping the struct's bytes.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

// Neighbouring pixels differ, so a picture shifted by one row or column does not compare equal.
// The largest values are 219, 219 and 229, so the casts lose nothing. Black falls for example on
// (0, 0) and on (2, 3), where 14 + 9 = 23.
Rgb Colour(int32_t x, int32_t y) {
  if ((x * 7 + y * 3) % 23 == 0) return Rgb{0, 0, 0};  // black stays: no transparent colour
  return Rgb{static_cast<uint8_t>(30 + x % 190), static_cast<uint8_t>(20 + (y * 3) % 200),
             static_cast<uint8_t>(60 + (x + 2 * y) % 170)};
}

// Black (transparent as stored), a half-transparent band, opaque colour.
Rgba Mark(int32_t x, int32_t y) {
  // The conditions are tried in order, so black fills columns 0 to 2 over the mark's whole height.
  // In the other columns rows 0 to 3 are half transparent, rows 4 to 12 opaque and rows 13 to 16
  // faint at alpha 30. A placement that cuts the mark therefore also changes which sorts of pixel
  // are blended.
  if (x < 3) return Rgba{0, 0, 0, 255};
  if (y < 4) return Rgba{250, 240, 230, 128};
  if (y > 12) return Rgba{10, 200, 90, 30};
  return Rgba{static_cast<uint8_t>(200 + x % 50), 20, static_cast<uint8_t>(y * 7), 255};
}

// Returns an encoded file, not pixels. A kind without a branch falls through to an empty vector,
// on which the test stops.
std::vector<uint8_t> Background(const StreamCase& c) {
  switch (c.kind) {
    case Kind::kJpeg: return test::MakeJpeg(c.width, c.height, 90, Colour);
    case Kind::kJpegGrey:
    case Kind::kJpegProgressive:
    case Kind::kJpegTurned:
    case Kind::kJpegMirrored: {
      // The fixture is used for what MakeJpeg has no parameter for: a single component,
      // progressive storage and Exif metadata.
      testing::JpegFixture f;
      f.width = static_cast<uint32_t>(c.width);
      f.height = static_cast<uint32_t>(c.height);
      f.components = c.kind == Kind::kJpegGrey ? 1 : 3;
      f.progressive = c.kind == Kind::kJpegProgressive;
      // Stored turned a quarter (orientation 6) or mirrored (2): shown upright.
      if (c.kind == Kind::kJpegTurned || c.kind == Kind::kJpegMirrored) {
        testing::ExifFixture exif;
        exif.orientation = c.kind == Kind::kJpegTurned ? 6 : 2;
        f.metadata.exif = testing::MakeExif(exif);
      }
      for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x) {
          const Rgb p = Colour(x, y);
          // A grey picture keeps only the green value: pixel (1, 1) becomes the single sample 20 +
          // 3 = 23. Colour pictures take three interleaved samples per pixel.
          if (f.components == 1)
            f.samples.push_back(p.g);
          else
            f.samples.insert(f.samples.end(), {p.r, p.g, p.b});
        }
      return testing::WriteJpeg(f);
    }
    case Kind::kPngOpaque:
      // The pixels carry an alpha value, but it is 255 throughout, so this background is opaque by
      // its content and not by its format.
      return test::MakePngRgba(c.width, c.height, [](int32_t x, int32_t y) {
        const Rgb p = Colour(x, y);
        return Rgba{p.r, p.g, p.b, 255};
      });
    case Kind::kBmp: return test::MakeBmp24(c.width, c.height, Colour);
    case Kind::kPngSeeThrough:
      return test::MakePngRgba(c.width, c.height, [](int32_t x, int32_t y) {
        const Rgb p = Colour(x, y);
        // Columns 0, 3, 6 and so on are fully see-through and the others have alpha 200, so no
        // pixel of this background is opaque.
        return Rgba{p.r, p.g, p.b, static_cast<uint8_t>(x % 3 == 0 ? 0 : 200)};
      });
  }
  return {};
}

// Gives each test a directory for its background, streamed and reference files. The process id in
// the name keeps test processes running side by side apart. Tests within one process reuse the
// name one after another, which works because TearDown removes the directory each time.
class StreamingStamp : public ::testing::TestWithParam<StreamCase> {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("streaming_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// The canvas path's file for the same job.
std::vector<uint8_t> Reference(const std::vector<uint8_t>& background, const StampJob& job,
                               const std::string& path) {
  // Every failure in this function returns an empty vector, which the caller must check before
  // comparing.
  StampComposition canvas;
  if (!canvas.Build(background, *job.watermark, job.placement, job.transparency)) return {};
  if (job.format == OutputFormat::kBmp) {
    // The whole picture in one piece, written by the whole-picture writer.
    const uint32_t* rows = canvas.Rows(0, canvas.height());
    if (!rows) return {};
    return picture::WriteBmp32(rows, canvas.width(), canvas.height());
  }
  // Written as the worker writes it: the job's settings, else the background's own.
  picture::OutputMetadata kept;
  StampOutcome outcome;
  const picture::WriteOptions options =
      OutputWriteOptions(job, picture::ReadPictureMetadata(background.data(), background.size()),
                         canvas.width(), canvas.height(), &kept, &outcome);
  picture::AtomicOutputFile out;
  std::string error;
  // The chain stops at the first step that fails, so nothing is written after a failed Open and
  // Commit follows only a successful write.
  if (!out.Open(path, &error) || !WriteComposed(canvas, job.format, options, out, &error) ||
      !out.Commit(true, &error))
    return {};
  return test::ReadAll(path);
}

// Stamps one background file through StampWorker and compares the committed file byte for byte
// with what Reference() makes from the same bytes and the same job.
TEST_P(StreamingStamp, WritesWhatTheCanvasPathWrites) {
  const StreamCase& c = GetParam();
  const std::vector<uint8_t> background = Background(c);
  ASSERT_FALSE(background.empty()) << c.name;
  test::WriteAll(Path("bg"), background);
  const std::unique_ptr<const canvas::CartoonObject> watermark =
      MakeWatermarkTemplate(test::MakePngRgba(23, 17, Mark));
  ASSERT_TRUE(watermark);
  PreparedWatermark prepared;
  // The transparency must be the one given to job.transparency below, which the canvas path uses;
  // otherwise the two paths would be doing different jobs.
  ASSERT_TRUE(prepared.Prepare(*watermark, c.transparency));
  StampJob job;
  // The job holds plain pointers to the watermark and to prepared. Both are declared before the
  // worker, so they are destroyed after it.
  job.watermark = watermark.get();
  job.prepared = &prepared;
  job.placement = Placement{c.anchor, c.margin, c.x, c.y};
  job.transparency = c.transparency;
  job.format = c.format;
  job.quality = 85;

  StampWorker worker(job);
  // Twice through one worker: its kept buffers change nothing.
  for (int round = 0; round < 2; ++round) {
    picture::AtomicOutputFile out;
    const StampOutcome outcome = worker.Stamp(Path("bg"), Path("streamed"), out);
    ASSERT_TRUE(outcome.ok()) << c.name << ": " << outcome.reason;
    std::string error;
    // Stamp() leaves the commit to its caller, and the file is read back only afterwards.
    ASSERT_TRUE(out.Commit(true, &error)) << error;
    const std::vector<uint8_t> streamed = test::ReadAll(Path("streamed"));
    const std::vector<uint8_t> expected = Reference(background, job, Path("reference"));
    // Without this check, an empty reference from a failed canvas path would equal an empty
    // streamed file.
    ASSERT_FALSE(expected.empty()) << c.name;
    // Comparing the sizes separately shows both numbers on failure. The contents are compared as a
    // bool, which keeps the byte vectors out of the message.
    EXPECT_EQ(streamed.size(), expected.size()) << c.name;
    EXPECT_TRUE(streamed == expected) << c.name << " (round " << round << ")";
  }
}

// The mark is 23 x 17 pixels. At (-7, -9) its columns 7 to 22 and rows 9 to 16 remain; at (90, 55)
// on 97 x 61 only its first 7 columns and 6 rows do. The 9 x 5 picture at (-4, -3) lies wholly
// under mark columns 4 to 12 and rows 3 to 7. On the picture one pixel high, y = -8 leaves only
// mark row 8.
const StreamCase kCases[] = {
    // Corners and edges, partly outside.
    {"Jpeg_TopLeft", Kind::kJpeg, 97, 61, Anchor::kNone, 0, 0, 0, 50, OutputFormat::kBmp},
    {"Jpeg_CutTopLeft", Kind::kJpeg, 97, 61, Anchor::kNone, 0, -7, -9, 0, OutputFormat::kBmp},
    {"Jpeg_CutTopRight", Kind::kJpeg, 97, 61, Anchor::kNone, 0, 88, -5, 50, OutputFormat::kBmp},
    {"Jpeg_CutBottomLeft", Kind::kJpeg, 97, 61, Anchor::kNone, 0, -11, 50, 50, OutputFormat::kBmp},
    {"Jpeg_CutBottomRight", Kind::kJpeg, 97, 61, Anchor::kNone, 0, 90, 55, 30, OutputFormat::kBmp},
    {"Jpeg_BottomRightAnchor", Kind::kJpeg, 97, 61, Anchor::kBottomRight, 4, 0, 0, 50,
     OutputFormat::kBmp},
    {"Jpeg_TopEdge", Kind::kJpeg, 97, 61, Anchor::kTop, 0, 0, 0, 50, OutputFormat::kBmp},
    {"Jpeg_LeftEdge", Kind::kJpeg, 97, 61, Anchor::kLeft, 0, 0, 0, 50, OutputFormat::kBmp},
    {"Jpeg_RightEdge", Kind::kJpeg, 97, 61, Anchor::kRight, 0, 0, 0, 50, OutputFormat::kBmp},
    {"Jpeg_BottomEdge", Kind::kJpeg, 97, 61, Anchor::kBottom, 0, 0, 0, 50, OutputFormat::kBmp},
    {"Jpeg_Centre", Kind::kJpeg, 97, 61, Anchor::kCenter, 0, 0, 0, 50, OutputFormat::kBmp},
    {"Jpeg_FarOutside", Kind::kJpeg, 97, 61, Anchor::kNone, 0, 5000, -5000, 0, OutputFormat::kBmp},
    {"Jpeg_Invisible", Kind::kJpeg, 97, 61, Anchor::kNone, 0, 3, 3, 100, OutputFormat::kBmp},
    {"Jpeg_LargerWatermarkThanPicture", Kind::kJpeg, 9, 5, Anchor::kNone, 0, -4, -3, 0,
     OutputFormat::kBmp},
    // Band seams: 1000 words wide gives bands of 262 rows, not a multiple
    // of the decoder's 16; the watermark crosses the first and second seam.
    {"Jpeg_AcrossFirstSeam", Kind::kJpeg, 1000, 600, Anchor::kNone, 0, 400, 250, 20,
     OutputFormat::kBmp},
    {"Jpeg_AcrossSecondSeam", Kind::kJpeg, 1000, 600, Anchor::kNone, 0, 990, 515, 50,
     OutputFormat::kBmp},
    {"Progressive_AcrossSeam", Kind::kJpegProgressive, 1000, 600, Anchor::kNone, 0, 3, 255, 0,
     OutputFormat::kBmp},
    {"TurnedPhotograph", Kind::kJpegTurned, 160, 90, Anchor::kBottomRight, 3, 0, 0, 50,
     OutputFormat::kBmp},
    {"MirroredPhotograph", Kind::kJpegMirrored, 160, 90, Anchor::kNone, 0, -3, 10, 0,
     OutputFormat::kPng},
    {"Grey", Kind::kJpegGrey, 120, 80, Anchor::kNone, 0, 50, 30, 50, OutputFormat::kBmp},
    {"OnePixelHigh", Kind::kJpeg, 500, 1, Anchor::kNone, 0, 10, -8, 0, OutputFormat::kBmp},
    {"OnePixelHigh_Png", Kind::kPngOpaque, 500, 1, Anchor::kNone, 0, 499, 0, 50,
     OutputFormat::kBmp},
    {"WideAcrossSeams", Kind::kJpeg, 9000, 70, Anchor::kNone, 0, 8990, 20, 50, OutputFormat::kBmp},
    // Other opaque kinds stream from their decoded pixels.
    {"OpaquePng", Kind::kPngOpaque, 300, 200, Anchor::kNone, 0, 290, 190, 50, OutputFormat::kBmp},
    {"Bmp", Kind::kBmp, 1000, 300, Anchor::kNone, 0, 20, 255, 0, OutputFormat::kBmp},
    // Backgrounds with transparency of their own take the canvas path.
    {"SeeThroughPng", Kind::kPngSeeThrough, 130, 90, Anchor::kNone, 0, 100, 80, 50,
     OutputFormat::kBmp},
    // PNG and JPEG outputs: the same encoder fed the same pixels.
    {"Png_AcrossSeam", Kind::kJpeg, 1000, 600, Anchor::kNone, 0, 500, 520, 50, OutputFormat::kPng},
    {"Png_CutCorner", Kind::kPngOpaque, 97, 61, Anchor::kNone, 0, -5, 50, 0, OutputFormat::kPng},
    {"JpegOut_AcrossSeam", Kind::kJpeg, 1000, 600, Anchor::kNone, 0, 600, 255, 50,
     OutputFormat::kJpeg},
    {"JpegOut_Invisible", Kind::kJpeg, 97, 61, Anchor::kNone, 0, 0, 0, 100, OutputFormat::kJpeg},
    {"JpegOut_OnePixelHigh", Kind::kJpeg, 400, 1, Anchor::kBottomRight, 0, 0, 0, 0,
     OutputFormat::kJpeg},
};

INSTANTIATE_TEST_SUITE_P(Cases, StreamingStamp, ::testing::ValuesIn(kCases),
                         testing::ParamCaseName{});

// Wider than the window's canvas can hold: the canvas path cuts the picture
// at its largest client area; the streamed path writes all of it, the part
// the canvas shows identical and the rest the background's own pixels.
TEST_F(StreamingStamp, PictureWiderThanTheCanvasIsWrittenWhole) {
  // The 377 extra columns in 3 rows give 1131 pixels to check against the decoded background; the
  // others are checked against the cut picture. This test has no parameter, so GetParam() must not
  // be called in it.
  const int32_t w = kMaxCanvasPicture + 377, h = 3;
  const std::vector<uint8_t> background = test::MakeJpeg(w, h, 90, Colour);
  test::WriteAll(Path("bg"), background);
  const auto watermark = MakeWatermarkTemplate(test::MakePngRgba(23, 17, Mark));
  PreparedWatermark prepared;
  ASSERT_TRUE(prepared.Prepare(*watermark, 40));
  // The format keeps its default. ReadBmp32 below gives an empty picture for anything but a 32-bit
  // BMP, so another default would fail the width check.
  StampJob job;
  job.watermark = watermark.get();
  job.prepared = &prepared;
  // Two rows of the mark lie above the picture, so its rows 2 to 4 land on picture rows 0 to 2.
  job.placement = Placement{Anchor::kNone, 0, 100, -2};
  job.transparency = 40;
  StampWorker worker(job);
  picture::AtomicOutputFile out;
  ASSERT_TRUE(worker.Stamp(Path("bg"), Path("streamed"), out).ok());
  std::string error;
  ASSERT_TRUE(out.Commit(true, &error));
  const test::Picture streamed = test::ReadBmp32(test::ReadAll(Path("streamed")));
  const test::Picture cut = test::ReadBmp32(Reference(background, job, Path("reference")));
  // The sizes must hold before the loop, because Picture::at() computes its index from the width
  // without a range check.
  ASSERT_EQ(streamed.width, w);
  ASSERT_EQ(streamed.height, h);
  ASSERT_EQ(cut.width, kMaxCanvasPicture);
  // The expected pixels come from decoding the same JPEG bytes and not from Colour(), since JPEG
  // compression alters the values.
  const picture::CanvasImage decoded = picture::DecodePicture(background, picture::NoColour, false);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      Rgb expected;
      if (x < kMaxCanvasPicture) {
        expected = cut.at(x, y);
      } else {
        // A decoded pixel is one word with red in bits 16 to 23, green in 8 to 15 and blue in 0 to
        // 7. The casts drop the bits above.
        const uint32_t p = decoded.frames[0].pixels[size_t(y) * w + x];
        expected = Rgb{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
      }
      // Stops at the first differing pixel; a shifted picture would otherwise report thousands.
      ASSERT_EQ(streamed.at(x, y), expected) << "pixel " << x << ", " << y;
    }
}

}  // namespace
}  // namespace vantrel::cli
