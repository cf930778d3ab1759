// PNG and JPEG files written in memory through libpng and libjpeg, for the
// decoder tests and benchmarks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::testing {

struct PngColour16 {
  uint8_t index = 0;
  uint16_t red = 0, green = 0, blue = 0, grey = 0;
};

// Metadata a fixture file carries, stored as given: a JPEG's APP1 "Exif"
// and XMP markers and APP2 profile, a PNG's eXIf, iTXt "XML:com.adobe.xmp"
// and iCCP chunks.
struct FixtureMetadata {
  std::vector<uint8_t> exif;  // TIFF structure
  std::string xmp;
  std::vector<uint8_t> icc;
};

struct PngFixture {
  uint32_t width = 1;
  uint32_t height = 1;
  int colourType = 2;  // PNG_COLOR_TYPE_*: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
  int bitDepth = 8;
  bool interlaced = false;
  // Rows as stored in the file (packed samples, 16-bit samples big-endian).
  std::vector<uint8_t> rows;
  std::vector<uint8_t> palette;            // r, g, b per entry
  std::vector<uint8_t> paletteAlpha;       // tRNS of a palette image
  std::optional<PngColour16> transparent;  // tRNS of a grey or RGB image
  std::optional<PngColour16> background;   // bKGD
  bool writeGamma = false;                 // gAMA 1/2.2 and cHRM of sRGB
  FixtureMetadata metadata;
};

// The whole file; an empty vector if libpng refused.
std::vector<uint8_t> WritePng(const PngFixture& fixture);

struct JpegFixture {
  uint32_t width = 1;
  uint32_t height = 1;
  int components = 3;  // 1 grey, 3 RGB, 4 CMYK
  int quality = 90;
  bool progressive = false;
  bool adobeMarker = true;       // only for CMYK: libjpeg writes one unless told not to
  std::vector<uint8_t> samples;  // width * height * components, rows top to bottom
  // Luma sampling factors against chroma 1 x 1 (three components only).
  int lumaH = 2, lumaV = 2;
  FixtureMetadata metadata;
  unsigned restartInterval = 0;  // in MCUs; 0 none
  bool arithmetic = false;
  // Markers written after the library's own and the metadata, in order:
  // marker code (JPEG_APP0 + n or JPEG_COM) and the bytes after the length.
  std::vector<std::pair<int, std::vector<uint8_t>>> markers;
};

std::vector<uint8_t> WriteJpeg(const JpegFixture& fixture);

// The quantized DCT coefficients of a JPEG as libjpeg reads them.
struct JpegCoefficients {
  struct Component {
    uint32_t blocksAcross = 0;  // the picture's own blocks, without MCU padding
    uint32_t blocksDown = 0;
    int h = 1, v = 1;             // sampling factors
    std::vector<int16_t> values;  // 64 per block, blocks row by row
    const int16_t* block(uint32_t bx, uint32_t by) const {
      return values.data() + (size_t{by} * blocksAcross + bx) * 64;
    }
  };
  uint32_t width = 0, height = 0;
  int maxH = 1, maxV = 1;
  std::vector<Component> components;  // empty on failure
};
JpegCoefficients ReadJpegCoefficients(const std::vector<uint8_t>& file);

// The APPn and COM markers of a JPEG in file order (code and bytes after
// the length), as they stand before the first scan.
std::vector<std::pair<int, std::vector<uint8_t>>> JpegMarkers(const std::vector<uint8_t>& file);

// libjpeg's own plain decode to RGB (or grey copied to three channels):
// width * height * 3 bytes, empty on failure.
std::vector<uint8_t> ReferenceJpegRgb(const std::vector<uint8_t>& file, uint32_t* width,
                                      uint32_t* height);

}  // namespace vantrel::testing
