/*
 * Checks how command lines become options, and the small helpers that act on those options,
 * without starting the program. ParseStampOptions returns a kind, the options and an error text:
 * the tables first go through lines that must be refused, then lines that must be accepted with
 * exact values. The remaining tests call the helpers for name templates, memory settings, formats
 * taken from paths and watermark positions directly. They read and write no files; apart from the
 * machine's memory size, every expected value is fixed.
 */
#include "cli/stamp_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::cli {
namespace {

using Kind = ParseResult::Kind;

// The name labels the generated test and the failure message; args leaves out the program's own
// name, just as ParseStampOptions takes them.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class UsageMistake : public testing::TestWithParam<UsageCase> {};

// Besides the kind, the error text must not be empty, so that no mistake is refused without a
// reason to print.
TEST_P(UsageMistake, IsRejected) {
  const ParseResult r = ParseStampOptions(GetParam().args);
  EXPECT_EQ(r.kind, Kind::kUsageError) << GetParam().name;
  EXPECT_FALSE(r.error.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageMistake,
    testing::Values(UsageCase{"NoBackground", {}}, UsageCase{"OnlyOptions", {"-t", "10"}},
                    UsageCase{"UnknownLong", {"--colour", "a.jpg"}},
                    UsageCase{"UnknownShort", {"-x", "a.jpg"}},
                    UsageCase{"MissingValue", {"a.jpg", "-w"}},
                    UsageCase{"TransparencyAbove100", {"-t", "101", "a.jpg"}},
                    UsageCase{"TransparencyNegative", {"-t", "-1", "a.jpg"}},
                    UsageCase{"TransparencyNotNumber", {"-t", "half", "a.jpg"}},
                    UsageCase{"TransparencyTrailingJunk", {"-t", "50%", "a.jpg"}},
                    UsageCase{"AtWithoutComma", {"--at", "10", "a.jpg"}},
                    UsageCase{"AtOneMissing", {"--at", "10,", "a.jpg"}},
                    UsageCase{"AtOutOfInt32", {"--at", "0,99999999999", "a.jpg"}},
                    UsageCase{"AnchorUnknown", {"-g", "middle", "a.jpg"}},
                    UsageCase{"AtAndAnchor", {"-p", "1,2", "-g", "top", "a.jpg"}},
                    UsageCase{"MarginWithoutAnchor", {"--margin", "5", "a.jpg"}},
                    UsageCase{"MarginNegative", {"-g", "top", "--margin", "-5", "a.jpg"}},
                    UsageCase{"FormatUnknown", {"--format", "tiff", "a.jpg"}},
                    UsageCase{"QualityZero", {"--quality", "0", "a.jpg"}},
                    UsageCase{"QualityAbove100", {"--quality=101", "a.jpg"}},
                    UsageCase{"JobsZero", {"-j", "0", "a.jpg"}},
                    UsageCase{"FlagWithValue", {"--quiet=yes", "a.jpg"}},
                    UsageCase{"EmptyOutput", {"-o", "", "a.jpg"}},
                    UsageCase{"SubsamplingUnknown", {"--subsampling", "411", "a.jpg"}},
                    UsageCase{"SubsamplingWithColon", {"--subsampling=4:2:0", "a.jpg"}},
                    UsageCase{"StripWithValue", {"--strip=gps", "a.jpg"}},
                    UsageCase{"NameEmpty", {"--name", "", "a.jpg"}},
                    UsageCase{"NameWithSlash", {"--name", "sub/{name}.{ext}", "a.jpg"}},
                    UsageCase{"NameClimbingOut", {"--name", "..{name}.{ext}", "a.jpg"}},
                    UsageCase{"NameJustDotDot", {"--name", "..", "a.jpg"}},
                    UsageCase{"NameJustDot", {"--name", ".", "a.jpg"}},
                    UsageCase{"NameUnknownField", {"--name", "{name}-{time}.{ext}", "a.jpg"}},
                    UsageCase{"NameUnclosedField", {"--name", "{name.{ext}", "a.jpg"}},
                    UsageCase{"NameStrayBrace", {"--name", "{name}}.{ext}", "a.jpg"}},
                    UsageCase{"NulWithoutList", {"-0", "a.jpg"}},
                    UsageCase{"ShardWithoutSlash", {"--shard", "2", "a.jpg"}},
                    UsageCase{"ShardZero", {"--shard", "0/3", "a.jpg"}},
                    UsageCase{"ShardBeyondCount", {"--shard", "4/3", "a.jpg"}},
                    UsageCase{"ShardNegativeCount", {"--shard", "1/-3", "a.jpg"}},
                    UsageCase{"ShardJunk", {"--shard", "1/3x", "a.jpg"}},
                    UsageCase{"MemoryUnknownUnit", {"--memory", "2Q", "a.jpg"}},
                    UsageCase{"MemoryZero", {"--memory", "0", "a.jpg"}},
                    UsageCase{"MemoryShareAbove100", {"--memory", "101%", "a.jpg"}},
                    UsageCase{"MemoryOverflow", {"--memory", "99999999999T", "a.jpg"}},
                    UsageCase{"EmptyReport", {"--report=", "a.jpg"}},
                    UsageCase{"EmptyList", {"--files-from", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

// First a line with nothing but a background, to pin the defaults, then lines that mix the
// spellings of a value: attached as in -t30, after an equals sign, or as the next argument.
TEST(StampOptions, ValueFormsAndDefaults) {
  const ParseResult d = ParseStampOptions({"a.jpg"});
  ASSERT_EQ(d.kind, Kind::kRun);
  EXPECT_EQ(d.options.transparency, 50);
  // Quality and subsampling: the background's own unless asked; metadata kept.
  EXPECT_EQ(d.options.quality, std::nullopt);
  // An absent value is kept apart from any real one, so that the program can tell a quality that
  // was asked for from one to be taken from the source.
  EXPECT_EQ(d.options.subsampling, std::nullopt);
  EXPECT_FALSE(d.options.strip);
  EXPECT_FALSE(d.options.stripGps);
  EXPECT_EQ(d.options.nameTemplate, std::nullopt);
  EXPECT_EQ(d.options.x, 0);
  EXPECT_EQ(d.options.y, 0);
  EXPECT_FALSE(d.options.watermark.has_value());

  // Options may follow a background, the format name is matched without regard to case, and a plus
  // sign is accepted in a coordinate. After the bare -- nothing is an option any more, which is
  // the way to name a file such as -odd.jpg.
  const ParseResult r =
      ParseStampOptions({"-t30", "--at=-5,+7", "-w", "wm.png", "a.jpg", "--format", "PNG", "-j4",
                         "--overwrite", "-q", "--", "-odd.jpg"});
  ASSERT_EQ(r.kind, Kind::kRun) << r.error;
  EXPECT_EQ(r.options.transparency, 30);
  EXPECT_EQ(r.options.x, -5);
  EXPECT_EQ(r.options.y, 7);
  EXPECT_EQ(r.options.watermark.value_or(""), "wm.png");
  EXPECT_EQ(r.options.format, OutputFormat::kPng);
  EXPECT_EQ(r.options.jobs, 4);
  EXPECT_TRUE(r.options.overwrite);
  EXPECT_TRUE(r.options.quiet);
  // Backgrounds keep the order of the command line, across the -- as well; numbering in a name
  // template depends on that order.
  EXPECT_EQ(r.options.backgrounds, (std::vector<std::string>{"a.jpg", "-odd.jpg"}));

  const ParseResult m = ParseStampOptions({"--quality", "77", "--subsampling=444", "--strip",
                                           "--strip-gps", "--name", "{date}_{n}.{ext}", "a.jpg"});
  ASSERT_EQ(m.kind, Kind::kRun) << m.error;
  EXPECT_EQ(m.options.quality, 77);
  EXPECT_EQ(m.options.subsampling, picture::kSubsampling444);
  EXPECT_TRUE(m.options.strip);
  EXPECT_TRUE(m.options.stripGps);
  // The parser stores the template as written; its fields can only be filled later, once the batch
  // and each picture are known.
  EXPECT_EQ(m.options.nameTemplate, "{date}_{n}.{ext}");
  EXPECT_EQ(ParseStampOptions({"--subsampling", "422", "a.jpg"}).options.subsampling,
            picture::kSubsampling422);
  EXPECT_EQ(ParseStampOptions({"--subsampling", "420", "a.jpg"}).options.subsampling,
            picture::kSubsampling420);
}

// The number is padded with zeros to the digits of the batch's count: 7 of 12 becomes 07, 5 of 100
// becomes 005, and 1 of 1 stays 1.
TEST(NameTemplate, FieldsAreFilledAndTheNumberPaddedToTheBatch) {
  struct Case {
    const char* name;
    const char* tmpl;
    size_t n, count;
    const char* want;
  };
  const Case cases[] = {
      {"all_fields", "{date}-{name}_{n}.{ext}", 7, 12, "20240229-IMG 0001_07.jpg"},
      {"one_background", "{n}.{ext}", 1, 1, "1.jpg"},
      {"hundreds", "{n}", 5, 100, "005"},
      {"field_twice", "{name}{name}", 1, 1, "IMG 0001IMG 0001"},
      {"no_fields", "stamped.png", 1, 1, "stamped.png"},
      {"dots_in_literal", "{name}.v2.{ext}", 1, 1, "IMG 0001.v2.jpg"},
  };
  for (const Case& c : cases) {
    // The check is run on the same template before it is filled, so the two functions have to
    // agree on what a valid template is.
    EXPECT_EQ(NameTemplateMistake(c.tmpl), std::nullopt) << c.name;
    NameFields f;
    // The space shows that the name goes in as it is, without quoting or replacement.
    f.name = "IMG 0001";
    f.ext = "jpg";
    f.n = c.n;
    f.count = c.count;
    f.date = "20240229";
    EXPECT_EQ(FillNameTemplate(c.tmpl, f), c.want) << c.name;
  }
}

TEST(StampOptions, BatchListShardReportAndMemory) {
  const ParseResult r = ParseStampOptions(
      {"--files-from", "-", "-0", "--shard", "2/5", "--report=run.jsonl", "--memory", "512M"});
  ASSERT_EQ(r.kind, Kind::kRun) << r.error;
  // A list given by --files-from takes the place of backgrounds on the command line. The parser
  // notes where the list is but does not read it, so backgrounds stays empty.
  EXPECT_TRUE(r.options.backgrounds.empty());
  EXPECT_EQ(r.options.filesFrom.value_or(""), "-");
  EXPECT_TRUE(r.options.nulSeparated);
  ASSERT_TRUE(r.options.shard);
  // The index is kept counting from 1, as typed: 2/5 is the second of five, and 5/5 would be the
  // last.
  EXPECT_EQ(r.options.shard->index, 2);
  EXPECT_EQ(r.options.shard->count, 5);
  EXPECT_EQ(r.options.report.value_or(""), "run.jsonl");
  ASSERT_TRUE(r.options.memory);
  EXPECT_EQ(r.options.memory->bytes, uint64_t{512} << 20);

  struct MemoryCase {
    const char* text;
    uint64_t bytes;
    int32_t percent;
  };
  // A setting is either a number of bytes or a share, and the other field stays 0. Units are
  // powers of 1024 in either case, so 3g is 3 << 30 = 3221225472; the 64-bit operands keep such
  // shifts from overflowing.
  const MemoryCase memory[] = {{"4096", 4096, 0},
                               {"64K", 64u << 10, 0},
                               {"3g", uint64_t{3} << 30, 0},
                               {"1T", uint64_t{1} << 40, 0},
                               {"25%", 0, 25},
                               {"100%", 0, 100}};
  for (const MemoryCase& c : memory) {
    const std::optional<MemorySetting> m = ParseMemorySetting(c.text);
    ASSERT_TRUE(m) << c.text;
    EXPECT_EQ(m->bytes, c.bytes) << c.text;
    EXPECT_EQ(m->percent, c.percent) << c.text;
  }
  // A share is of the machine's memory.
  const uint64_t machine = MachineMemoryBytes();
  ASSERT_GT(machine, 0u);
  // The division comes before the multiplication, as in the expected value here. The order matters
  // in whole numbers: 1050 bytes at 50 percent give 10 * 50 = 500, not 525.
  EXPECT_EQ(BudgetBytes(MemorySetting{0, 50}), machine / 100 * 50);
}

// The parser stops at the first of these options, so neither the unknown --bogus behind it nor the
// missing background turns the request into an error.
TEST(StampOptions, HelpAndVersionWinOverMistakesAfterThem) {
  EXPECT_EQ(ParseStampOptions({"--help"}).kind, Kind::kHelp);
  EXPECT_EQ(ParseStampOptions({"-h", "--bogus"}).kind, Kind::kHelp);
  EXPECT_EQ(ParseStampOptions({"--version"}).kind, Kind::kVersion);
}

// Only the extension of the last path component counts, in any letter case. A dot in a folder's
// name, as in dir.png/x, gives no format.
TEST(StampOptions, FormatFromPath) {
  EXPECT_EQ(FormatFromPath("out/x.PNG"), OutputFormat::kPng);
  EXPECT_EQ(FormatFromPath("x.jpeg"), OutputFormat::kJpeg);
  EXPECT_EQ(FormatFromPath("x.bmp"), OutputFormat::kBmp);
  EXPECT_EQ(FormatFromPath("x.tif"), std::nullopt);
  EXPECT_EQ(FormatFromPath("dir.png/x"), std::nullopt);
}

struct AnchorCase {
  const char* name;
  Anchor anchor;
  int32_t margin;
  int32_t x, y;
};
void PrintTo(const AnchorCase& c, std::ostream* os) { *os << c.name; }

class AnchorPlacement : public testing::TestWithParam<AnchorCase> {};

// A 40 x 10 watermark on a 101 x 51 picture: the free space 61 x 41 is odd,
// so centring rounds down.
TEST_P(AnchorPlacement, PutsTheRectangleAtItsEdge) {
  const AnchorCase& c = GetParam();
  // No expected position is negative, so a coordinate that AnchorPosition left unset would be
  // noticed.
  int32_t x = -1, y = -1;
  AnchorPosition(c.anchor, c.margin, 101, 51, 40, 10, &x, &y);
  EXPECT_EQ(x, c.x) << c.name;
  EXPECT_EQ(y, c.y) << c.name;
}

// The margin counts only from an edge the anchor touches. TopRight with 3 gives x = 101 - 40 - 3 =
// 58, BottomLeft gives y = 51 - 10 - 3 = 38, while Center ignores its margin and takes 61 / 2 = 30
// and 41 / 2 = 20.
INSTANTIATE_TEST_SUITE_P(Cases, AnchorPlacement,
                         testing::Values(AnchorCase{"TopLeft", Anchor::kTopLeft, 0, 0, 0},
                                         AnchorCase{"TopLeftMargin", Anchor::kTopLeft, 3, 3, 3},
                                         AnchorCase{"Top", Anchor::kTop, 3, 30, 3},
                                         AnchorCase{"TopRight", Anchor::kTopRight, 3, 58, 3},
                                         AnchorCase{"Left", Anchor::kLeft, 3, 3, 20},
                                         AnchorCase{"Center", Anchor::kCenter, 3, 30, 20},
                                         AnchorCase{"Right", Anchor::kRight, 3, 58, 20},
                                         AnchorCase{"BottomLeft", Anchor::kBottomLeft, 3, 3, 38},
                                         AnchorCase{"Bottom", Anchor::kBottom, 0, 30, 41},
                                         AnchorCase{"BottomRight", Anchor::kBottomRight, 0, 61,
                                                    41}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnchorPlacement, LargerWatermarkCentresRoundingDown) {
  int32_t x = 0, y = 0;
  // Free space -7 x -3: half of it rounded down is -4 x -2.
  AnchorPosition(Anchor::kCenter, 0, 10, 10, 17, 13, &x, &y);
  // Plain integer division cuts toward zero and would give -3 and -1. Negative free space
  // therefore needs a real rounding down, or a watermark larger than the picture would sit one
  // pixel off.
  EXPECT_EQ(x, -4);
  EXPECT_EQ(y, -2);
}

}  // namespace
}  // namespace vantrel::cli
