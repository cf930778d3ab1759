// Metadata read from JPEG and PNG files, edited for an output through
// Exiv2, and written back by the band writers; JPEG quality and chroma
// subsampling read from the headers.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "picture/band_writers.h"
#include "picture/metadata_edit.h"
#include "picture/picture_metadata.h"
#include "tests/support/case_names.h"
#include "tests/support/metadata_fixtures.h"
#include "tests/support/picture_writers.h"

namespace vantrel::picture {
namespace {

using testing::FixtureMetadata;

std::vector<uint8_t> Samples(uint32_t w, uint32_t h, int components) {
  std::vector<uint8_t> s(size_t{w} * h * components);
  // A fixed pattern keeps every run the same. Mixing in i >> 5 stops the bytes from repeating
  // every 256: i = 32 gives 160 ^ 1 = 161.
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>((i * 37) ^ (i >> 5));
  return s;
}

// The picture stays small because the files built here are only given to ReadPictureMetadata.
// Quality, sampling factors and metadata are what the tests vary.
std::vector<uint8_t> Jpeg(int quality, int components, int lumaH, int lumaV,
                          FixtureMetadata m = {}) {
  testing::JpegFixture f;
  f.width = 32;
  f.height = 16;
  f.components = components;
  f.quality = quality;
  f.lumaH = lumaH;
  f.lumaV = lumaV;
  f.samples = Samples(32, 16, components);
  f.metadata = std::move(m);
  return testing::WriteJpeg(f);
}

std::vector<uint8_t> Png(FixtureMetadata m) {
  testing::PngFixture f;
  f.width = 4;
  f.height = 3;
  // Colour type 2 is RGB in PNG, hence three samples per pixel in the rows below.
  f.colourType = 2;
  f.rows = Samples(4, 3, 3);
  f.metadata = std::move(m);
  return testing::WritePng(f);
}

FixtureMetadata FullMetadata() {
  testing::ExifFixture exif;
  // Any value but 1 would do for most tests: if the fixture were already upright, a reset
  // orientation could not be told from a copied one. GPS and thumbnail are switched on for the
  // same reason, so that there is something to remove.
  exif.orientation = 6;
  exif.gps = true;
  exif.thumbnail = true;
  exif.dateTaken = "2023:07:14 10:20:30";
  // The order must follow the fields of FixtureMetadata: EXIF, XMP, profile. The colour space
  // signature of a profile has four characters, so the space in "RGB " belongs to it.
  return {testing::MakeExif(exif), testing::MakeXmp(6, true), testing::MakeIccProfile("RGB ", 7)};
}

// A background picture's metadata that holds all of stored.
PictureMetadata BackgroundWith(const FixtureMetadata& stored) {
  PictureMetadata background;
  background.exif = stored.exif;
  background.xmp = stored.xmp;
  background.icc = stored.icc;
  return background;
}

// ---- reading ----------------------------------------------------------------

TEST(JpegQualityEstimate, QualityOfLibjpegTablesIsFoundAgain) {
  for (int components : {3, 1})
    for (int q : {1, 5, 20, 50, 51, 60, 75, 85, 90, 92, 95, 98, 100}) {
      const std::vector<uint8_t> file = Jpeg(q, components, 2, 2);
      const PictureMetadata m = ReadPictureMetadata(file.data(), file.size());
      // Comparing with an optional makes a missing quality an ordinary failure, with no
      // dereference needed.
      EXPECT_EQ(m.jpegQuality, std::optional<int32_t>(q))
          << "quality " << q << ", components " << components;
    }
}

TEST(JpegQualityEstimate, TablesThatFitNoQualityGiveNone) {
  uint16_t luma[64], chroma[64];
  for (int i = 0; i < 64; ++i) luma[i] = chroma[i] = 1;
  // The third argument is the sum of all entries in both tables, here 128 ones. It has to be kept
  // in step with the arrays: after luma[2] changes, it becomes 127 + 2000.
  EXPECT_EQ(EstimateJpegQuality(luma, chroma, 128), std::optional<int32_t>(100));
  // One compared entry coarser than any baseline table holds (a 16-bit
  // table), the rest fine: no quality fits both measures.
  luma[2] = 2000;
  EXPECT_EQ(EstimateJpegQuality(luma, chroma, 127 + 2000), std::nullopt);
}

struct SubsamplingCase {
  const char* name;
  int lumaH, lumaV;
  ChromaSubsampling want;
};
// googletest finds this overload through the type's namespace and prints the case name; without
// it, a failure would show the raw bytes of the struct.
void PrintTo(const SubsamplingCase& c, std::ostream* os) { *os << c.name; }

class SubsamplingReadTest : public ::testing::TestWithParam<SubsamplingCase> {};

TEST_P(SubsamplingReadTest, FactorsOfTheHeaderAreRead) {
  const SubsamplingCase& c = GetParam();
  const std::vector<uint8_t> file = Jpeg(90, 3, c.lumaH, c.lumaV);
  const PictureMetadata m = ReadPictureMetadata(file.data(), file.size());
  // ASSERT rather than EXPECT, because the next line dereferences the optional.
  ASSERT_TRUE(m.jpegSubsampling) << c.name;
  EXPECT_EQ(*m.jpegSubsampling, c.want) << c.name;
}

// The factors are those of luma against chroma at 1 x 1, so 2, 1 halves chroma across only and 2,
// 2 halves it both ways. The last case halves it downwards only and is written out as a pair.
INSTANTIATE_TEST_SUITE_P(Factors, SubsamplingReadTest,
                         ::testing::Values(SubsamplingCase{"s444", 1, 1, kSubsampling444},
                                           SubsamplingCase{"s422", 2, 1, kSubsampling422},
                                           SubsamplingCase{"s420", 2, 2, kSubsampling420},
                                           SubsamplingCase{"s440", 1, 2, ChromaSubsampling{1, 2}}),
                         testing::ParamCaseName());

TEST(PictureMetadataRead, GreyJpegHasNoSubsamplingToRepeat) {
  const std::vector<uint8_t> file = Jpeg(90, 1, 1, 1);
  // With a single component there is no chroma plane, so the 1 x 1 factors in the header must not
  // be reported as 4:4:4.
  EXPECT_FALSE(ReadPictureMetadata(file.data(), file.size()).jpegSubsampling);
}

// Shared by the reading tests here and the writing tests further down; png chooses the file format
// and the rest of each test is the same for both.
struct ReadCase {
  const char* name;
  bool png;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class PictureMetadataReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PictureMetadataReadTest, ExifXmpAndProfileComeBackAsStored) {
  const FixtureMetadata stored = FullMetadata();
  const std::vector<uint8_t> file = GetParam().png ? Png(stored) : Jpeg(90, 3, 2, 2, stored);
  const PictureMetadata m = ReadPictureMetadata(file.data(), file.size());
  // The blocks must come back byte for byte. The two calls after these then interpret the EXIF
  // bytes just read, which ties the helpers to data that went through a real file.
  EXPECT_EQ(m.exif, stored.exif) << GetParam().name;
  EXPECT_EQ(m.xmp, stored.xmp) << GetParam().name;
  EXPECT_EQ(m.icc, stored.icc) << GetParam().name;
  EXPECT_EQ(ExifOrientation(m.exif), 6) << GetParam().name;
  EXPECT_EQ(ExifDateTaken(m.exif), std::optional<std::string>("20230714")) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, PictureMetadataReadTest,
                         ::testing::Values(ReadCase{"jpeg", false}, ReadCase{"png", true}),
                         testing::ParamCaseName());

// The date taken as YYYYMMDD for output names; a date that is unset or is
// no calendar date gives none, so the file's own date is used instead.
TEST(ExifDateTaken, GivesOnlyCalendarDates) {
  // The separators and the time of day are dropped, so "2023:07:14 10:20:30" becomes "20230714".
  // Zero is refused for month and day just like values beyond the calendar, and text of another
  // shape gives none too.
  struct Case {
    const char* name;
    const char* stored;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"ordinary", "2023:07:14 10:20:30", "20230714"},
      {"last day of the year", "1999:12:31 23:59:59", "19991231"},
      {"unset", "0000:00:00 00:00:00", std::nullopt},
      {"blank", "    :  :     :  :  ", std::nullopt},
      {"month 13", "2024:13:05 10:00:00", std::nullopt},
      {"month 0", "2024:00:05 10:00:00", std::nullopt},
      {"day 0", "2024:02:00 10:00:00", std::nullopt},
      {"day 45", "2024:03:45 10:00:00", std::nullopt},
      {"not a date", "garbage", std::nullopt},
  };
  for (const Case& c : cases) {
    testing::ExifFixture exif;
    exif.dateTaken = c.stored;
    EXPECT_EQ(ExifDateTaken(testing::MakeExif(exif)), c.expected) << c.name;
  }
}

TEST(PictureMetadataRead, JpegCutShortStillGivesItsExif) {
  const FixtureMetadata stored = FullMetadata();
  std::vector<uint8_t> file = Jpeg(90, 3, 2, 2, stored);
  file.resize(stored.exif.size() + 200);  // past the EXIF marker, inside the profile
  const PictureMetadata m = ReadPictureMetadata(file.data(), file.size());
  // Only the EXIF is compared, as the cut guarantees no more than that block to be complete.
  EXPECT_EQ(m.exif, stored.exif);
}

// ---- editing ------------------------------------------------------------------

TEST(MetadataEdit, OutputExifIsUprightWithoutThumbnailAndWithItsSize) {
  const FixtureMetadata stored = FullMetadata();
  const PictureMetadata background = BackgroundWith(stored);
  // The empty braces stand for a default MetadataChoice, which strips nothing; the numbers are the
  // output's width and height.
  const OutputMetadata out = EditMetadataForOutput(background, {}, 3000, 4000);
  // Not const, because operator[] adds an empty entry for a key that is absent. A missing tag then
  // fails the comparison against its expected text. Keys that must merely exist are checked with
  // count, which adds nothing.
  auto tags = testing::ReadExifTags(out.exif);
  EXPECT_EQ(tags["Exif.Image.Orientation"], "1");
  EXPECT_EQ(tags["Exif.Photo.PixelXDimension"], "3000");
  EXPECT_EQ(tags["Exif.Photo.PixelYDimension"], "4000");
  EXPECT_EQ(tags["Exif.Image.Make"], "Vantrel Test Camera");
  EXPECT_EQ(tags["Exif.Photo.DateTimeOriginal"], "2023:07:14 10:20:30");
  EXPECT_EQ(tags.count("Exif.GPSInfo.GPSLatitude"), 1u);
  // rfind with position 0 can match only at the start of the key, so a result of 0 means the key
  // begins with this prefix.
  for (const auto& [key, value] : tags) EXPECT_NE(key.rfind("Exif.Thumbnail.", 0), 0u) << key;
  auto xmp = testing::ReadXmpProperties(out.xmp);
  EXPECT_EQ(xmp["Xmp.tiff.Orientation"], "1");
  EXPECT_EQ(xmp["Xmp.dc.creator"], "Vantrel Fixture");
  EXPECT_EQ(xmp.count("Xmp.exif.GPSLatitude"), 1u);
  EXPECT_EQ(out.icc, stored.icc);
  EXPECT_TRUE(out.notes.empty());
}

TEST(MetadataEdit, KeptOrientationStaysForPixelsAsStored) {
  PictureMetadata background;
  background.exif = FullMetadata().exif;
  // The last argument keeps the stored orientation. The pixels are then written unturned, so a
  // viewer still has to apply the 6; resetting it to 1 would show the picture lying on its side.
  const OutputMetadata out = EditMetadataForOutput(background, {}, 4000, 3000, true);
  EXPECT_EQ(testing::ReadExifTags(out.exif)["Exif.Image.Orientation"], "6");
}

TEST(MetadataEdit, StripGpsRemovesOnlyThePosition) {
  const FixtureMetadata stored = FullMetadata();
  const PictureMetadata background = BackgroundWith(stored);
  MetadataChoice choice;
  choice.stripGps = true;
  const OutputMetadata out = EditMetadataForOutput(background, choice, 3000, 4000);
  const auto tags = testing::ReadExifTags(out.exif);
  // Without this check, EXIF lost as a whole would pass the loop below, which has nothing to
  // object to in an empty map.
  ASSERT_FALSE(tags.empty());
  for (const auto& [key, value] : tags) {
    EXPECT_NE(key.rfind("Exif.GPSInfo.", 0), 0u) << key;
    // This tag in the main image directory points to the GPS block, so it has to go together with
    // the block.
    EXPECT_NE(key, "Exif.Image.GPSTag");
  }
  EXPECT_EQ(tags.count("Exif.Image.Make"), 1u);
  EXPECT_EQ(tags.count("Exif.Photo.DateTimeOriginal"), 1u);
  const auto xmp = testing::ReadXmpProperties(out.xmp);
  // Shows that the XMP survived the edit before the loop looks for position properties in it.
  EXPECT_EQ(xmp.count("Xmp.dc.creator"), 1u);
  for (const auto& [key, value] : xmp) EXPECT_NE(key.rfind("Xmp.exif.GPS", 0), 0u) << key;
  EXPECT_EQ(out.icc, stored.icc);
}

TEST(MetadataEdit, StripKeepsNothing) {
  const FixtureMetadata stored = FullMetadata();
  const PictureMetadata background = BackgroundWith(stored);
  MetadataChoice choice;
  choice.strip = true;
  // All three blocks are filled in the background, so an empty result means that none of them
  // slipped through.
  EXPECT_TRUE(EditMetadataForOutput(background, choice, 3000, 4000).empty());
}

TEST(MetadataEdit, WhatCannotBeKeptIsSaid) {
  struct Case {
    const char* name;
    PictureMetadata background;
    const char* note;  // a piece of the one note expected
  };
  PictureMetadata badExif, greyProfile, badXmp;
  // 64 equal bytes have no TIFF header, so they can't be parsed as EXIF. The grey profile is well
  // formed but doesn't describe RGB pixels, and the XMP is broken markup.
  badExif.exif.assign(64, 0x5A);
  greyProfile.icc = testing::MakeIccProfile("GRAY", 1);
  badXmp.xmp = "<x:xmpmeta not closed";
  const Case cases[] = {{"unreadable_exif", badExif, "EXIF"},
                        {"grey_profile", greyProfile, "GRAY"},
                        {"unreadable_xmp_with_gps_to_strip", badXmp, "XMP"}};
  // Switched on for every case but decisive for the XMP one: a position can't be removed from a
  // packet that can't be parsed, so the packet is dropped instead of being passed on with it.
  MetadataChoice stripGps;
  stripGps.stripGps = true;
  for (const Case& c : cases) {
    const OutputMetadata out = EditMetadataForOutput(c.background, stripGps, 10, 10);
    EXPECT_TRUE(out.empty()) << c.name;
    // Exactly one note: blocks the background never had must not be reported as lost. The ASSERT
    // also guards the access to notes[0].
    ASSERT_EQ(out.notes.size(), 1u) << c.name;
    EXPECT_NE(out.notes[0].find(c.note), std::string::npos) << c.name << ": " << out.notes[0];
  }
}

// ---- writing --------------------------------------------------------------------

class FlatPicture : public RowSource {
 public:
  FlatPicture(int32_t w, int32_t h) : w_(w), h_(h), rows_(static_cast<size_t>(w) * h) {
    // Scatters the colours so that neighbouring pixels differ, the same on each run. The mask
    // clears the top byte: pixel 1 is 0x9E3779B1 before it and 0x3779B1 after.
    for (size_t i = 0; i < rows_.size(); ++i)
      rows_[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  }
  int32_t width() const override { return w_; }
  int32_t height() const override { return h_; }
  // The row count can be ignored because the whole picture is in memory without gaps between rows:
  // top = 8 at width 40 starts at word 320. The pointer stays valid as long as the object, since
  // rows_ is never resized.
  const uint32_t* Rows(int32_t top, int32_t) override {
    return rows_.data() + static_cast<size_t>(top) * w_;
  }

 private:
  int32_t w_, h_;
  std::vector<uint32_t> rows_;
};

// Runs a band writer into a temporary file and returns the bytes. An empty vector means that the
// writer failed or the file could not be read back; the error text is not passed on, so callers
// should check for empty first.
std::vector<uint8_t> Written(bool png, const WriteOptions& options) {
  FlatPicture picture(40, 24);
  std::FILE* file = std::tmpfile();
  std::string error;
  const bool ok = png ? WritePngBands(picture, file, &error, options)
                      : WriteJpegBands(picture, file, &error, options);
  std::vector<uint8_t> bytes;
  if (ok) {
    std::fflush(file);
    // The size is taken from the stream position, so the writer must leave it at the end of its
    // output. The rewind that follows is also what allows a switch from writing to reading on the
    // same stream.
    bytes.resize(static_cast<size_t>(std::ftell(file)));
    std::rewind(file);
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
  }
  std::fclose(file);
  return bytes;
}

class MetadataWriteTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(MetadataWriteTest, WrittenMetadataReadsBack) {
  const FixtureMetadata stored = FullMetadata();
  const PictureMetadata background = BackgroundWith(stored);
  // 40 x 24 matches the picture made in Written, so the size tags in the EXIF agree with the
  // pixels.
  const OutputMetadata out = EditMetadataForOutput(background, {}, 40, 24);
  WriteOptions options;
  // Only a pointer is stored, so out has to outlive the call to Written.
  options.metadata = &out;
  const std::vector<uint8_t> file = Written(GetParam().png, options);
  ASSERT_FALSE(file.empty()) << GetParam().name;
  const PictureMetadata back = ReadPictureMetadata(file.data(), file.size());
  // Compared with the edited blocks, not the stored ones, since orientation, size and thumbnail
  // have changed. The profile passes through editing untouched and can be checked against the
  // original.
  EXPECT_EQ(back.exif, out.exif) << GetParam().name;
  EXPECT_EQ(back.xmp, out.xmp) << GetParam().name;
  EXPECT_EQ(back.icc, stored.icc) << GetParam().name;

  // Default options carry no metadata, and the writers must then add no blocks of their own.
  const std::vector<uint8_t> bare = Written(GetParam().png, {});
  const PictureMetadata none = ReadPictureMetadata(bare.data(), bare.size());
  EXPECT_TRUE(none.exif.empty() && none.xmp.empty() && none.icc.empty()) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, MetadataWriteTest,
                         ::testing::Values(ReadCase{"jpeg", false}, ReadCase{"png", true}),
                         testing::ParamCaseName());

TEST(JpegWrite, SubsamplingAndQualityAsAsked) {
  struct Case {
    ChromaSubsampling subsampling;
    int32_t quality;
  };
  for (const Case c :
       {Case{kSubsampling444, 95}, Case{kSubsampling422, 80}, Case{kSubsampling420, 60}}) {
    WriteOptions options;
    options.quality = c.quality;
    options.subsampling = c.subsampling;
    // Uses the header reader to check the writer: the factors and the quality estimated from the
    // tables must be the ones asked for.
    const std::vector<uint8_t> file = Written(false, options);
    const PictureMetadata back = ReadPictureMetadata(file.data(), file.size());
    // Names the case in failure messages, for example "2x2 q60" for the last one.
    const std::string name = std::to_string(c.subsampling.horizontal) + "x" +
                             std::to_string(c.subsampling.vertical) + " q" +
                             std::to_string(c.quality);
    ASSERT_TRUE(back.jpegSubsampling) << name;
    EXPECT_EQ(*back.jpegSubsampling, c.subsampling) << name;
    EXPECT_EQ(back.jpegQuality, std::optional<int32_t>(c.quality)) << name;
  }
}

}  // namespace
}  // namespace vantrel::picture
