// Writing a picture handed out in bands of rows: BMP exactly as the canvas
// captures it (bottom row first), PNG (8-bit RGB, lossless) and JPEG of the
// same pixels. No whole-picture buffer is ever held.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vantrel::picture {

// Words per band asked of a source: 1 MB, small enough to stay in the cache
// from composition to the write, large enough to keep writes few.
inline constexpr int64_t kBandWords = int64_t{1} << 18;

// A picture made band by band, in words B, G, R, 0.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual int32_t width() const = 0;
  virtual int32_t height() const = 0;
  // Rows [top, bottom), full width, top row first; valid until the next
  // call. Null when they could not be made.
  virtual const uint32_t* Rows(int32_t top, int32_t bottom) = 0;
};

// Each writes the whole picture and returns true, or false with the reason.
bool WriteBmpBands(RowSource& picture, int fd, std::string* error);
bool WritePngBands(RowSource& picture, std::FILE* file, std::string* error);
bool WriteJpegBands(RowSource& picture, std::FILE* file, int32_t quality, std::string* error);

}  // namespace vantrel::picture
