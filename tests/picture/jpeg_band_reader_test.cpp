// The banded JPEG reader against the whole-picture decoder: the same words
// for every kind of stream, read in bands of any height, from memory or from
// a file, by one reader reused from picture to picture.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "picture/decode.h"
#include "picture/jpeg_band_reader.h"
#include "tests/support/case_names.h"
#include "tests/support/picture_writers.h"

namespace vantrel::picture {
namespace {

using testing::JpegFixture;

// Samples are interleaved, and each component has its own slope in x and y, so swapped channels or
// shifted rows change the words. Alternate 8 x 8 squares add 90 for hard edges, and sums wrap at
// 256. Pixel (8, 0) gives 24 + 90 = 114 for component 0, and 32 + 90 = 122 for component 1.
std::vector<uint8_t> Samples(uint32_t w, uint32_t h, int components) {
  std::vector<uint8_t> s;
  s.reserve(size_t{w} * h * components);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < components; ++c)
        s.push_back(static_cast<uint8_t>(
            (x * (3 + c) + y * (5 + 2 * c) + ((x / 8 + y / 8) % 2) * 90) & 0xFF));
  return s;
}

// bandRows must be at least 1, because ReadAllRows steps down the picture by it and would never
// reach the end with 0.
struct BandCase {
  std::string name;
  uint32_t width;
  uint32_t height;
  int components;
  bool progressive;
  bool adobeMarker;
  size_t cutTo;      // 0: the whole file; else only this many bytes
  int32_t bandRows;  // rows asked per call
  bool fromFile;
};

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint8_t> MakeFile(const BandCase& c) {
  JpegFixture f;
  f.width = c.width;
  f.height = c.height;
  f.components = c.components;
  f.progressive = c.progressive;
  f.adobeMarker = c.adobeMarker;
  f.samples = Samples(c.width, c.height, c.components);
  std::vector<uint8_t> file = testing::WriteJpeg(f);
  // A cut at or beyond the end leaves the file whole, so resize never pads it with zero bytes.
  if (c.cutTo && c.cutTo < file.size()) file.resize(c.cutTo);
  return file;
}

class JpegBands : public ::testing::TestWithParam<BandCase> {};

// Reads every row through the reader; false when it refuses or fails.
bool ReadAllRows(JpegBandReader& reader, const std::vector<uint8_t>& file, const BandCase& c,
                 std::vector<uint32_t>* words, int32_t* w, int32_t* h) {
  int fd = -1;
  std::string path;
  bool opened;
  if (c.fromFile) {
    // The process id in the name keeps test processes that run at the same time from overwriting
    // each other's file.
    path = ::testing::TempDir() + "band_reader_" + std::to_string(getpid()) + ".jpg";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    fd = open(path.c_str(), O_RDONLY);
    opened = fd >= 0 && reader.OpenFile(fd);
  } else {
    opened = reader.OpenMemory(file.data(), file.size());
  }
  bool ok = opened;
  if (ok) {
    *w = reader.width();
    *h = reader.height();
    // The filler makes rows the reader reports as read but never wrote show up as mismatches,
    // where zeros could pass for black.
    words->assign(size_t(*w) * size_t(*h), 0xDEADBEEFu);
    for (int32_t top = 0; ok && top < *h; top += c.bandRows) {
      // The last band is cut to the rows that are left: 61 rows in bands of 16 are read as 16, 16,
      // 16 and 13.
      const int32_t count = std::min(c.bandRows, *h - top);
      EXPECT_EQ(reader.nextRow(), top);
      ok = reader.ReadRows(words->data() + size_t(top) * size_t(*w), count);
    }
    // Nothing beyond the last row.
    if (ok) {
      // The result of this extra call is not stored in ok, so the expected refusal does not make
      // the whole read count as failed.
      EXPECT_FALSE(reader.ReadRows(words->data(), 1));
    }
  }
  // Runs after failed opens and reads too, and before the descriptor is closed, so the reader is
  // finished with the file while it is still open.
  reader.Finish();
  if (fd >= 0) close(fd);
  if (!path.empty()) std::remove(path.c_str());
  return ok;
}

TEST_P(JpegBands, RowsAreTheWholePictureDecodersWords) {
  const BandCase& c = GetParam();
  const std::vector<uint8_t> file = MakeFile(c);
  ASSERT_FALSE(file.empty());
  const CanvasImage whole = DecodePicture(file, NoColour, false);
  JpegBandReader reader;
  std::vector<uint32_t> words;
  int32_t w = 0, h = 0;
  const bool ok = ReadAllRows(reader, file, c, &words, &w, &h);
  // The reader has to succeed exactly when the whole decoder does. For cut files this compares the
  // two outcomes without fixing which one is right; where both refuse there are no rows to
  // compare.
  ASSERT_EQ(ok, whole.usable()) << c.name;
  if (!ok) return;
  ASSERT_EQ(w, whole.width);
  ASSERT_EQ(h, whole.height);
  const uint32_t* expected = whole.frames[0].pixels.data();
  size_t mismatches = 0;
  // Every word is counted, but only the first three mismatches are printed, so one shifted row
  // does not flood the log.
  for (size_t i = 0; i < words.size(); ++i)
    if (words[i] != expected[i] && mismatches++ < 3)
      ADD_FAILURE() << c.name << ": word " << i << " (row " << i / w << ") " << std::hex << words[i]
                    << " != " << expected[i];
  EXPECT_EQ(mismatches, 0u) << c.name;

  // The same reader again, on the same picture, gives the same rows.
  std::vector<uint32_t> again;
  ASSERT_TRUE(ReadAllRows(reader, file, c, &again, &w, &h));
  EXPECT_EQ(again, words) << c.name;
}

// 97 x 61 is a multiple of neither 8 nor 16, so the last blocks are partial, and bands of 7 rows
// end inside a block row. The 20 bytes of HeaderOnly are too few for even one quantisation table.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegBands,
    ::testing::Values(BandCase{"Colour_Bands16", 97, 61, 3, false, false, 0, 16, false},
                      BandCase{"Colour_Bands7_File", 97, 61, 3, false, false, 0, 7, true},
                      BandCase{"Colour_OneRowAtATime", 33, 40, 3, false, false, 0, 1, false},
                      BandCase{"Colour_OneBand", 64, 48, 3, false, false, 0, 48, true},
                      BandCase{"Grey", 50, 37, 1, false, false, 0, 10, false},
                      BandCase{"Progressive_File", 120, 90, 3, true, false, 0, 13, true},
                      BandCase{"CmykAdobe", 40, 30, 4, false, true, 0, 9, false},
                      BandCase{"CmykWithoutAdobe_File", 40, 30, 4, false, false, 0, 9, true},
                      BandCase{"OnePixelHigh", 3000, 1, 3, false, false, 0, 1, true},
                      BandCase{"VeryWide", 40000, 3, 3, false, false, 0, 2, true},
                      BandCase{"CutShort_File", 200, 150, 3, false, false, 1500, 20, true},
                      BandCase{"CutShortProgressive", 200, 150, 3, true, false, 2500, 20, false},
                      BandCase{"HeaderOnly", 64, 64, 3, false, false, 20, 16, true}),
    testing::ParamCaseName{});

TEST(JpegBandReader, OneReaderServesPicturesOfDifferentKindsInTurn) {
  JpegBandReader reader;
  // Between one picture and the next the component count, the size, the coding and the source
  // (memory or file) change, so state kept from the previous picture would show.
  const BandCase cases[] = {
      {"Wide", 300, 20, 3, false, false, 0, 5, false},
      {"Cmyk", 30, 40, 4, false, true, 0, 3, true},
      {"Grey", 10, 10, 1, true, false, 0, 4, false},
  };
  for (const BandCase& c : cases) {
    const std::vector<uint8_t> file = MakeFile(c);
    const CanvasImage whole = DecodePicture(file, NoColour, false);
    ASSERT_TRUE(whole.usable()) << c.name;
    std::vector<uint32_t> words;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(ReadAllRows(reader, file, c, &words, &w, &h)) << c.name;
    EXPECT_TRUE(std::equal(words.begin(), words.end(), whole.frames[0].pixels.data())) << c.name;
  }
  // A failure in the middle leaves the reader usable for the next picture.
  const std::vector<uint8_t> garbage = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x01, 0x02, 0x03};
  // The frame header gives its length as 1, less than the 2 bytes of the length field itself, so
  // opening must fail. The next open follows with no Finish in between.
  EXPECT_FALSE(reader.OpenMemory(garbage.data(), garbage.size()));
  const BandCase c{"After", 16, 16, 3, false, false, 0, 16, false};
  const std::vector<uint8_t> file = MakeFile(c);
  std::vector<uint32_t> words;
  int32_t w = 0, h = 0;
  EXPECT_TRUE(ReadAllRows(reader, file, c, &words, &w, &h));
}

// A stream without quantisation tables of its own is refused by a fresh
// decoder; a reused reader must not decode it with the tables of the
// picture before (the bytes written for a file would then depend on which
// picture the same worker read last).
TEST(JpegBandReader, NoTablesAreLeftOverFromThePreviousPicture) {
  const BandCase c{"First", 16, 16, 3, false, false, 0, 16, false};
  const std::vector<uint8_t> first = MakeFile(c);
  std::vector<uint8_t> withoutTables;
  // Walks the segments after the two-byte start marker. Each is 0xFF, a marker byte and a
  // big-endian length that counts its own two bytes, so a length of 0x0043 puts the end 2 + 67
  // bytes after pos.
  for (size_t pos = 2; pos + 4 <= first.size();) {
    const size_t end = pos + 2 + ((size_t{first[pos + 2]} << 8) | first[pos + 3]);
    // The entropy-coded data after the scan header has no length field, so the walk stops here and
    // the rest is copied as it is.
    if (first[pos + 1] == 0xDA) {
      withoutTables.insert(withoutTables.end(), first.begin() + pos, first.end());
      break;
    }
    // 0xDB marks a quantisation table segment, the one kind that is left out.
    if (first[pos + 1] != 0xDB)
      withoutTables.insert(withoutTables.end(), first.begin() + pos, first.begin() + end);
    pos = end;
  }
  withoutTables.insert(withoutTables.begin(), {0xFF, 0xD8});
  std::vector<uint32_t> words;
  int32_t w = 0, h = 0;
  JpegBandReader fresh;
  // Shows that the stream really is undecodable by itself; without this the refusal by the reused
  // reader would prove nothing.
  ASSERT_FALSE(ReadAllRows(fresh, withoutTables, c, &words, &w, &h));

  JpegBandReader reused;
  ASSERT_TRUE(ReadAllRows(reused, first, c, &words, &w, &h));
  EXPECT_FALSE(ReadAllRows(reused, withoutTables, c, &words, &w, &h));
  // ReadAllRows has already called Finish, so the reason for the failure must outlast it.
  EXPECT_EQ(reused.failure(), DecodeFailure::kDamaged);
}

}  // namespace
}  // namespace vantrel::picture
