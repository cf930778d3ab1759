// PNG and JPEG files written in memory through libpng and libjpeg, for the
// decoder tests and benchmarks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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
  std::vector<uint8_t> palette;       // r, g, b per entry
  std::vector<uint8_t> paletteAlpha;  // tRNS of a palette image
  std::optional<PngColour16> transparent;  // tRNS of a grey or RGB image
  std::optional<PngColour16> background;   // bKGD
  bool writeGamma = false;  // gAMA 1/2.2 and cHRM of sRGB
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
  bool adobeMarker = true;  // only for CMYK: libjpeg writes one unless told not to
  std::vector<uint8_t> samples;  // width * height * components, rows top to bottom
  // Luma sampling factors against chroma 1 x 1 (three components only).
  int lumaH = 2, lumaV = 2;
  FixtureMetadata metadata;
};

std::vector<uint8_t> WriteJpeg(const JpegFixture& fixture);

// libjpeg's own plain decode to RGB (or grey copied to three channels):
// width * height * 3 bytes, empty on failure.
std::vector<uint8_t> ReferenceJpegRgb(const std::vector<uint8_t>& file, uint32_t* width,
                                      uint32_t* height);

}  // namespace vantrel::testing
