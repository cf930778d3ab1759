// What vantrel-stamp keeps of a photograph: upright pixels, its EXIF, XMP
// and colour profile (or not, as asked), its JPEG subsampling and quality,
// and names made from a template. The program runs as a subprocess; its
// outputs are read back through libjpeg, libpng and Exiv2.
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "picture/metadata_edit.h"
#include "picture/picture_metadata.h"
#include "tests/cli/test_pictures.h"
#include "tests/support/case_names.h"
#include "tests/support/metadata_fixtures.h"
#include "tests/support/picture_writers.h"

namespace vantrel::cli {
namespace {

namespace fs = std::filesystem;
using picture::PictureMetadata;

// Every test works in a directory of its own, made before it and removed after it. Inputs go in
// through Put, Run starts the program on them, and MetadataOf or the picture readers look at what
// came out, so the tests share no files.
class MetadataOutput : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test::FreshTestDirectory("meta_"); }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Returns the full path as well, so that a test can write a file and pass its name straight into
  // the argument list.
  std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) const {
    test::WriteAll(Path(name), bytes);
    return Path(name);
  }

  // Exit code; standard error into *err.
  int Run(const std::vector<std::string>& args, std::string* err = nullptr) const {
    // The command goes through a shell. Each argument is wrapped in single quotes, which keeps
    // spaces and braces such as those of {name} intact, but an argument that itself holds a single
    // quote would break the command.
    std::string cmd = std::string("'") + VANTREL_STAMP_PROGRAM + "' -q";
    for (const std::string& a : args) cmd += " '" + a + "'";
    // The redirection empties stderr.txt at each start, so what Run hands back belongs to the
    // latest run alone.
    cmd += " 2>'" + Path("stderr.txt") + "'";
    const int status = std::system(cmd.c_str());
    if (err) {
      const std::vector<uint8_t> e = test::ReadAll(Path("stderr.txt"));
      err->assign(e.begin(), e.end());
    }
    // A status that is no normal exit becomes -1, which matches neither 0 nor 2 and so fails
    // whichever exit code a test expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  PictureMetadata MetadataOf(const std::string& path) const {
    const std::vector<uint8_t> bytes = test::ReadAll(path);
    return picture::ReadPictureMetadata(bytes.data(), bytes.size());
  }

  fs::path dir_;
};

// A photograph-like picture: smooth shading with fine texture.
void PhotoSample(uint32_t x, uint32_t y, uint8_t* rgb) {
  // The shade lies between 70 and 170. With a texture of -6 to 6, red stays within 64 to 176,
  // green within 92 to 164 and blue within 34 to 125. The clamps therefore never flatten a value,
  // and tests can compare pixels with this formula directly.
  const double shade = 120 + 50 * std::sin(x * 0.031) * std::cos(y * 0.027);
  // The remainder is cast to int before 6 is taken off; in unsigned arithmetic a remainder of 0
  // would wrap to a huge number instead of giving -6.
  const int texture = static_cast<int>(((x * 7919u) ^ (y * 104729u)) % 13) - 6;
  rgb[0] = static_cast<uint8_t>(std::clamp(shade + texture, 0.0, 255.0));
  rgb[1] = static_cast<uint8_t>(std::clamp(200 - shade * 0.6 + texture, 0.0, 255.0));
  rgb[2] = static_cast<uint8_t>(std::clamp(40.0 + (x + y) % 160 / 2 + texture, 0.0, 255.0));
}

// The width and height differ on purpose of the turning tests: a quarter turn makes 64 x 48 into
// 48 x 64, which shows in the size alone. Tests set just the fields they are about.
struct JpegBackground {
  uint32_t width = 64, height = 48;
  int quality = 95;
  // Luma sampling factors against chroma: 1 and 1 give 4:4:4, 2 and 1 give 4:2:2, 2 and 2 give
  // 4:2:0.
  int lumaH = 1, lumaV = 1;
  testing::FixtureMetadata metadata;
};

std::vector<uint8_t> MakeJpegBackground(const JpegBackground& b) {
  testing::JpegFixture f;
  f.width = b.width;
  f.height = b.height;
  f.quality = b.quality;
  f.lumaH = b.lumaH;
  f.lumaV = b.lumaV;
  // Rows are packed without padding, three bytes a pixel, so pixel (x, y) starts at (y * width +
  // x) * 3. The default size takes 64 * 48 * 3 = 9216 bytes.
  f.samples.resize(size_t{b.width} * b.height * 3);
  for (uint32_t y = 0; y < b.height; ++y)
    for (uint32_t x = 0; x < b.width; ++x)
      PhotoSample(x, y, &f.samples[(size_t{y} * b.width + x) * 3]);
  f.metadata = b.metadata;
  return testing::WriteJpeg(f);
}

// The same orientation goes into the EXIF and the XMP, so a program that corrects one and forgets
// the other is caught. The thumbnail is there to be dropped, the date and the profile to be found
// again unchanged.
testing::FixtureMetadata CameraMetadata(uint32_t orientation) {
  testing::ExifFixture exif;
  exif.orientation = orientation;
  exif.gps = true;
  exif.thumbnail = true;
  exif.dateTaken = "2022:11:05 08:09:10";
  return {testing::MakeExif(exif), testing::MakeXmp(static_cast<int>(orientation), true),
          testing::MakeIccProfile("RGB ", 42)};
}

// rfind with start position 0 can match at the very beginning only, so this is a prefix test; a
// key that holds the prefix further on does not count.
bool HasKeyStarting(const std::map<std::string, std::string>& tags, const char* prefix) {
  return std::any_of(tags.begin(), tags.end(),
                     [&](const auto& t) { return t.first.rfind(prefix, 0) == 0; });
}

// ---- what is kept ---------------------------------------------------------------

struct KeepCase {
  const char* name;
  const char* format;
  std::vector<std::string> flags;
  bool kept;  // EXIF, XMP and profile present
  bool gps;   // GPS present in EXIF and XMP
  // 6: the picture is decoded whole and turned; 1: it is streamed as stored.
  uint32_t orientation = 6;
  // The output keeps the stored orientation (a JPEG stamped block by block
  // stays as stored); else its tags say 1, its pixels being upright.
  bool keptAsStored = false;
};
void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

class KeepTest : public MetadataOutput, public ::testing::WithParamInterface<KeepCase> {};

// The flags and the output's extension choose the way the program takes; the test then reads the
// file back and compares it with what CameraMetadata put in. Each case checks both what must be
// there and what must be gone.
TEST_P(KeepTest, OutputCarriesWhatWasAskedFor) {
  const KeepCase& c = GetParam();
  const testing::FixtureMetadata stored = CameraMetadata(c.orientation);
  JpegBackground b;
  b.metadata = stored;
  const std::string bg = Put("photo.jpg", MakeJpegBackground(b));
  const std::string out = Path(std::string("out.") + c.format);
  std::vector<std::string> args = c.flags;
  args.insert(args.end(), {"-o", out, bg});
  ASSERT_EQ(Run(args), 0) << c.name;
  const PictureMetadata m = MetadataOf(out);
  // With --strip all three blocks must be absent. The test ends here because the lookups further
  // down use at(), which throws on a missing key.
  if (!c.kept) {
    EXPECT_TRUE(m.exif.empty() && m.xmp.empty() && m.icc.empty()) << c.name;
    return;
  }
  const auto exif = testing::ReadExifTags(m.exif);
  ASSERT_FALSE(exif.empty()) << c.name;
  // Tags and pixels must agree: a picture already turned but still tagged 6 would be turned a
  // second time by a viewer. A JPEG stamped block by block keeps its sideways pixels and so must
  // keep the 6.
  const std::string orientation = c.keptAsStored ? std::to_string(c.orientation) : "1";
  EXPECT_EQ(exif.at("Exif.Image.Orientation"), orientation) << c.name;
  // The camera's make and the date taken show that the rest of the EXIF survives when the
  // orientation is rewritten or the GPS tags are removed.
  EXPECT_EQ(exif.at("Exif.Image.Make"), "Vantrel Test Camera") << c.name;
  EXPECT_EQ(exif.at("Exif.Photo.DateTimeOriginal"), "2022:11:05 08:09:10") << c.name;
  EXPECT_FALSE(HasKeyStarting(exif, "Exif.Thumbnail.")) << c.name << ": the stale thumbnail stays";
  // Comparing two truth values checks both directions: GPS tags have to be present when c.gps is
  // true and absent when it is false.
  EXPECT_EQ(HasKeyStarting(exif, "Exif.GPSInfo."), c.gps) << c.name;
  const auto xmp = testing::ReadXmpProperties(m.xmp);
  EXPECT_EQ(xmp.count("Xmp.dc.creator"), 1u) << c.name;
  EXPECT_EQ(xmp.at("Xmp.tiff.Orientation"), orientation) << c.name;
  EXPECT_EQ(HasKeyStarting(xmp, "Xmp.exif.GPS"), c.gps) << c.name;
  // The profile is compared byte for byte; unlike the EXIF and XMP it has nothing that turning the
  // picture would change.
  EXPECT_EQ(m.icc, stored.icc) << c.name;
}

// The sideways rows run JPEG with and without --reencode, since only the second way leaves the
// stored 6 in place. The upright rows need no keptAsStored, because the stored orientation and the
// corrected one are both 1.
INSTANTIATE_TEST_SUITE_P(
    Choices, KeepTest,
    ::testing::Values(
        KeepCase{"jpeg_all", "jpg", {"--reencode"}, true, true},
        KeepCase{"jpeg_blocks_all", "jpg", {}, true, true, 6, true},
        KeepCase{"png_all", "png", {}, true, true},
        KeepCase{"jpeg_strip_gps", "jpg", {"--reencode", "--strip-gps"}, true, false},
        KeepCase{"jpeg_blocks_strip_gps", "jpg", {"--strip-gps"}, true, false, 6, true},
        KeepCase{"png_strip_gps", "png", {"--strip-gps"}, true, false},
        KeepCase{"jpeg_strip", "jpg", {"--strip"}, false, false},
        KeepCase{"jpeg_reencode_strip", "jpg", {"--reencode", "--strip"}, false, false},
        KeepCase{"png_strip", "png", {"--strip"}, false, false},
        KeepCase{"upright_jpeg_all", "jpg", {}, true, true, 1},
        KeepCase{"upright_png_strip_gps", "png", {"--strip-gps"}, true, false, 1},
        KeepCase{"upright_jpeg_strip", "jpg", {"--strip"}, false, false, 1}),
    testing::ParamCaseName());

TEST_F(MetadataOutput, SidewaysPhotographIsWrittenUprightWithTheMarkWhereAsked) {
  // Stored as a camera held upright stores it (orientation 6: the stored
  // first row is the picture's right side), 64 x 48 as stored.
  JpegBackground b;
  b.metadata = CameraMetadata(6);
  const std::string bg = Put("photo.jpg", MakeJpegBackground(b));
  // An opaque 8 x 6 white mark at -t 0 and bottom-right covers x 40 to 47 and y 58 to 63 of the
  // upright 48 x 64 picture. The pixel looked at, (46, 62), lies inside it; a mark placed before
  // the turn would end up in another corner.
  const std::string mark = Put("mark.png", test::MakePngRgba(8, 6, [](int32_t, int32_t) {
                                 return test::Rgba{255, 255, 255, 255};
                               }));
  // A JPEG stamped block by block stays as stored (the block tests look at
  // it); --reencode turns it upright like the other formats.
  for (const char* format : {"jpg", "png", "bmp"}) {
    const std::string out = Path(std::string("out.") + format);
    ASSERT_EQ(Run({"-w", mark, "-t", "0", "-g", "bottom-right", "--reencode", "-o", out, bg}), 0)
        << format;
    const std::vector<uint8_t> bytes = test::ReadAll(out);
    const test::Picture p = std::string(format) == "jpg"   ? test::ReadJpeg(bytes)
                            : std::string(format) == "png" ? test::ReadPng(out)
                                                           : test::ReadBmp32(bytes);
    ASSERT_EQ(p.width, 48) << format;
    ASSERT_EQ(p.height, 64) << format;
    // The white mark at the upright bottom-right corner.
    const test::Rgb corner = p.at(46, 62);
    // The sum must exceed 705, an average of 235 a channel, which leaves room for JPEG loss while
    // the background, with red at most 176, stays far below.
    EXPECT_GT(corner.r + corner.g + corner.b, 3 * 235) << format;
    // Upright (x, y) is stored (y, 47 - x): the stored pixels, turned.
    uint8_t want[3];
    // Upright (30, 10) comes from stored (10, 47 - 30) = (10, 17). The point is well away from the
    // mark, and the tolerance of 8 a channel covers two rounds of JPEG coding.
    PhotoSample(10, 47 - 30, want);
    const test::Rgb got = p.at(30, 10);
    EXPECT_NEAR(got.r, want[0], 8) << format;
    EXPECT_NEAR(got.g, want[1], 8) << format;
    EXPECT_NEAR(got.b, want[2], 8) << format;
  }
}

// Metadata has to cross from one container to another here. Orientation 8 is a quarter turn as
// well, so the 6 x 4 picture comes out 4 wide with its tag reset to 1.
TEST_F(MetadataOutput, PngBackgroundsEXifAndProfileGoIntoAJpeg) {
  testing::PngFixture f;
  f.width = 6;
  f.height = 4;
  f.colourType = 2;
  f.rows.assign(6 * 4 * 3, 90);
  testing::ExifFixture exif;
  exif.orientation = 8;
  f.metadata.exif = testing::MakeExif(exif);
  f.metadata.icc = testing::MakeIccProfile("RGB ", 9);
  const std::string bg = Put("pic.png", testing::WritePng(f));
  ASSERT_EQ(Run({"-o", Path("out.jpg"), bg}), 0);
  const PictureMetadata m = MetadataOf(Path("out.jpg"));
  EXPECT_EQ(testing::ReadExifTags(m.exif)["Exif.Image.Orientation"], "1");
  EXPECT_EQ(m.icc, f.metadata.icc);
  EXPECT_EQ(test::ReadJpeg(test::ReadAll(Path("out.jpg"))).width, 4);
}

TEST_F(MetadataOutput, BmpSaysOnceARunThatProfilesAreNotKept) {
  JpegBackground b;
  b.metadata.icc = testing::MakeIccProfile("RGB ", 1);
  const std::string a = Put("a.jpg", MakeJpegBackground(b));
  const std::string c = Put("c.jpg", MakeJpegBackground(b));
  std::string err;
  // Two jobs and two pictures with a profile each give two chances to print the notice, possibly
  // at the same time; one line is expected all the same.
  ASSERT_EQ(Run({"-j", "2", "--format", "bmp", "-o", Path("out/"), a, c}, &err), 0);
  size_t count = 0;
  for (size_t at = 0; (at = err.find("colour profile", at)) != std::string::npos; ++at) ++count;
  EXPECT_EQ(count, 1u) << err;
  // Nothing to say when none is to be kept, or none is there.
  ASSERT_EQ(Run({"--strip", "--overwrite", "--format", "bmp", "-o", Path("out/"), a, c}, &err), 0);
  // That run needed --overwrite: the first one had left a.bmp and c.bmp in the folder, and without
  // it they would be skipped, so silence about profiles would prove nothing about --strip.
  EXPECT_EQ(err.find("colour profile"), std::string::npos) << err;
  const std::string plain = Put("plain.jpg", MakeJpegBackground({}));
  ASSERT_EQ(Run({"--format", "bmp", "-o", Path("plain.bmp"), plain}, &err), 0);
  EXPECT_EQ(err, "");
}

TEST_F(MetadataOutput, ProfileForOtherPicturesThanRgbIsLeftOutAndSaid) {
  JpegBackground b;
  b.metadata.icc = testing::MakeIccProfile("GRAY", 1);
  const std::string bg = Put("grey-profile.jpg", MakeJpegBackground(b));
  std::string err;
  // A profile that does not fit is left out with a message and does not make the run fail, hence
  // exit code 0.
  ASSERT_EQ(Run({"-o", Path("out.png"), bg}, &err), 0);
  EXPECT_TRUE(MetadataOf(Path("out.png")).icc.empty());
  EXPECT_NE(err.find("grey-profile.jpg: its colour profile is for GRAY pictures"),
            std::string::npos)
      << err;
}

// ---- the source's own quality -----------------------------------------------

struct SamplingCase {
  const char* name;
  int lumaH, lumaV;  // of the background
  int quality;       // of the background
  std::vector<std::string> flags;
  picture::ChromaSubsampling want;
  int wantQuality;
};
void PrintTo(const SamplingCase& c, std::ostream* os) { *os << c.name; }

class SamplingTest : public MetadataOutput, public ::testing::WithParamInterface<SamplingCase> {};

// The background is written with known sampling and quality, and both are read from the output
// file again. Without flags they have to match the source; a flag replaces its own value and
// leaves the other alone, as s444_told_420 shows by keeping 95.
TEST_P(SamplingTest, JpegOutputKeepsTheBackgroundsUnlessTold) {
  const SamplingCase& c = GetParam();
  JpegBackground b;
  b.lumaH = c.lumaH;
  b.lumaV = c.lumaV;
  b.quality = c.quality;
  const std::string bg = Put("bg.jpg", MakeJpegBackground(b));
  std::vector<std::string> args = c.flags;
  args.insert(args.end(), {"-o", Path("out.jpg"), bg});
  ASSERT_EQ(Run(args), 0) << c.name;
  const PictureMetadata m = MetadataOf(Path("out.jpg"));
  // This must be an ASSERT, since the next line dereferences the optional.
  ASSERT_TRUE(m.jpegSubsampling) << c.name;
  EXPECT_EQ(*m.jpegSubsampling, c.want) << c.name;
  EXPECT_EQ(m.jpegQuality, std::optional<int32_t>(c.wantQuality)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SamplingTest,
    ::testing::Values(
        SamplingCase{"s444_q95_kept", 1, 1, 95, {}, picture::kSubsampling444, 95},
        SamplingCase{"s422_q80_kept", 2, 1, 80, {}, picture::kSubsampling422, 80},
        SamplingCase{"s420_q60_kept", 2, 2, 60, {}, picture::kSubsampling420, 60},
        SamplingCase{
            "s444_told_420", 1, 1, 95, {"--subsampling", "420"}, picture::kSubsampling420, 95},
        SamplingCase{"s420_told_444_q70",
                     2,
                     2,
                     95,
                     {"--subsampling", "444", "--quality", "70"},
                     picture::kSubsampling444,
                     70}),
    testing::ParamCaseName());

// A BMP has neither subsampling nor quality to take over, so the program's own defaults show:
// 4:2:0 at quality 92.
TEST_F(MetadataOutput, BackgroundOtherThanJpegGetsTheDefaults) {
  const std::string bg = Put("bg.bmp", test::MakeBmp24(32, 16, [](int32_t x, int32_t y) {
                               return test::Rgb{uint8_t(x * 8), uint8_t(y * 16), 77};
                             }));
  ASSERT_EQ(Run({"-o", Path("out.jpg"), bg}), 0);
  const PictureMetadata m = MetadataOf(Path("out.jpg"));
  EXPECT_EQ(m.jpegSubsampling, std::optional(picture::kSubsampling420));
  EXPECT_EQ(m.jpegQuality, std::optional<int32_t>(92));
}

TEST_F(MetadataOutput, QualityNinetyFiveFourFourFourPhotographStaysAbove55dB) {
  JpegBackground b;
  b.width = 512;
  b.height = 384;
  // The encoded bytes stay in memory so that the comparison starts from the decoded source JPEG,
  // not from the samples it was made of; loss from the fixture's own encoding is thus not counted.
  const std::vector<uint8_t> file = MakeJpegBackground(b);
  const std::string bg = Put("photo.jpg", file);
  const std::string mark = Put("mark.png", test::MakePngRgba(40, 30, [](int32_t x, int32_t) {
                                 return test::Rgba{255, uint8_t(x * 6), 0, 255};
                               }));
  ASSERT_EQ(Run({"-w", mark, "-p", "400,300", "-o", Path("out.jpg"), bg}), 0);
  const test::Picture before = test::ReadJpeg(file);
  const test::Picture after = test::ReadJpeg(test::ReadAll(Path("out.jpg")));
  ASSERT_EQ(after.width, before.width);
  ASSERT_EQ(after.height, before.height);
  // Away from the mark: every pixel left of it or above it, by a block's margin.
  double squares = 0;
  size_t samples = 0;
  for (int32_t y = 0; y < before.height; ++y)
    for (int32_t x = 0; x < before.width; ++x) {
      // The mark covers x 400 to 439 and y 300 to 329, but everything from (384, 284) to the
      // bottom-right corner is left out. That drops 128 x 100 of the 196608 pixels and leaves
      // 183808 to measure.
      if (x >= 400 - 16 && y >= 300 - 16) continue;
      const test::Rgb p = before.at(x, y), q = after.at(x, y);
      for (int d : {p.r - q.r, p.g - q.g, p.b - q.b}) squares += double(d) * d;
      samples += 3;
    }
  // 55 dB corresponds to a mean squared error of about 0.21 a sample, so hardly any sample may be
  // off by even one. If no sample differs, the division gives infinity, which passes as well.
  const double psnr = 10 * std::log10(255.0 * 255.0 / (squares / samples));
  EXPECT_GE(psnr, 55.0);
  std::printf("PSNR away from the mark: %.1f dB\n", psnr);
}

// ---- names ----------------------------------------------------------------------

TEST_F(MetadataOutput, NameTemplateNamesABatch) {
  // Only the first picture carries a date taken. The last has none, so its {date} has to come from
  // the file's modification time, which is set below to a known day.
  std::vector<std::string> backgrounds;
  for (int i = 0; i < 10; ++i) {
    JpegBackground b;
    b.width = b.height = 16;
    if (i == 0) {
      testing::ExifFixture exif;
      exif.dateTaken = "2019:04:30 23:59:59";
      b.metadata.exif = testing::MakeExif(exif);
    }
    backgrounds.push_back(Put("p" + std::to_string(i) + ".jpg", MakeJpegBackground(b)));
  }
  // The last one's file was last changed on 2 March 2020 at noon, local time.
  std::tm noon{};
  // tm_year counts from 1900 and tm_mon from 0, so 120 and 2 mean March 2020. The -1 in tm_isdst
  // lets mktime find out whether summer time applies.
  noon.tm_year = 120;
  noon.tm_mon = 2;
  noon.tm_mday = 2;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  const timeval times[2] = {{std::mktime(&noon), 0}, {std::mktime(&noon), 0}};
  ASSERT_EQ(utimes(backgrounds.back().c_str(), times), 0);

  std::vector<std::string> args = {"--format", "png",       "--name", "{n}-{name}-{date}.{ext}",
                                   "-o",       Path("out/")};
  args.insert(args.end(), backgrounds.begin(), backgrounds.end());
  ASSERT_EQ(Run(args), 0);
  // The number follows the order of the arguments and is padded to the digits of the batch's size:
  // with ten pictures the first is 01 and the last 10.
  EXPECT_TRUE(fs::exists(Path("out/01-p0-20190430.png")));
  EXPECT_TRUE(fs::exists(Path("out/10-p9-20200302.png")));
  size_t count = 0;
  for (const auto& e : fs::directory_iterator(Path("out")))
    count += e.path().filename().string().size() > 0;
  // Exactly ten entries also means that no temporary is left beside the outputs.
  EXPECT_EQ(count, 10u);

  // Beside the backgrounds without -o.
  ASSERT_EQ(Run({"--name", "wm_{name}.{ext}", backgrounds[3]}), 0);
  EXPECT_TRUE(fs::exists(Path("wm_p3.bmp")));
}

// A template that would leave the folder, and a template given together with a single output file,
// are both refused with exit code 2 before anything is written.
TEST_F(MetadataOutput, NameTemplateMistakesAreUsageErrors) {
  const std::string bg = Put("p.jpg", MakeJpegBackground({}));
  std::string err;
  EXPECT_EQ(Run({"--name", "../{name}.{ext}", "-o", Path("out/"), bg}, &err), 2);
  EXPECT_NE(err.find("outputs stay in their folder"), std::string::npos) << err;
  EXPECT_EQ(Run({"--name", "{name}.{ext}", "-o", Path("one.png"), bg}, &err), 2);
  EXPECT_FALSE(fs::exists(Path("one.png")));
  // This is where the template ../{name}.{ext} would have put p.jpg's output, in the default BMP
  // format, had it been followed.
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "p.bmp"));
}

}  // namespace
}  // namespace vantrel::cli
