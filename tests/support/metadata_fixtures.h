// EXIF blocks, XMP packets and colour profiles for the metadata tests:
// made and read back through Exiv2, the library the program edits them
// with, and a small RGB profile written byte by byte.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::testing {

struct ExifFixture {
  std::optional<uint32_t> orientation;  // Exif.Image.Orientation, stored as SHORT
  bool asciiOrientation = false;        // store the orientation as text instead (damaged)
  bool gps = false;                     // a GPS position
  bool thumbnail = false;               // an IFD1 JPEG thumbnail
  std::string dateTaken;                // DateTimeOriginal "YYYY:MM:DD HH:MM:SS"
  std::string make = "Vantrel Test Camera";
  bool bigEndian = false;
};

// The TIFF structure of the block (as after "Exif\0\0").
std::vector<uint8_t> MakeExif(const ExifFixture& fixture);

// Every tag of a block, key -> value as text; empty when Exiv2 cannot read it.
std::map<std::string, std::string> ReadExifTags(const std::vector<uint8_t>& exif);

// An XMP packet with a creator, an orientation and, when gps, a position.
std::string MakeXmp(std::optional<int> orientation, bool gps);
// Every property of a packet, key -> value; empty when it cannot be read.
std::map<std::string, std::string> ReadXmpProperties(const std::string& packet);

// A small ICC profile header-only profile of the given data colour space
// ("RGB ", "GRAY", "CMYK"), with a marker byte pattern from seed so that
// two profiles differ.
std::vector<uint8_t> MakeIccProfile(const char* colourSpace, uint8_t seed);

}  // namespace vantrel::testing
