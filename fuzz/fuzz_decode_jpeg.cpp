// Any bytes as a JPEG (the start-of-image marker is put in front): the
// whole-picture decoder and the band reader must give the same words, row
// band by row band, for every stream the decoder takes within the small
// limits.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_limits.h"
#include "picture/decode.h"
#include "picture/jpeg_band_reader.h"
#include "picture/still_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel::picture;
  using vantrel::fuzzing::Check;
  std::vector<uint8_t> file = {0xFF, 0xD8};
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) file.clear();
  file.insert(file.end(), data, data + size);
  const DecodeLimits limits = vantrel::fuzzing::SmallLimits();

  DecodeFailure failure = DecodeFailure::kNone;
  const std::optional<StillPicture> whole =
      detail::DecodeJpeg(file.data(), file.size(), &failure, limits);
  Check(whole.has_value() == (failure == DecodeFailure::kNone));
  if (!whole) return 0;
  Check(whole->pixels.size() == size_t(whole->width) * size_t(whole->height));

  static JpegBandReader reader;  // reused from input to input, as a batch worker does
  Check(reader.OpenMemory(file.data(), file.size()));
  Check(reader.width() == whole->width && reader.height() == whole->height);
  const int32_t band = 7;  // not a multiple of the library's row groups
  std::vector<uint32_t> rows(size_t(whole->width) * band);
  for (int32_t top = 0; top < whole->height; top += band) {
    const int32_t count = whole->height - top < band ? whole->height - top : band;
    Check(reader.ReadRows(rows.data(), count));
    const uint32_t* expected = whole->pixels.data() + size_t(top) * size_t(whole->width);
    for (size_t i = 0; i < size_t(count) * size_t(whole->width); ++i) Check(rows[i] == expected[i]);
  }
  reader.Finish();
  return 0;
}
