// The pieces of a batch that spans machines and memory: the name list, the
// slices, the report's JSON, the memory budget and declared sizes.
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/batch_list.h"
#include "cli/default_jobs.h"
#include "cli/memory_budget.h"
#include "cli/run_report.h"
#include "picture/declared_size.h"
#include "picture/image.h"
#include "tests/cli/test_pictures.h"
#include "tests/support/case_names.h"

namespace vantrel::cli {
namespace {

// One list file and the names expected from it; nul selects zero bytes instead of line ends as the
// separator.
struct ListCase {
  std::string name;
  std::string text;
  bool nul;
  std::vector<std::string> names;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class NameList : public ::testing::TestWithParam<ListCase> {};

TEST_P(NameList, ReadsEveryNameOnce) {
  const ListCase& c = GetParam();
  // The process id in the name keeps test processes that run at the same time from overwriting
  // each other's list.
  const std::string path = ::testing::TempDir() + "names_" + std::to_string(getpid());
  test::WriteAll(path, std::vector<uint8_t>(c.text.begin(), c.text.end()));
  // The vector starts with a name, as if given before the list was read; reading must append to it
  // and leave that name first.
  std::vector<std::string> names = {"given.jpg"};
  std::string error;
  ASSERT_TRUE(ReadNameList(path, c.nul, &names, &error)) << error;
  std::filesystem::remove(path);
  std::vector<std::string> expected = {"given.jpg"};
  expected.insert(expected.end(), c.names.begin(), c.names.end());
  EXPECT_EQ(names, expected) << c.name;
}

using namespace std::string_literals;

// The s suffix keeps the embedded zero bytes, where a plain literal would end at the first one.
// With zero bytes as separators a line end is part of the name, so "a\nb.jpg" is one name. Empty
// entries are dropped in both modes, and an empty file is a success with no names.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameList,
    ::testing::Values(ListCase{"Lines", "a.jpg\nb c.jpg\n", false, {"a.jpg", "b c.jpg"}},
                      ListCase{"LastLineWithoutEnd", "a.jpg\nb.jpg", false, {"a.jpg", "b.jpg"}},
                      ListCase{"EmptyLinesSkipped", "\n\na.jpg\n\n", false, {"a.jpg"}},
                      ListCase{"WindowsLineEnds", "a.jpg\r\nb.jpg\r\n", false, {"a.jpg", "b.jpg"}},
                      ListCase{"NulSeparated", "a\nb.jpg\0c.jpg\0"s, true, {"a\nb.jpg", "c.jpg"}},
                      ListCase{"NulLastWithoutEnd", "a.jpg\0\0b.jpg"s, true, {"a.jpg", "b.jpg"}},
                      ListCase{"Empty", "", false, {}}),
    testing::ParamCaseName{});

TEST(NameList, MissingListIsAnError) {
  std::vector<std::string> names;
  std::string error;
  EXPECT_FALSE(ReadNameList("/nonexistent/list.txt", false, &names, &error));
  EXPECT_FALSE(error.empty());
  // The root directory exists but is no readable list, so existence alone must not count as
  // success.
  EXPECT_FALSE(ReadNameList("/", false, &names, &error));
}

TEST(Shards, EveryPathFallsInExactlyOneSliceAndSlicesAreEven) {
  std::vector<std::string> paths;
  for (int i = 0; i < 3000; ++i) paths.push_back("photos/2024/IMG_" + std::to_string(i) + ".jpg");
  for (const int32_t count : {1, 2, 3, 7, 16}) {
    // Slices are numbered from 1, so the vector has one element more than there are slices and
    // index 0 stays unused.
    std::vector<int> perSlice(static_cast<size_t>(count) + 1, 0);
    for (const std::string& p : paths) {
      const int32_t k = ShardOfPath(p, count);
      ASSERT_GE(k, 1);
      ASSERT_LE(k, count);
      EXPECT_EQ(ShardOfPath(p, count), k) << p;  // the same answer every time
      ++perSlice[static_cast<size_t>(k)];
    }
    // Roughly even: no slice holds twice its share or half of it.
    const int share = static_cast<int>(paths.size()) / count;
    // For 16 slices the share is 3000 / 16 = 187, so each count must lie above 93 and below 374.
    // For a single slice the share is 3000, which lies within 1500 and 6000.
    for (int32_t k = 1; k <= count; ++k) {
      EXPECT_GT(perSlice[static_cast<size_t>(k)], share / 2) << k << "/" << count;
      EXPECT_LT(perSlice[static_cast<size_t>(k)], share * 2) << k << "/" << count;
    }
  }
  // Known values: the slice depends on the path's bytes alone, on every
  // machine and in every run (64-bit FNV-1a of "a.jpg" is 0x4c079bb53aa9b7c1).
  EXPECT_EQ(ShardOfPath("a.jpg", 7), 7);
  // The hash ends in the hex digit 1, so its remainder by 16 is 1, and counting from 1 gives slice
  // 2. Its remainder by 7 is 6, which gives the slice 7 checked above.
  EXPECT_EQ(ShardOfPath("a.jpg", 16), 2);
}

// The expected text includes the surrounding quotes, since JsonString returns a complete JSON
// string.
struct JsonCase {
  std::string name;
  std::string in;
  std::string out;
};

void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }

class Json : public ::testing::TestWithParam<JsonCase> {};

TEST_P(Json, EscapesStrings) {
  EXPECT_EQ(JsonString(GetParam().in), GetParam().out) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Json,
    ::testing::Values(JsonCase{"Plain", "a/b.jpg", "\"a/b.jpg\""},
                      JsonCase{"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
                      JsonCase{"LineEnds", "a\nb\rc\td", "\"a\\nb\\rc\\td\""},
                      JsonCase{"OtherControls", "\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
                      JsonCase{"Chinese", "水印/图.jpg", "\"水印/图.jpg\""},
                      JsonCase{"InvalidUtf8",
                               "a\xff"
                               "b\xc3",
                               "\"a\\ufffdb\\ufffd\""},
                      JsonCase{"OverlongAndSurrogate", "\xc0\xaf\xed\xa0\x80",
                               "\"\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\""}),
    testing::ParamCaseName{});

TEST(Report, OneLinePerPictureWithEveryField) {
  PictureRecord r;
  // The quotes in the name show that the report line escapes its values and does not just paste
  // them in.
  r.input = "in \"1\".jpg";
  r.output = "out/1.bmp";
  r.status = "failed";
  r.reason = "cannot be read: no such file";
  r.milliseconds = 12;
  r.bytes = 0;
  // The whole line is compared, so the order of the fields and the absence of spaces are fixed
  // too. A failed picture still carries every field, with 0 bytes.
  EXPECT_EQ(ReportLine(r),
            "{\"input\":\"in \\\"1\\\".jpg\",\"output\":\"out/1.bmp\",\"status\":\"failed\","
            "\"reason\":\"cannot be read: no such file\",\"milliseconds\":12,\"bytes\":0}");
}

// cpuMax is the text of a cgroup cpu.max file, quota then period; an empty optional means that no
// limit can be taken from it.
struct QuotaCase {
  std::string name;
  std::string cpuMax;
  std::optional<int32_t> cores;
};

void PrintTo(const QuotaCase& c, std::ostream* os) { *os << c.name; }

class Quota : public ::testing::TestWithParam<QuotaCase> {};

TEST_P(Quota, GivesTheCoresAQuotaAllows) {
  EXPECT_EQ(QuotaCores(GetParam().cpuMax), GetParam().cores) << GetParam().name;
}

// The cores are quota divided by period, rounded up: 150000 / 100000 is 1.5 and gives 2, and 50000
// / 100000 gives 1, so a small quota never yields zero cores. Unreadable text, a missing period
// and a zero period count as no limit, which also avoids a division by zero.
INSTANTIATE_TEST_SUITE_P(Cases, Quota,
                         ::testing::Values(QuotaCase{"NoLimit", "max 100000\n", std::nullopt},
                                           QuotaCase{"TwoCores", "200000 100000\n", 2},
                                           QuotaCase{"PartOfACoreRoundsUp", "50000 100000", 1},
                                           QuotaCase{"OneAndAHalfRoundsUp", "150000 100000", 2},
                                           QuotaCase{"OtherPeriod", "1600000 200000", 8},
                                           QuotaCase{"Junk", "lots 100000", std::nullopt},
                                           QuotaCase{"NoPeriod", "200000", std::nullopt},
                                           QuotaCase{"ZeroPeriod", "200000 0", std::nullopt}),
                         testing::ParamCaseName{});

TEST(Quota, VersionOneFiles) {
  // Version one of cgroups writes -1 for an unlimited quota, so a negative quota has to mean no
  // limit.
  EXPECT_EQ(QuotaCores(-1, 100000), std::nullopt);
  EXPECT_EQ(QuotaCores(400000, 100000), 4);
  // Whatever the machine, the default is at least one job and no more than
  // the cores the process may use.
  const size_t jobs = DefaultJobs();
  EXPECT_GE(jobs, 1u);
  // hardware_concurrency may return 0 when the number is unknown; the maximum with 1 keeps the
  // bound consistent with the check above.
  EXPECT_LE(jobs, static_cast<size_t>(std::max(1u, std::thread::hardware_concurrency())));
}

struct BudgetCase {
  std::string name;
  uint64_t budget;
  std::vector<uint64_t> costs;  // one picture each, all started at once
};

void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }

class Budget : public ::testing::TestWithParam<BudgetCase> {};

// Pictures hold their share a while; what is held at once never passes the
// budget, except a picture above it, which then runs alone.
TEST_P(Budget, AdmitsWithinTheBudget) {
  const BudgetCase& c = GetParam();
  MemoryBudget budget(c.budget);
  // These counters are the test's own account of what is admitted, kept apart from the budget's so
  // that its peak is not the only witness.
  std::atomic<uint64_t> held{0};
  std::atomic<uint64_t> most{0};
  std::atomic<int> running{0};
  std::atomic<bool> oversizeNotAlone{false};
  std::vector<std::thread> threads;
  for (const uint64_t cost : c.costs) {
    threads.emplace_back([&, cost] {
      // Waits here until the share fits and gives it back when the lambda ends, so everything
      // below runs while the share is held.
      const Admission admission(&budget, cost);
      const int others = running.fetch_add(1);
      // A cost above the budget is counted as the whole budget: 1 << 30 against 64 counts as 64.
      // fetch_add returns the value before the addition, so the share is added again to get the
      // new total.
      const uint64_t now = held.fetch_add(std::min(cost, c.budget)) + std::min(cost, c.budget);
      // Raises the recorded maximum without a lock. A failed exchange reloads m, and the loop ends
      // once the stored value is at least now.
      for (uint64_t m = most.load(); now > m && !most.compare_exchange_weak(m, now);) {
      }
      // Such a picture takes the entire budget, so nobody may be running when it gets in. The same
      // check after the sleep catches pictures admitted while it was running.
      if (cost >= c.budget && others > 0) oversizeNotAlone = true;
      // Holding the share for a few milliseconds lets the threads overlap; without it they might
      // run one after another and test nothing.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (cost >= c.budget && running.load() > 1) oversizeNotAlone = true;
      // The counters drop before the admission ends. The other way round, a thread admitted in
      // between would be added to a share already returned, and the total could seem to pass the
      // budget.
      held.fetch_sub(std::min(cost, c.budget));
      running.fetch_sub(1);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_LE(most.load(), c.budget) << c.name;
  EXPECT_LE(budget.peak(), c.budget) << c.name;
  EXPECT_FALSE(oversizeNotAlone.load()) << c.name;
}

// With 100 and costs of 30, three pictures fit at 90 and a fourth would make 120. In the mixed
// case 600 and 400 fill 1000 exactly, which is allowed. With a budget of 1 each picture takes all
// of it, so they run one at a time.
INSTANTIATE_TEST_SUITE_P(
    Cases, Budget,
    ::testing::Values(BudgetCase{"ManySmall", 100, std::vector<uint64_t>(32, 30)},
                      BudgetCase{"Mixed", 1000, {600, 500, 400, 300, 200, 100, 900, 50, 50, 999}},
                      BudgetCase{
                          "HostileAmongSmall", 64, {1ull << 30, 8, 8, 1ull << 31, 8, 8, 8, 8}},
                      BudgetCase{"OneByte", 1, {1, 1, 1, 1, 5}}),
    testing::ParamCaseName{});

// A width of 0 marks bytes from which no size can be read; the other expected values are then not
// looked at.
struct DeclaredCase {
  std::string name;
  std::vector<uint8_t> bytes;
  int64_t width, height;
  uint64_t frames;
};

void PrintTo(const DeclaredCase& c, std::ostream* os) { *os << c.name; }

class Declared : public ::testing::TestWithParam<DeclaredCase> {};

TEST_P(Declared, ReadsTheHeaderSize) {
  const DeclaredCase& c = GetParam();
  // Only a pointer and a length are passed, so cut-off input is told apart by the length alone.
  const std::optional<picture::DeclaredSize> s =
      picture::ReadDeclaredSize(c.bytes.data(), c.bytes.size());
  if (c.width == 0) {
    EXPECT_FALSE(s) << c.name;
    return;
  }
  ASSERT_TRUE(s) << c.name;
  EXPECT_EQ(s->width, c.width) << c.name;
  EXPECT_EQ(s->height, c.height) << c.name;
  EXPECT_EQ(s->frames, c.frames) << c.name;
}

// A GIF with a w x h screen and the given number of one-pixel images.
std::vector<uint8_t> Gif(uint16_t w, uint16_t h, int images) {
  // Width and height are written low byte first, as GIF stores them, so 16384 becomes 0 and 64.
  std::vector<uint8_t> g = {'G',        'I',
                            'F',        '8',
                            '9',        'a',
                            uint8_t(w), uint8_t(w >> 8),
                            uint8_t(h), uint8_t(h >> 8),
                            0x80,       0,
                            0,          0,
                            0,          0,
                            255,        255,
                            255};
  // The extension stands before the images, so a reader that counts frames must step over it by
  // its block lengths to reach them.
  g.insert(g.end(), {0x21, 0xFF, 3, 'a', 'b', 'c', 0});  // an extension to skip
  for (int i = 0; i < images; ++i)
    g.insert(g.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0});
  // The trailer byte closes the file after the last image.
  g.push_back(0x3B);
  return g;
}

// The GIF size is that of the screen, not of its one-pixel images, so a tiny file can declare
// 16384 x 16384. A GIF without images still counts as one frame. PCX stores the last column and
// row, so 99 and 49 mean 100 x 50. The cut PNG has its signature but not its size, so no size is
// reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, Declared,
    ::testing::Values(
        DeclaredCase{"Png",
                     test::MakePngRgba(37, 11, [](int32_t, int32_t) { return test::Rgba{}; }), 37,
                     11, 1},
        DeclaredCase{"Jpeg",
                     test::MakeJpeg(50, 21, 80, [](int32_t, int32_t) { return test::Rgb{}; }), 50,
                     21, 1},
        DeclaredCase{"Bmp", test::MakeBmp24(7, 3, [](int32_t, int32_t) { return test::Rgb{}; }), 7,
                     3, 1},
        DeclaredCase{"HostileGifScreen", Gif(16384, 16384, 1), 16384, 16384, 1},
        DeclaredCase{"AnimatedGif", Gif(100, 50, 3), 100, 50, 3},
        DeclaredCase{"GifWithoutImages", Gif(4096, 65535, 0), 4096, 65535, 1},
        DeclaredCase{"Pcx", {0x0A, 5, 1, 8, 0, 0, 0, 0, 99, 0, 49, 0}, 100, 50, 1},
        DeclaredCase{"Unknown", {'h', 'e', 'l', 'l', 'o', ' ', 'w'}, 0, 0, 0},
        DeclaredCase{"CutPng", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0}, 0, 0, 0}),
    testing::ParamCaseName{});

TEST(Declared, BoundStaysWithinTheDecodersLimits) {
  // A frame the decoders refuse costs nothing; frames together stop at the
  // total limit.
  EXPECT_EQ(picture::DecodedBytesBound({100000, 100000, 1}), 0u);
  // Four bytes for each of the 100 x 50 = 5000 pixels, 20000 in all.
  EXPECT_EQ(picture::DecodedBytesBound({100, 50, 1}), 4u * 5000);
  // An animation is charged for one frame more than it has: three frames count as four, which
  // makes 80000 bytes.
  EXPECT_EQ(picture::DecodedBytesBound({100, 50, 3}), 4u * 5000 * 4);
  // A thousand such frames would pass the total limit, so the frames are cut to it and the one
  // extra frame, 16384 x 16384 = 268435456 pixels, is added on top.
  EXPECT_EQ(picture::DecodedBytesBound({16384, 16384, 1000}),
            4 * (picture::kMaxTotalPixelWords + uint64_t{16384} * 16384));
}

}  // namespace
}  // namespace vantrel::cli
