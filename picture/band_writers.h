// Writing a picture handed out in bands of rows: BMP exactly as the canvas
// captures it (bottom row first), PNG (8-bit RGB, lossless) and JPEG of the
// same pixels. No whole-picture buffer is ever held.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "picture/metadata_edit.h"
#include "picture/picture_metadata.h"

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

// How a PNG or JPEG is written.
struct WriteOptions {
  int32_t quality = 92;                             // JPEG, 1 to 100
  ChromaSubsampling subsampling = kSubsampling420;  // JPEG
  // EXIF, XMP and colour profile to carry (JPEG APP1 and APP2; PNG eXIf,
  // iTXt "XML:com.adobe.xmp" and iCCP); none when null.
  const OutputMetadata* metadata = nullptr;
};

// Each writes the whole picture and returns true, or false with the reason.
bool WriteBmpBands(RowSource& picture, int fd, std::string* error);
bool WritePngBands(RowSource& picture, std::FILE* file, std::string* error,
                   const WriteOptions& options = {});
bool WriteJpegBands(RowSource& picture, std::FILE* file, std::string* error,
                    const WriteOptions& options = {});

}  // namespace vantrel::picture
