// Shared pieces of the reader tests: damaged copies of a good file, and
// files from other programs compared with the picture those programs decode.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "picture/decode.h"
#include "tests/support/fixture_writers.h"

namespace vantrel::testing {

// Copies of a good file, each changed by one named edit: a table of files
// a reader must refuse.
class EditedCopies {
 public:
  struct Case {
    const char* name;
    Bytes bytes;
  };

  explicit EditedCopies(Bytes base) : base_(std::move(base)) {}

  // A copy of the good file that edit(Bytes&) changes.
  template <typename Edit>
  void operator()(const char* name, Edit edit) {
    Bytes b = base_;
    edit(b);
    cases_.push_back({name, std::move(b)});
  }
  // A file made otherwise, for the same table.
  void Add(const char* name, Bytes bytes) { cases_.push_back({name, std::move(bytes)}); }

  const std::vector<Case>& cases() const { return cases_; }

 private:
  Bytes base_;
  std::vector<Case> cases_;
};

// For each name, decodes VANTREL_TEST_DATA/<name><extension> with decode
// (Bytes -> std::optional<StillPicture>) and compares it with <name>.ppm,
// the picture the writing program itself decodes from the file: the same
// size, and every pixel the same or, with a tolerance, each colour channel
// within it.
template <typename Decode>
void ExpectFilesMatchTheirReference(std::initializer_list<const char*> names,
                                    const std::string& extension, Decode decode,
                                    int channelTolerance = 0) {
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string base = std::string(VANTREL_TEST_DATA) + "/" + name;
    const std::optional<Ppm> reference = ReadPpm(base + ".ppm");
    ASSERT_TRUE(reference);
    const std::optional<picture::StillPicture> p = decode(ReadWholeFile(base + extension));
    ASSERT_TRUE(p);
    ASSERT_EQ(p->width, reference->width);
    ASSERT_EQ(p->height, reference->height);
    if (channelTolerance == 0) {
      EXPECT_EQ((std::vector<uint32_t>{p->pixels.begin(), p->pixels.end()}), reference->pixels);
      continue;
    }
    auto near = [channelTolerance](uint32_t a, uint32_t b) {
      for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d < -channelTolerance || d > channelTolerance) return false;
      }
      return true;
    };
    for (size_t i = 0; i < reference->pixels.size(); ++i) {
      ASSERT_TRUE(near(p->pixels[i], reference->pixels[i]))
          << "pixel " << i << ": " << std::hex << p->pixels[i] << " vs " << reference->pixels[i];
    }
  }
}

}  // namespace vantrel::testing
