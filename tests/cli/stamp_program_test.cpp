// vantrel-stamp driven as a subprocess, its outputs read back and compared
// with the canvas's own capture composed the way the window composes it.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/embedded_assets.h"
#include "canvas/canvas_host.h"
#include "canvas/cartoon_box.h"
#include "canvas/cartoon_object.h"
#include "picture/blend.h"
#include "picture/image.h"
#include "tests/cli/test_pictures.h"
#include "tests/support/sized_canvas_host.h"

namespace vantrel::cli {
namespace {

namespace fs = std::filesystem;
using test::Picture;
using test::Rgb;
using test::Rgba;

// The exit code starts at -1, which no test expects, so a result that was never filled in cannot
// pass for a success.
struct RunResult {
  int exitCode = -1;
  std::string err;
  std::string out;
};

// Gives each test a fresh directory and runs the program in it, keeping the exit code and both
// output streams. Tests that have to signal the program or measure it start it themselves with
// fork and execv instead.
class StampProgram : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test::FreshTestDirectory("stamp_"); }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) const {
    test::WriteAll(Path(name), bytes);
    return Path(name);
  }

  // A run that outlives `seconds` is stopped (exit code 124), so a hang
  // fails the test instead of stalling it. input: a file for standard input.
  RunResult Run(const std::vector<std::string>& args, int seconds = 240,
                const std::string& input = "") const {
    // The timeout command ends the program after the given seconds and then exits with 124 itself,
    // which no test accepts.
    std::string cmd = "timeout " + std::to_string(seconds) + " '" + VANTREL_STAMP_PROGRAM + "'";
    // Inside single quotes even an empty argument or one with a line break reaches the program
    // whole; an argument must not contain a single quote.
    for (const std::string& a : args) cmd += " '" + a + "'";
    if (!input.empty()) cmd += " <'" + input + "'";
    cmd += " >'" + Path("stdout.txt") + "' 2>'" + Path("stderr.txt") + "'";
    const int status = std::system(cmd.c_str());
    RunResult r;
    // Anything but a normal exit is reported as -1, so it cannot be taken for one of the program's
    // own codes.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto e = test::ReadAll(Path("stderr.txt"));
    const auto o = test::ReadAll(Path("stdout.txt"));
    r.err.assign(e.begin(), e.end());
    r.out.assign(o.begin(), o.end());
    // The two capture files are removed once read, so that Listing of the test's directory shows
    // just the test's inputs and what the program wrote.
    fs::remove(Path("stderr.txt"));
    fs::remove(Path("stdout.txt"));
    return r;
  }

  // Names of the files in the folder, temporaries included.
  std::vector<std::string> Listing(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    // A directory is walked in no fixed order; sorting lets tests compare the result with a
    // written list.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// A photograph-like background: smooth colours, some pure black pixels
// (which must stay black: the background has no transparent colour).
Rgb Smooth(int32_t x, int32_t y) {
  // One diagonal in 17 is black. All other pixels have red of at least 40, green of at least 30
  // and blue of at least 90, so black in this picture can come from here alone, and no sum exceeds
  // 239 and wraps.
  if ((x + y) % 17 == 0) return Rgb{0, 0, 0};
  return Rgb{static_cast<uint8_t>(40 + x % 200), static_cast<uint8_t>(30 + y % 200),
             static_cast<uint8_t>(90 + (x + y) % 150)};
}

// A watermark with black (transparent as the window stores it), a
// half-transparent band and opaque colour.
Rgba WatermarkPixel(int32_t x, int32_t y) {
  // The order of the two tests matters at the top-left: the first three columns are black over the
  // full height, and the half-transparent band begins only to the right of them.
  if (x < 3) return Rgba{0, 0, 0, 255};
  if (y < 4) return Rgba{250, 250, 250, 128};
  return Rgba{static_cast<uint8_t>(200 + x % 50), 20, static_cast<uint8_t>(y * 7), 255};
}

// What the window saves, built here through the canvas API alone: canvas
// resized to the background, one template, the window's order of writes.
using WindowLikeHost = vantrel::testing::SizedCanvasHost;

// Builds the expected file independently of the program. One template object is rewritten for each
// layer, first the background, then the watermark, and the finished canvas is captured as BMP
// bytes to compare with the program's output.
std::vector<uint8_t> WindowSave(const std::vector<uint8_t>& background,
                                const std::vector<uint8_t>& watermark, int32_t x, int32_t y,
                                int32_t transparency) {
  using canvas::CartoonObject;
  // The host is declared before the box that refers to it, so it is destroyed after it.
  WindowLikeHost host;
  host.w = 568;
  host.h = 568;
  canvas::CartoonBox box(host);
  box.SetBorder(1);
  box.SetBackColour(picture::NoColour);
  box.SetPic(assets::SamplePhoto());
  box.SetPicDrawMode(0);
  CartoonObject tmpl;
  // Black counts as transparent while the emblem and the watermark are set, but not for the
  // background, where the key is NoColour; with black as the key, the black pixels of Smooth would
  // become holes.
  tmpl.WriteProperty(CartoonObject::kTransparentColor, int32_t{0});
  tmpl.WriteProperty(CartoonObject::kPicture, assets::Emblem());
  tmpl.WriteProperty(CartoonObject::kTransparentColor, static_cast<int32_t>(picture::NoColour));
  tmpl.WriteProperty(CartoonObject::kPicture, background);
  tmpl.WriteProperty(CartoonObject::kZoom, int32_t{1000});
  tmpl.WriteProperty(CartoonObject::kLayer, int32_t{1});
  const canvas::ObjectId bg = box.CreateObject(&tmpl, 0, 0);
  tmpl.WriteProperty(CartoonObject::kPicture, watermark);
  tmpl.WriteProperty(CartoonObject::kTransparentColor, int32_t{0});
  // The canvas is made the background's size plus 4, so 97 x 61 becomes 101 x 65. The upper bound
  // of 32627 is what a very wide picture runs into: at 40000 pixels the canvas can no longer hold
  // it whole.
  host.w = std::clamp(box.GetObjectWidth(bg) + 4, 0, 32627);
  host.h = std::clamp(box.GetObjectHeight(bg) + 4, 0, 32627);
  // The host's new size has to be set before this call, which tells the box about it; the
  // watermark is placed and the capture taken at the new size.
  box.OnResized();
  box.SetObjectLayer(bg, 1);
  tmpl.WriteProperty(CartoonObject::kLayer, int32_t{2});
  const canvas::ObjectId wm = box.CreateObject(&tmpl, x, y);
  // Transparency is a setting of the placed object, not of the template, so it can only be given
  // once CreateObject has returned the watermark's id.
  box.SetObjectAlpha(wm, transparency);
  box.SetObjectLayer(wm, 2);
  return box.CaptureRegion(0, 0, host.w, host.h);
}

// Covers an empty command line, an unknown option, a value out of range, two options that exclude
// each other, and zero jobs. Each must give exit code 2 and the usage text on standard error.
TEST_F(StampProgram, UsageMistakesExitTwoWithTheUsage) {
  const std::string bg = Put("bg.bmp", test::MakeBmp24(8, 8, Smooth));
  const std::vector<std::vector<std::string>> cases = {
      {}, {"--bogus", bg}, {"-t", "101", bg}, {"-p", "1,2", "-g", "top", bg}, {"--jobs", "0", bg}};
  for (const auto& args : cases) {
    const RunResult r = Run(args);
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    EXPECT_EQ(r.exitCode, 2) << shown;
    EXPECT_NE(r.err.find("usage: vantrel-stamp"), std::string::npos) << shown;
  }
  // Still only the input: a refused command line writes no output. This comparison works because
  // Run removes its own capture files.
  EXPECT_EQ(Listing(dir_.string()), std::vector<std::string>{"bg.bmp"});

  const RunResult version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "vantrel-stamp 1.01\n");
  // Help that was asked for is a result, so it goes to standard output with exit code 0, while the
  // usage after a mistake goes to standard error.
  const RunResult help = Run({"-h"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--watermark FILE"), std::string::npos);
}

// The watermark is needed for the whole run, so a bad one ends it with 2, unlike a bad background,
// which costs only its own output and gives 1.
TEST_F(StampProgram, BadWatermarkExitsTwoNamingItAndWritesNothing) {
  const std::string bg = Put("bg.bmp", test::MakeBmp24(8, 8, Smooth));
  const std::string junk = Put("junk.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
  // The first half of a valid PNG still has a correct signature. It is therefore recognised as a
  // picture and must fail later, with a different reason from the junk file.
  const std::string truncated = Put("cut.png", [] {
    auto png = test::MakePngRgba(20, 20, WatermarkPixel);
    png.resize(png.size() / 2);
    return png;
  }());
  const std::pair<std::string, const char*> cases[] = {
      {Path("missing.png"), "cannot be read"},
      {junk, "not a picture of a kind we read"},
      {truncated, "damaged or cut short"},
  };
  for (const auto& [wm, reason] : cases) {
    const RunResult r = Run({"-w", wm, "-o", Path("out.bmp"), bg});
    EXPECT_EQ(r.exitCode, 2) << wm;
    EXPECT_NE(r.err.find(wm), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Path("out.bmp"))) << wm;
  }
}

// Inputs that are no regular files are refused at once: a FIFO nobody
// writes to would hold a plain open forever, and /dev/zero would be read up
// to the size limit before being refused.
TEST_F(StampProgram, InputsThatAreNoRegularFilesAreRefusedAtOnce) {
  const std::string bg = Put("bg.bmp", test::MakeBmp24(8, 8, Smooth));
  const std::string fifo = Path("fifo.jpg");
  // Nothing ever opens this FIFO for writing, so a plain open for reading would block.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  // A background that is refused gives exit code 1 and the others go on; a refused watermark ends
  // the run with 2. The two background cases share the folder out, where the second finds bg.bmp
  // already written and leaves it there.
  const std::vector<Case> cases = {
      {"background FIFO",
       {"-q", "-o", Path("out"), bg, fifo},
       1,
       fifo + ": cannot be read: not a regular file"},
      {"background /dev/zero",
       {"-q", "-o", Path("out"), bg, "/dev/zero"},
       1,
       "/dev/zero: cannot be read: not a regular file"},
      {"watermark FIFO", {"-q", "-w", fifo, "-o", Path("one.bmp"), bg}, 2, "not a regular file"},
      {"watermark /dev/zero",
       {"-q", "-w", "/dev/zero", "-o", Path("one.bmp"), bg},
       2,
       "not a regular file"},
  };
  for (const Case& c : cases) {
    // Twenty seconds instead of the default 240: a program that waits on the FIFO soon shows up as
    // exit code 124.
    const RunResult r = Run(c.args, 20);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
  }
  // The good background of the batch is stamped all the same.
  EXPECT_EQ(Listing(Path("out")), (std::vector<std::string>{"bg.bmp"}));
}

// An interrupt in the middle of a batch (Ctrl-C, or the end of the session)
// removes the temporary being written and ends the run with 128 + the
// signal; the outputs finished before it are whole, and no temporary stays.
TEST_F(StampProgram, InterruptDuringABatchLeavesNoTemporaries) {
  struct Case {
    const char* name;
    int signal;
  };
  const Case cases[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
  // The pictures are large so that encoding one as PNG takes long enough for its temporary to be
  // seen, and four of them on two jobs leave work waiting when the signal comes.
  std::vector<std::string> backgrounds;
  for (int i = 0; i < 4; ++i)
    backgrounds.push_back(Put(
        "bg" + std::to_string(i) + ".bmp",
        test::MakeBmp24(2400, 1800, [i](int32_t x, int32_t y) { return Smooth(x + 7 * i, y); })));
  for (const Case& c : cases) {
    const std::string out = Path(std::string("out_") + c.name);
    // The folder is made in advance because the listing starts right after the fork, perhaps
    // before the program has run; walking a folder that does not exist would throw.
    fs::create_directories(out);
    auto temporaries = [&] {
      int n = 0;
      // Temporaries are told from finished outputs by the leading dot of their names.
      for (const std::string& name : Listing(out)) n += name[0] == '.';
      return n;
    };
    // Started directly, without a shell or timeout in between, so that the signal reaches the
    // program itself and the status read back is its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::vector<std::string> args = {"-q", "-j", "2", "--format", "png", "-o", out + "/"};
      args.insert(args.end(), backgrounds.begin(), backgrounds.end());
      // The pointers refer to the strings in args, which must not change from here on. execv
      // expects the program's name first and a null pointer at the end.
      std::vector<char*> argv = {const_cast<char*>(VANTREL_STAMP_PROGRAM)};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(VANTREL_STAMP_PROGRAM, argv.data());
      // Reached only when execv fails. _exit leaves the child at once; a normal return would go on
      // running the test in a second process and remove the directory the parent still uses.
      _exit(127);
    }
    // The signal comes while an output is being written under its temporary.
    int status = 0;
    bool ended = false;
    // Looks every half millisecond, at most 60000 times. The WNOHANG wait also notices a run that
    // ended early, instead of letting the loop go on to its limit.
    for (int waited = 0; temporaries() == 0 && waited < 60000 && !ended; ++waited) {
      usleep(500);
      ended = waitpid(child, &status, WNOHANG) == child;
    }
    // Once waitpid has collected the child its process number may be given to another process, so
    // the test has to stop here before the kill below.
    ASSERT_FALSE(ended) << c.name << ": the run ended before a temporary was seen";
    kill(child, c.signal);
    waitpid(child, &status, 0);
    // The program has to catch the signal, clean up and exit by itself: SIGINT is 2 and gives 130,
    // SIGTERM 143, SIGHUP 129. Being ended by the signal directly would make WIFEXITED false.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.signal)
        << c.name << ": status " << status;
    EXPECT_EQ(temporaries(), 0) << c.name;
    // Whatever has a final name must decode as a full picture. The folder may also be empty, when
    // the signal came before the first output was done.
    for (const std::string& name : Listing(out))
      EXPECT_EQ(test::ReadPng(out + "/" + name).width, 2400) << c.name << " " << name;
  }
}

struct IdentityCase {
  const char* name;
  int32_t width, height;  // of a BMP background; 0: a PNG with see-through pixels
  int32_t x, y, transparency;
};
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }

class WindowIdentity : public StampProgram, public ::testing::WithParamInterface<IdentityCase> {};

// Runs the program and WindowSave on the same background, watermark, position and transparency,
// and requires the two files to be equal to the last byte, headers included.
TEST_P(WindowIdentity, BmpEqualsTheCanvasCaptureOfTheWindowSetup) {
  const IdentityCase& c = GetParam();
  std::vector<uint8_t> background;
  if (c.width == 0) {
    background = test::MakePngRgba(530, 700, [](int32_t x, int32_t y) {
      const Rgb s = Smooth(x, y);
      // The picture has three zones: invisible right of x = 300, partly transparent with alpha 100
      // below y = 500 on the left, and opaque elsewhere. What lies behind the background thus
      // shows fully, partly and not at all.
      return Rgba{s.r, s.g, s.b, static_cast<uint8_t>(x > 300 ? 0 : (y > 500 ? 100 : 255))};
    });
  } else {
    background = test::MakeBmp24(c.width, c.height, Smooth);
  }
  const std::vector<uint8_t> watermark = test::MakePngRgba(23, 17, WatermarkPixel);
  // The extension names no picture format, and the content is a BMP in some cases and a PNG in
  // another, so the program has to tell the kind from the bytes.
  const std::string bg = Put("bg.img", background);
  const std::string wm = Put("wm.png", watermark);
  const RunResult r =
      Run({"-q", "-w", wm, "-t", std::to_string(c.transparency), "--at",
           std::to_string(c.x) + "," + std::to_string(c.y), "-o", Path("out.bmp"), bg});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<uint8_t> expected = WindowSave(background, watermark, c.x, c.y, c.transparency);
  ASSERT_FALSE(expected.empty());
  // Wrapped in EXPECT_TRUE so that a difference does not print two whole files as lists of bytes.
  EXPECT_TRUE(test::ReadAll(Path("out.bmp")) == expected) << c.name;
}

// The cut cases leave only a part of the 23 x 17 watermark: at (-7, -9) 16 x 8 pixels remain, at
// (90, 55) on 97 x 61 only 7 x 6. Full transparency and a position far outside must leave the
// plain background.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowIdentity,
    ::testing::Values(IdentityCase{"Opaque", 97, 61, 10, 5, 50},
                      IdentityCase{"OpaqueCutTopLeft", 97, 61, -7, -9, 0},
                      IdentityCase{"OpaqueCutBottomRight", 97, 61, 90, 55, 30},
                      IdentityCase{"OpaqueInvisible", 97, 61, 3, 3, 100},
                      IdentityCase{"SeeThroughShowsSampleAndFace", 0, 0, 490, 640, 25},
                      IdentityCase{"FarOutside", 97, 61, 5000, -5000, 0},
                      // Rendered in three bands; the watermark crosses a seam.
                      IdentityCase{"AcrossBandSeams", 1100, 700, 530, 452, 20}),
    [](const auto& info) { return std::string(info.param.name); });

// The BMP is the reference, the window cases having shown it equal to the canvas. The PNG must
// match it exactly, the JPEG only closely.
TEST_F(StampProgram, PngAndJpegHoldTheBmpPixels) {
  // Large enough to be written in more than one band.
  const std::string bg = Put(
      "bg.bmp", test::MakeBmp24(700, 500, [](int32_t x, int32_t y) {
        // The last column gives 699 * 255 / 700 = 254, so the gradient never wraps. Smooth shading
        // without black diagonals also keeps the JPEG error small enough for a tight limit.
        return Rgb{static_cast<uint8_t>(x * 255 / 700), static_cast<uint8_t>(y * 255 / 500), 128};
      }));
  const std::string wm = Put("wm.png", test::MakePngRgba(30, 20, WatermarkPixel));
  const std::vector<std::string> common = {"-q", "-w", wm, "-p", "40,30", "-t", "40"};
  auto run = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = common;
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(bg);
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
  };
  run({"-o", Path("out.bmp")});
  run({"-o", Path("out.png")});
  run({"-o", Path("out.jpg"), "--quality", "95"});
  run({"-o", Path("low.jpg"), "--quality", "5"});
  // Name and option disagree here on purpose; the last check of the test decodes the file to see
  // which of the two won.
  run({"-o", Path("named.png"), "--format", "jpg"});

  const Picture bmp = test::ReadBmp32(test::ReadAll(Path("out.bmp")));
  ASSERT_EQ(bmp.width, 700);
  ASSERT_EQ(bmp.height, 500);

  const Picture png = test::ReadPng(Path("out.png"));
  ASSERT_EQ(png.width, bmp.width);
  ASSERT_EQ(png.height, bmp.height);
  EXPECT_TRUE(png.pixels == bmp.pixels);

  auto meanError = [&](const Picture& p) {
    double sum = 0;
    for (size_t i = 0; i < p.pixels.size(); ++i)
      sum += std::abs(p.pixels[i].r - bmp.pixels[i].r) + std::abs(p.pixels[i].g - bmp.pixels[i].g) +
             std::abs(p.pixels[i].b - bmp.pixels[i].b);
    // The sum covers three channels a pixel, so this is the average difference of one channel
    // value, on a scale of 0 to 255.
    return sum / (3.0 * p.pixels.size());
  };
  const Picture jpg = test::ReadJpeg(test::ReadAll(Path("out.jpg")));
  ASSERT_EQ(jpg.width, bmp.width);
  ASSERT_EQ(jpg.height, bmp.height);
  EXPECT_LT(meanError(jpg), 3.0);
  const Picture low = test::ReadJpeg(test::ReadAll(Path("low.jpg")));
  ASSERT_EQ(low.width, bmp.width);
  EXPECT_GT(meanError(low), meanError(jpg));  // --quality reaches the encoder
  // A lower quality has to show in the size as well as in the error, which rules out that the two
  // files differ for some other reason.
  EXPECT_LT(test::ReadAll(Path("low.jpg")).size(), test::ReadAll(Path("out.jpg")).size());
  // --format wins over the name's extension.
  EXPECT_EQ(test::ReadJpeg(test::ReadAll(Path("named.png"))).width, bmp.width);
}

struct AnchorCase {
  const char* name;
  std::vector<std::string> args;
  // Where the part of the watermark that falls on the picture lies; right and bottom are one past
  // the last red pixel, so right - left is the visible width.
  int32_t left, top, right, bottom;  // the red rectangle seen, exclusive
};
void PrintTo(const AnchorCase& c, std::ostream* os) { *os << c.name; }

class AnchorOutput : public StampProgram, public ::testing::WithParamInterface<AnchorCase> {};

// A 7 x 5 red watermark on a 36 x 28 BMP: the free space 29 x 23 is odd, so
// centring rounds down.
TEST_P(AnchorOutput, PlacesTheWatermarkRectangle) {
  const AnchorCase& c = GetParam();
  // The background has no red at all and the mark is opaque at -t 0, so pure red appears in the
  // lossless BMP exactly where the watermark is.
  const std::string bg = Put("bg.bmp", test::MakeBmp24(36, 28, [](int32_t, int32_t) {
                               return Rgb{0, 0, 200};
                             }));
  const std::string wm = Put("wm.png", test::MakePngRgba(7, 5, [](int32_t, int32_t) {
                               return Rgba{255, 0, 0, 255};
                             }));
  std::vector<std::string> args = {"-q", "-t", "0", "-w", wm, "-o", Path("out.bmp")};
  args.insert(args.end(), c.args.begin(), c.args.end());
  args.push_back(bg);
  const RunResult r = Run(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Picture p = test::ReadBmp32(test::ReadAll(Path("out.bmp")));
  ASSERT_EQ(p.width, 36);
  // The bounds start inside out, at 36, 28, 0, 0, so if no red pixel is found they stay that way
  // and match no row of the table.
  int32_t l = p.width, t = p.height, rr = 0, b = 0;
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x)
      if (p.at(x, y) == Rgb{255, 0, 0}) {
        l = std::min(l, x);
        t = std::min(t, y);
        rr = std::max(rr, x + 1);
        b = std::max(b, y + 1);
      }
  EXPECT_EQ(l, c.left) << c.name;
  EXPECT_EQ(t, c.top) << c.name;
  EXPECT_EQ(rr, c.right) << c.name;
  EXPECT_EQ(b, c.bottom) << c.name;
}

// Top with margin 2 starts at 29 / 2 = 14, and the margin moves it only downwards. BottomRight
// with 3 starts at 36 - 7 - 3 = 26 and 28 - 5 - 3 = 20. At (-3, -2) only 4 x 3 pixels of the mark
// are left on the picture.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnchorOutput,
    ::testing::Values(AnchorCase{"Default", {}, 0, 0, 7, 5},
                      AnchorCase{"TopLeft", {"-g", "top-left", "--margin", "2"}, 2, 2, 9, 7},
                      AnchorCase{"Top", {"-g", "top", "--margin", "2"}, 14, 2, 21, 7},
                      AnchorCase{"TopRight", {"-g", "top-right", "--margin", "2"}, 27, 2, 34, 7},
                      AnchorCase{"Left", {"-g", "left", "--margin", "2"}, 2, 11, 9, 16},
                      AnchorCase{"Center", {"-g", "center"}, 14, 11, 21, 16},
                      AnchorCase{"Right", {"-g", "right"}, 29, 11, 36, 16},
                      AnchorCase{"BottomLeft", {"-g", "bottom-left", "--margin=1"}, 1, 22, 8, 27},
                      AnchorCase{"Bottom", {"--anchor", "bottom"}, 14, 23, 21, 28},
                      AnchorCase{
                          "BottomRight", {"-g", "bottom-right", "--margin", "3"}, 26, 20, 33, 25},
                      AnchorCase{"AtPartlyOutside", {"-p", "-3,-2"}, 0, 0, 4, 3},
                      AnchorCase{"AtCutAtBottomRight", {"--at", "32,25"}, 32, 25, 36, 28}),
    [](const auto& info) { return std::string(info.param.name); });

// The good pictures stand first and last with three different failures between them, so the run
// has to get past each failure to reach the last one.
TEST_F(StampProgram, DamagedBackgroundAmongGoodOnesFailsAloneAndExitsOne) {
  const std::string a = Put("a.bmp", test::MakeBmp24(20, 10, Smooth));
  auto jpeg = test::MakeJpeg(40, 30, 90, Smooth);
  jpeg.resize(40);  // the header is cut short
  const std::string bad = Put("bad.jpg", jpeg);
  const std::string empty = Put("empty.png", {});
  const std::string c = Put("c.jpg", test::MakeJpeg(40, 30, 90, Smooth));
  // gone.bmp was never created, and empty.png exists with no bytes in it; both are failures of a
  // single picture, just like the damaged one.
  const RunResult r = Run({"-q", "-o", Path("out"), a, bad, Path("gone.bmp"), empty, c});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("bad.jpg"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("gone.bmp"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("empty.png"), std::string::npos) << r.err;
  EXPECT_EQ(Listing(Path("out")), (std::vector<std::string>{"a.bmp", "c.bmp"}));
  EXPECT_EQ(test::ReadBmp32(test::ReadAll(Path("out/c.bmp"))).width, 40);
}

// Each background that does not decode is named with the reason, one line
// each, and the good one is still stamped.
TEST_F(StampProgram, EachBackgroundThatFailsToDecodeSaysWhy) {
  auto cut = test::MakeJpeg(40, 30, 90, Smooth);
  cut.resize(40);
  auto compressed = test::MakeBmp24(4, 2, Smooth);
  // Offset 30 is the compression field of a BMP: 14 bytes of file header and 16 into the
  // information header. Nothing else is changed, so the file stays recognisable as a BMP.
  compressed[30] = 1;  // run-length coding
  // A GIF whose screen is 65535 x 65535.
  const std::vector<uint8_t> huge = {'G',  'I',  'F',  '8', '9', 'a', 0xFF,
                                     0xFF, 0xFF, 0xFF, 0,   0,   0,   ';'};
  const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd'};
  // A header claiming 16384 x 16384 and no scan data after the scan header:
  // refused at once, not streamed as a gigabyte of grey.
  auto noScan = test::MakeJpeg(16, 16, 90, Smooth);
  // Walks the JPEG segment by segment, starting after the two-byte start marker. Each segment is a
  // two-byte marker and a big-endian length that counts its own two bytes but not the marker: a
  // length of 17 at pos ends the segment at pos + 19.
  for (size_t pos = 2; pos + 4 <= noScan.size();) {
    const uint8_t marker = noScan[pos + 1];
    const size_t segmentEnd = pos + 2 + ((size_t{noScan[pos + 2]} << 8) | noScan[pos + 3]);
    // In the baseline frame header the height follows the length and one precision byte, hence
    // offsets 5 and 6, with the width at 7 and 8. The bytes 0x40 0x00 make 16384.
    if (marker == 0xC0) {
      noScan[pos + 5] = 0x40;  // height 16384
      noScan[pos + 6] = 0x00;
      noScan[pos + 7] = 0x40;  // width 16384
      noScan[pos + 8] = 0x00;
    }
    // The scan header is the last segment that can be stepped over by length, since compressed
    // data follows it directly. Cutting at its end leaves every header intact and no picture data.
    if (marker == 0xDA) {
      noScan.resize(segmentEnd);
      break;
    }
    pos = segmentEnd;
  }
  struct Case {
    const char* file;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"x.jpg", cut, "damaged or cut short"},
      {"grey.jpg", noScan, "damaged or cut short"},
      {"notes.png", text, "not a picture of a kind we read"},
      {"rle.bmp", compressed, "a variant we do not read"},
      {"huge.gif", huge, "larger than the limit"},
  };
  // The files lie in a subfolder so that the message has to give the path as it was passed, not
  // just the file's name.
  fs::create_directories(Path("holiday"));
  std::vector<std::string> args = {"-q", "-o", Path("out"),
                                   Put("a.bmp", test::MakeBmp24(20, 10, Smooth))};
  for (const Case& c : cases) args.push_back(Put(std::string("holiday/") + c.file, c.bytes));
  const RunResult r = Run(args);
  EXPECT_EQ(r.exitCode, 1);
  for (const Case& c : cases) {
    // The line break is part of what is searched for, so the reason must end the line with nothing
    // added behind it.
    const std::string line = Path(std::string("holiday/") + c.file) + ": " + c.reason + "\n";
    EXPECT_NE(r.err.find(line), std::string::npos) << c.file << " in:\n" << r.err;
  }
  EXPECT_EQ(Listing(Path("out")), (std::vector<std::string>{"a.bmp"}));
}

TEST_F(StampProgram, OutputThatCannotBeWrittenIsReportedAndTheRestGoOn) {
  const std::string a = Put("a.bmp", test::MakeBmp24(20, 10, Smooth));
  const std::string b = Put("b.bmp", test::MakeBmp24(20, 10, Smooth));
  // Missing folder for a single output.
  const RunResult missing = Run({"-q", "-o", Path("no/such/folder/x.bmp"), a});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("no/such/folder/x.bmp"), std::string::npos) << missing.err;
  // A result name that is a folder, with and without --overwrite.
  fs::create_directories(Path("out/a.png"));
  // On the first pass b.png is new; on the second it exists and is replaced. A folder in the way
  // is a failure both times: it must not be taken for an existing output to skip, nor be removed
  // by --overwrite.
  for (bool overwrite : {false, true}) {
    std::vector<std::string> args = {"-q", "--format", "png", "-o", Path("out"), a, b};
    if (overwrite) args.insert(args.begin(), "--overwrite");
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 1) << overwrite;
    EXPECT_NE(r.err.find("out/a.png"), std::string::npos) << r.err;
    // The exact listing also shows that the failed a.png left no temporary behind.
    EXPECT_EQ(Listing(Path("out")), (std::vector<std::string>{"a.png", "b.png"})) << overwrite;
    EXPECT_TRUE(fs::is_directory(Path("out/a.png")));
    EXPECT_EQ(test::ReadPng(Path("out/b.png")).width, 20);
  }
}

TEST_F(StampProgram, ExistingOutputIsKeptWithoutOverwrite) {
  const std::string a = Put("a.bmp", test::MakeBmp24(20, 10, Smooth));
  // These bytes are no picture, so it is plain afterwards whether the file was kept or replaced.
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  Put("a-stamped.bmp", old);
  const RunResult kept = Run({"-q", a});
  // Skipping is no failure, so the exit code stays 0, and the message appears even with -q.
  EXPECT_EQ(kept.exitCode, 0) << kept.err;
  EXPECT_NE(kept.err.find("skipped"), std::string::npos) << kept.err;
  EXPECT_EQ(test::ReadAll(Path("a-stamped.bmp")), old);
  const RunResult replaced = Run({"-q", "--overwrite", a});
  EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_EQ(test::ReadBmp32(test::ReadAll(Path("a-stamped.bmp"))).width, 20);
  EXPECT_EQ(Listing(dir_.string()), (std::vector<std::string>{"a-stamped.bmp", "a.bmp"}));
}

// Only the last extension is replaced, so a.photo.jpg becomes a.photo.png, and missing folders of
// the path are created when the outputs go into a folder.
TEST_F(StampProgram, OutputNaming) {
  const std::string a = Put("a.photo.jpg", test::MakeJpeg(20, 10, 90, Smooth));
  const std::string b = Put("b.bmp", test::MakeBmp24(20, 10, Smooth));
  EXPECT_EQ(Run({"-q", "--format", "png", "-o", Path("made/deeper"), a, b}).exitCode, 0);
  EXPECT_EQ(Listing(Path("made/deeper")), (std::vector<std::string>{"a.photo.png", "b.png"}));
  // One background into an existing folder is named after it too.
  EXPECT_EQ(Run({"-q", "-o", Path("made"), b}).exitCode, 0);
  EXPECT_TRUE(fs::exists(Path("made/b.bmp")));
  // Several backgrounds need a folder, not a file.
  EXPECT_EQ(Run({"-q", "-o", b, a, b}).exitCode, 2);
  // Two backgrounds with the same result name: the second fails, not overwrites.
  fs::create_directories(Path("sub"));
  // The two pictures named b.bmp differ in width, 20 against 30, so the width of the output tells
  // whose pixels it holds.
  const std::string b2 = Put("sub/b.bmp", test::MakeBmp24(30, 10, Smooth));
  const RunResult clash = Run({"-q", "-o", Path("clash"), b, b2});
  EXPECT_EQ(clash.exitCode, 1);
  EXPECT_EQ(test::ReadBmp32(test::ReadAll(Path("clash/b.bmp"))).width, 20);
}

// Every background has its own size and pattern, from 60 x 40 to 203 x 117, so jobs take unequal
// time and an output written under another picture's name would be noticed.
TEST_F(StampProgram, ParallelRunGivesTheSameBytesAsOneJob) {
  std::vector<std::string> backgrounds;
  for (int i = 0; i < 12; ++i)
    backgrounds.push_back(
        Put("bg" + std::to_string(i) + ".jpg",
            test::MakeJpeg(60 + 13 * i, 40 + 7 * i, 90,
                           [i](int32_t x, int32_t y) { return Smooth(x + i, y * (i + 1)); })));
  const std::string wm = Put("wm.png", test::MakePngRgba(23, 17, WatermarkPixel));
  for (const char* jobs : {"1", "6"}) {
    std::vector<std::string> args = {
        "-q", "-j", jobs, "-w", wm, "-g", "center", "-o", Path(std::string("out") + jobs)};
    args.insert(args.end(), backgrounds.begin(), backgrounds.end());
    const RunResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  for (int i = 0; i < 12; ++i) {
    const std::string name = "/bg" + std::to_string(i) + ".bmp";
    const auto one = test::ReadAll(Path("out1") + name);
    // Without this check two files that both came out empty would count as equal.
    EXPECT_FALSE(one.empty()) << name;
    EXPECT_TRUE(one == test::ReadAll(Path("out6") + name)) << name;
  }
}

// The inputs a report names with the given status, in its order.
std::vector<std::string> ReportedInputs(const std::string& report, const std::string& status) {
  // Takes the report as one JSON object a line and searches the text directly, expecting no spaces
  // around the colons.
  std::vector<std::string> inputs;
  size_t start = 0;
  while (start < report.size()) {
    size_t end = report.find('\n', start);
    // A last line without a line break is still read.
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(start, end - start);
    start = end + 1;
    if (line.find("\"status\":\"" + status + "\"") == std::string::npos) continue;
    // The 9 is the length of the key with its quotes, the colon and the opening quote. The value
    // is taken up to the next quote and escapes are not undone, which suits the plain paths of the
    // tests that use this.
    const size_t a = line.find("\"input\":\"") + 9;
    inputs.push_back(line.substr(a, line.find('"', a) - a));
  }
  return inputs;
}

std::string ReadText(const std::string& path) {
  const auto bytes = test::ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(StampProgram, FilesFromListsStandardInputAndNulSeparatedNames) {
  const std::string a = Put("a.bmp", test::MakeBmp24(20, 10, Smooth));
  const std::string b = Put("b c.bmp", test::MakeBmp24(21, 11, Smooth));
  // A name with a line break in it cannot be given in a list of lines; only the NUL-separated form
  // carries it.
  const std::string odd = Put("odd\nname.bmp", test::MakeBmp24(22, 12, Smooth));
  test::WriteAll(Path("list.txt"), [&] {
    // The empty line in the middle has to be passed over, not taken for a background without a
    // name.
    const std::string text = a + "\n\n" + b + "\n";
    return std::vector<uint8_t>(text.begin(), text.end());
  }());
  // The NUL is built with a count because a string made from the literal "\0" would end before it
  // and be empty.
  const std::string nul = b + std::string(1, '\0') + odd + std::string(1, '\0');
  test::WriteAll(Path("list0"), std::vector<uint8_t>(nul.begin(), nul.end()));

  const RunResult lines = Run({"-q", "--files-from", Path("list.txt"), "-o", Path("lines/")});
  ASSERT_EQ(lines.exitCode, 0) << lines.err;
  EXPECT_EQ(Listing(Path("lines")), (std::vector<std::string>{"a.bmp", "b c.bmp"}));
  // With names on the command line too, from standard input, NUL-separated.
  const RunResult stdinNul =
      Run({"-q", a, "--files-from", "-", "-0", "-o", Path("nul/")}, 240, Path("list0"));
  ASSERT_EQ(stdinNul.exitCode, 0) << stdinNul.err;
  EXPECT_EQ(Listing(Path("nul")), (std::vector<std::string>{"a.bmp", "b c.bmp", "odd\nname.bmp"}));
  EXPECT_EQ(test::ReadBmp32(test::ReadAll(Path("nul/odd\nname.bmp"))).width, 22);

  // A list that cannot be read leaves the run without its inputs, so it gives exit code 2, not the
  // 1 of a single failed picture.
  const RunResult missing = Run({"-q", "--files-from", Path("nolist"), "-o", Path("x/")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("nolist"), std::string::npos);
}

// Compares the union of all shards with one run over the whole list, both in the names stamped and
// in the bytes written. 23 pictures do not divide evenly by 2, 3 or 5, so the shards cannot all be
// equal in size.
TEST_F(StampProgram, ShardsCoverTheListExactlyOnce) {
  std::string list;
  std::vector<std::string> all;
  for (int i = 0; i < 23; ++i) {
    all.push_back(
        Put("bg" + std::to_string(i) + ".bmp",
            test::MakeBmp24(10 + i, 8, [i](int32_t x, int32_t y) { return Smooth(x * i, y); })));
    list += all.back() + "\n";
  }
  test::WriteAll(Path("list.txt"), std::vector<uint8_t>(list.begin(), list.end()));
  ASSERT_EQ(Run({"-q", "--files-from", Path("list.txt"), "-o", Path("whole/")}).exitCode, 0);
  std::vector<std::string> sorted = all;
  std::sort(sorted.begin(), sorted.end());
  for (const int n : {1, 2, 3, 5}) {
    const std::string out = Path("sharded" + std::to_string(n) + "/");
    std::vector<std::string> stamped;
    for (int k = 1; k <= n; ++k) {
      const std::string report = Path("report" + std::to_string(n) + "_" + std::to_string(k));
      const RunResult r =
          Run({"-q", "--files-from", Path("list.txt"), "--shard",
               std::to_string(k) + "/" + std::to_string(n), "--report", report, "-o", out});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      // All shards of one count write into the same folder, so only the report tells which
      // pictures a given shard stamped.
      const std::vector<std::string> slice = ReportedInputs(ReadText(report), "stamped");
      // Were --shard ignored, the first run would stamp all 23 and the next ones skip them, and
      // the combined list would still be right. Requiring a smaller slice from each shard catches
      // that.
      if (n > 1) {
        EXPECT_LT(slice.size(), all.size()) << k << "/" << n;
      }
      stamped.insert(stamped.end(), slice.begin(), slice.end());
    }
    // Both lists are sorted because the shards' slices follow one another in a different order
    // from the list, and as text bg10 comes before bg2.
    std::sort(stamped.begin(), stamped.end());
    EXPECT_EQ(stamped, sorted) << n << " shards";  // every picture once, none twice
    for (int i = 0; i < 23; ++i) {
      const std::string name = "bg" + std::to_string(i) + ".bmp";
      EXPECT_TRUE(test::ReadAll(out + name) == test::ReadAll(Path("whole/") + name)) << name;
    }
  }
}

// Stamps 24 pictures once without interruption for reference, kills a second run part of the way
// through, then repeats the same command and expects the same files in the end.
TEST_F(StampProgram, KilledRunResumedGivesTheSameOutputs) {
  constexpr int kCount = 24;
  std::vector<std::string> args = {"-q", "-j", "1"};
  for (int i = 0; i < kCount; ++i)
    args.push_back(
        Put("bg" + std::to_string(i) + ".jpg",
            test::MakeJpeg(900, 700, 90, [i](int32_t x, int32_t y) { return Smooth(x + i, y); })));
  std::vector<std::string> reference = args;
  reference.insert(reference.end(), {"-o", Path("reference/")});
  ASSERT_EQ(Run(reference).exitCode, 0);

  const std::string out = Path("out");
  // Made before the fork, because finished() walks this folder at once and would throw if it were
  // missing.
  fs::create_directories(out);
  auto finished = [&] {
    int n = 0;
    // Names with a leading dot are temporaries and are not counted as done.
    for (const std::string& name : Listing(out)) n += name[0] != '.';
    return n;
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<std::string> full = args;
    full.insert(full.end(), {"--report", Path("killed.jsonl"), "-o", out + "/"});
    std::vector<char*> argv = {const_cast<char*>(VANTREL_STAMP_PROGRAM)};
    for (std::string& a : full) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(VANTREL_STAMP_PROGRAM, argv.data());
    _exit(127);
  }
  // Killed without warning once a few pictures are done.
  int status = 0;
  bool ended = false;
  for (int waited = 0; finished() < 3 && waited < 60000 && !ended; ++waited) {
    usleep(1000);
    ended = waitpid(child, &status, WNOHANG) == child;
  }
  // If the loop has already collected the child there is nothing left to kill, and its process
  // number must not be used again.
  if (!ended) {
    // SIGKILL cannot be caught, so unlike in the interrupt test the program has no chance to tidy
    // up.
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  // Counted after the wait, when the program can no longer add files, so the number holds for the
  // comparisons with the reports below.
  const int done = finished();
  ASSERT_LT(done, kCount) << "the run ended before it could be killed";

  // The same arguments without --overwrite: resuming rests on finished outputs being skipped, so
  // no state of the killed run is needed.
  std::vector<std::string> resume = args;
  resume.insert(resume.end(), {"--report", Path("resumed.jsonl"), "-o", out + "/"});
  const RunResult r = Run(resume);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (int i = 0; i < kCount; ++i) {
    const std::string name = "/bg" + std::to_string(i) + ".bmp";
    EXPECT_TRUE(test::ReadAll(out + name) == test::ReadAll(Path("reference") + name)) << name;
  }
  // The rerun skips the pictures done before the kill and stamps the
  // others; the killed run's report names what it finished (the last may
  // be missing when the kill came between its rename and its line).
  const std::string resumed = ReadText(Path("resumed.jsonl"));
  EXPECT_EQ(ReportedInputs(resumed, "skipped").size(), static_cast<size_t>(done));
  EXPECT_EQ(ReportedInputs(resumed, "stamped").size(), static_cast<size_t>(kCount - done));
  // With one job at most one picture can be renamed but not yet reported. If 5 outputs are there,
  // the report must therefore name 4 or 5.
  const size_t killedLines = ReportedInputs(ReadText(Path("killed.jsonl")), "stamped").size();
  EXPECT_LE(killedLines, static_cast<size_t>(done));
  EXPECT_GE(killedLines + 1, static_cast<size_t>(done));
}

TEST_F(StampProgram, PictureTooWideForTheCanvasIsWrittenWholeOrRefused) {
  // 40000 is wider than the 32627 to which the canvas size is limited in WindowSave, so the canvas
  // cannot hold this picture whole.
  const int32_t w = 40000, h = 100;
  const std::string opaque = Put("opaque.png", test::MakePngRgba(w, h, [](int32_t x, int32_t y) {
                                   const Rgb s = Smooth(x, y);
                                   return Rgba{s.r, s.g, s.b, 255};
                                 }));
  const RunResult whole = Run({"-q", "-o", Path("opaque.bmp"), opaque});
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  const test::Picture p = test::ReadBmp32(test::ReadAll(Path("opaque.bmp")));
  EXPECT_EQ(p.width, w);
  EXPECT_EQ(p.height, h);
  // The last pixel of the last row would be missing or wrong if the picture had been cut at the
  // canvas's limit.
  EXPECT_EQ(p.at(w - 1, h - 1), Smooth(w - 1, h - 1));

  // With transparency of its own only the canvas composes it, and the
  // canvas would cut it: said, and nothing written.
  const std::string seeThrough =
      Put("see.png", test::MakePngRgba(w, h, [](int32_t x, int32_t y) {
            const Rgb s = Smooth(x, y);
            return Rgba{s.r, s.g, s.b, static_cast<uint8_t>(x % 2 ? 255 : 100)};
          }));
  const RunResult cut = Run({"-q", "-o", Path("see.bmp"), seeThrough});
  // The picture itself is valid, so this counts as the failure of one background and gives exit
  // code 1.
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_NE(cut.err.find("would be cut"), std::string::npos) << cut.err;
  EXPECT_FALSE(fs::exists(Path("see.bmp")));
}

TEST_F(StampProgram, SmallMemoryBudgetGivesTheSameOutputs) {
  std::vector<std::string> backgrounds;
  for (int i = 0; i < 8; ++i) {
    // Odd numbers become JPEGs and even ones PNGs with every fifth row invisible, so opaque and
    // see-through pictures compete for the budget in the same run.
    const auto fn = [i](int32_t x, int32_t y) { return Smooth(x + 3 * i, y); };
    backgrounds.push_back(
        i % 2 ? Put("bg" + std::to_string(i) + ".jpg", test::MakeJpeg(300, 200 + i, 90, fn))
              : Put("bg" + std::to_string(i) + ".png",
                    test::MakePngRgba(300, 200 + i, [&](int32_t x, int32_t y) {
                      const Rgb s = fn(x, y);
                      return Rgba{s.r, s.g, s.b, static_cast<uint8_t>(y % 5 ? 255 : 0)};
                    })));
  }
  // The first run, one job without a budget, is the reference. A budget of one byte is less than
  // any of the pictures needs; the run must then still take them on and finish, not wait for
  // memory that never becomes free.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"-j", "1", "-o", Path("one/")},
        std::vector<std::string>{"-j", "4", "--memory", "1M", "-o", Path("tight/")},
        std::vector<std::string>{"-j", "4", "--memory", "1", "-o", Path("byte/")}}) {
    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), backgrounds.begin(), backgrounds.end());
    const RunResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  for (int i = 0; i < 8; ++i) {
    const std::string name = "/bg" + std::to_string(i) + ".bmp";
    const auto one = test::ReadAll(Path("one") + name);
    ASSERT_FALSE(one.empty()) << name;
    EXPECT_TRUE(one == test::ReadAll(Path("tight") + name)) << name;
    EXPECT_TRUE(one == test::ReadAll(Path("byte") + name)) << name;
  }
}

// Peak resident memory of one run of the program, in kilobytes.
long PeakKilobytesOfRun(const std::vector<std::string>& args) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // execv takes pointers to writable characters, so the strings are copied inside the child and
    // the caller's stay untouched.
    std::vector<std::string> copy = args;
    std::vector<char*> argv = {const_cast<char*>(VANTREL_STAMP_PROGRAM)};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(VANTREL_STAMP_PROGRAM, argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  // wait4 reports the usage of this one child. The total kept for all children would carry the
  // highest peak of earlier runs into later ones. A run that fails gives -1, since its peak says
  // nothing.
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return usage.ru_maxrss;
}

// Eight 35-byte GIFs, each a legal picture of 4096 x 4096 (64 MB decoded,
// and as much again for the canvas its see-through screen goes through),
// on eight jobs: a budget of 200 MB admits one at a time, so the run takes
// about what one of them takes alone, not eight times that.
TEST_F(StampProgram, MemoryBudgetBoundsWhatHugeDeclaredPicturesTake) {
  const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0x00, 0x10, 0x00, 0x10, 0x80, 0,
                                    0,   0,   0,   0,   255, 255, 255,  0x2C, 0,    0,    0,    0,
                                    1,   0,   1,   0,   0,   2,   2,    0x4C, 0x01, 0,    0x3B};
  ASSERT_EQ(gif.size(), 35u);
  std::vector<std::string> names;
  for (int i = 0; i < 8; ++i) names.push_back(Put("g" + std::to_string(i) + ".gif", gif));
  // The single run uses the same output format as the batch, so the two peaks differ only in how
  // many pictures are held at once.
  const long alone =
      PeakKilobytesOfRun({"-q", "-j", "1", "--format", "jpg", "-o", Path("one.jpg"), names[0]});
  // One picture needs about 64 + 64 = 128 MB, which fits into 200 MB, while two would need 256 MB.
  // With eight jobs ready to start, only the budget holds them back.
  std::vector<std::string> args = {"-q",       "-j",  "8",  "--memory",  "200M",
                                   "--format", "jpg", "-o", Path("out/")};
  args.insert(args.end(), names.begin(), names.end());
  const long batch = PeakKilobytesOfRun(args);
  ASSERT_GT(alone, 0) << "the single run failed";
  ASSERT_GT(batch, 0) << "the batch failed";
  // Twice the single peak leaves room for the threads and the encoder, yet is far below what eight
  // pictures at once would take.
  EXPECT_LT(batch, 2 * alone) << "one picture " << alone / 1024 << " MB, eight " << batch / 1024
                              << " MB";
  EXPECT_EQ(Listing(Path("out")).size(), 8u);
}

// Neither -w nor -t is given, so this pins both defaults at once: the built-in emblem, and the
// transparency of 50 passed to WindowSave.
TEST_F(StampProgram, DefaultWatermarkIsTheEmblem) {
  const std::vector<uint8_t> background = test::MakeBmp24(150, 130, Smooth);
  const std::string bg = Put("bg.bmp", background);
  ASSERT_EQ(Run({"-q", "-p", "12,8", "-o", Path("out.bmp"), bg}).exitCode, 0);
  EXPECT_TRUE(test::ReadAll(Path("out.bmp")) ==
              WindowSave(background, assets::Emblem(), 12, 8, 50));
}

// A logo of black text on a see-through ground shows its black, and none
// of the white under its invisible pixels, with and without the white bKGD
// chunk ImageMagick adds: its own transparency alone shows through.
TEST_F(StampProgram, AlphaLogoKeepsItsBlackText) {
  const std::vector<uint8_t> background = test::MakeBmp24(150, 130, Smooth);
  const std::string bg = Put("bg.bmp", background);
  for (bool whiteBkgd : {false, true}) {
    // Adds the variant to each failure message inside the loop, which the checks themselves do not
    // name.
    SCOPED_TRACE(whiteBkgd ? "with bKGD" : "without bKGD");
    const std::string logo = Put("logo.png", test::MakeBlackLogoPng(whiteBkgd));
    const std::string out = Path(whiteBkgd ? "out-bkgd.bmp" : "out.bmp");
    ASSERT_EQ(Run({"-q", "-w", logo, "-p", "20,30", "-t", "40", "-o", out, bg}).exitCode, 0);
    const Picture saved = test::ReadBmp32(test::ReadAll(out));
    ASSERT_EQ(saved.width, 150);
    int wrong = 0;
    for (int32_t y = 0; y < test::kLogoHeight; ++y) {
      for (int32_t x = 0; x < test::kLogoWidth; ++x) {
        // The mark is placed at (20, 30), so logo pixel (x, y) lies over background pixel (20 + x,
        // 30 + y).
        const Rgb under = Smooth(20 + x, 30 + y);
        const Rgba c = test::BlackLogoPixel(x, y);
        // The blending rule on the logo's own word (TT = 255 - alpha).
        const uint32_t underWord = (uint32_t{under.r} << 16) | (uint32_t{under.g} << 8) | under.b;
        // The top byte holds transparency, not opacity: opaque text with alpha 255 gets 0 there
        // and an invisible pixel gets 255.
        const uint32_t logoWord =
            (uint32_t(255 - c.a) << 24) | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
        // The -t percentage is scaled to the range of a byte first: 40 of 100 becomes 40 * 255 /
        // 100 = 102.
        const uint32_t w =
            picture::BlendPixel(underWord, logoWord, picture::MulDivRound(40, 255, 100), false, 0);
        const Rgb want{static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 8),
                       static_cast<uint8_t>(w)};
        const Rgb got = saved.at(20 + x, 30 + y);
        // Mismatches are counted and checked once after the loops, so a wrong picture gives one
        // failure and not thousands.
        if (!(got == want)) ++wrong;
        // Black text shows; invisible pixels leave the background (no white box).
        if (c.a == 255 && !(under == Rgb{0, 0, 0}) && got == under) ++wrong;
        // Checked apart from the formula above, so that an error in the blending rule, which both
        // sides would share, cannot hide a visible box around the text.
        if (c.a == 0 && !(got == under)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
    // The same output is compared with the canvas as well, which ties the pixel rule worked out
    // above to what the window saves.
    EXPECT_TRUE(test::ReadAll(out) ==
                WindowSave(background, test::MakeBlackLogoPng(whiteBkgd), 20, 30, 40));
  }
}

}  // namespace
}  // namespace vantrel::cli
