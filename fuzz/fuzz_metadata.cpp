// Any bytes as a picture file's metadata, and as an EXIF block, an XMP
// packet and a colour profile handed to the editing for an output.
#include <cstddef>
#include <cstdint>
#include <string>

#include "picture/metadata_edit.h"
#include "picture/picture_metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel::picture;
  const PictureMetadata file = ReadPictureMetadata(data, size);
  PictureMetadata bytesAsMetadata;
  bytesAsMetadata.exif.assign(data, data + size);
  bytesAsMetadata.xmp.assign(reinterpret_cast<const char*>(data), size);
  bytesAsMetadata.icc.assign(data, data + size);
  const PictureMetadata& raw = bytesAsMetadata;
  for (const PictureMetadata* m : {&file, &raw}) {
    const int32_t orientation = ExifOrientation(m->exif);
    if (orientation < 1 || orientation > 8) __builtin_trap();
    (void)ExifDateTaken(m->exif);
    for (const bool stripGps : {false, true}) {
      MetadataChoice choice;
      choice.stripGps = stripGps;
      (void)EditMetadataForOutput(*m, choice, 640, 480);
    }
  }
  return 0;
}
