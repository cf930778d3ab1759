/*
 * Builds small metadata blocks for tests and turns such blocks back into plain key/value maps. The
 * EXIF and XMP makers fill an Exiv2 container and encode it; the readers decode into such a
 * container and copy its entries out as text, giving an empty map for empty or undecodable input.
 * The EXIF pair also mutes Exiv2's global log level and leaves it muted. The ICC profile is laid
 * out by hand, with no library.
 */
#include "tests/support/metadata_fixtures.h"

#include <exiv2/error.hpp>
#include <exiv2/exif.hpp>
#include <exiv2/xmp_exiv2.hpp>

#include <cstring>
#include <exception>

namespace vantrel::testing {
namespace {

// b must already hold at least at + 4 bytes, as nothing is checked or grown here.
void PutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

}  // namespace

std::vector<uint8_t> MakeExif(const ExifFixture& f) {
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  Exiv2::ExifData data;
  data["Exif.Image.Make"] = f.make;
  data["Exif.Image.Model"] = std::string("Fixture");
  if (f.orientation) {
    if (f.asciiOrientation) {
      // Assigning a string through data[...] would convert it to the tag's default SHORT, so a
      // typed value is added to keep the text.
      Exiv2::AsciiValue text;
      text.read(std::to_string(*f.orientation));
      data.add(Exiv2::ExifKey("Exif.Image.Orientation"), &text);
    } else
      data["Exif.Image.Orientation"] = static_cast<uint16_t>(*f.orientation);
  }
  if (!f.dateTaken.empty()) data["Exif.Photo.DateTimeOriginal"] = f.dateTaken;
  data["Exif.Photo.PixelXDimension"] = uint32_t{4000};
  data["Exif.Photo.PixelYDimension"] = uint32_t{3000};
  if (f.gps) {
    data["Exif.GPSInfo.GPSVersionID"] = std::string("2 3 0 0");
    data["Exif.GPSInfo.GPSLatitudeRef"] = std::string("N");
    Exiv2::URationalValue lat;
    // Degrees, minutes and seconds as fractions: 2416/100 is 24.16 seconds, or 0.4027 minutes,
    // which matches the 48,51.4027N in MakeXmp.
    lat.read("48/1 51/1 2416/100");
    data.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), &lat);
    data["Exif.GPSInfo.GPSLongitudeRef"] = std::string("E");
    Exiv2::URationalValue lon;
    lon.read("2/1 17/1 4000/100");
    data.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude"), &lon);
  }
  if (f.thumbnail) {
    // Any bytes that start and end as a JPEG serve as the thumbnail.
    static const Exiv2::byte kThumb[] = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x02, 0xFF, 0xD9};
    Exiv2::ExifThumb(data).setJpegThumbnail(kThumb, sizeof kThumb);
  }
  Exiv2::Blob blob;
  Exiv2::ExifParser::encode(blob, f.bigEndian ? Exiv2::bigEndian : Exiv2::littleEndian, data);
  return std::vector<uint8_t>(blob.begin(), blob.end());
}

std::map<std::string, std::string> ReadExifTags(const std::vector<uint8_t>& exif) {
  std::map<std::string, std::string> tags;
  if (exif.empty()) return tags;
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  try {
    Exiv2::ExifData data;
    Exiv2::ExifParser::decode(data, exif.data(), static_cast<uint32_t>(exif.size()));
    for (const Exiv2::Exifdatum& d : data) tags[d.key()] = d.toString();
  } catch (const std::exception&) {
    // Drops tags copied before the exception, so a failed read gives no partial map.
    tags.clear();
  }
  return tags;
}

std::string MakeXmp(std::optional<int> orientation, bool gps) {
  Exiv2::XmpData data;
  data["Xmp.dc.creator"] = "Vantrel Fixture";
  if (orientation) data["Xmp.tiff.Orientation"] = std::to_string(*orientation);
  if (gps) {
    data["Xmp.exif.GPSLatitude"] = "48,51.4027N";
    data["Xmp.exif.GPSLongitude"] = "2,17.6667E";
  }
  std::string packet;
  Exiv2::XmpParser::encode(packet, data);
  return packet;
}

std::map<std::string, std::string> ReadXmpProperties(const std::string& packet) {
  std::map<std::string, std::string> props;
  if (packet.empty()) return props;
  Exiv2::XmpData data;
  if (Exiv2::XmpParser::decode(data, packet) != 0) return props;
  for (const Exiv2::Xmpdatum& d : data) props[d.key()] = d.toString();
  return props;
}

std::vector<uint8_t> MakeIccProfile(const char* colourSpace, uint8_t seed) {
  // Header (128 bytes), a tag count of 0, then filler that makes two
  // profiles tell apart.
  std::vector<uint8_t> p(128 + 4 + 64, 0);
  PutBe32(p, 0, static_cast<uint32_t>(p.size()));
  PutBe32(p, 8, 0x02100000);  // version 2.1
  std::memcpy(&p[12], "mntr", 4);
  // Four bytes are copied whatever the string's length, so a three-letter code needs its trailing
  // space.
  std::memcpy(&p[16], colourSpace, 4);
  std::memcpy(&p[20], "XYZ ", 4);
  std::memcpy(&p[36], "acsp", 4);
  // D50 illuminant in s15Fixed16.
  PutBe32(p, 68, 0x0000F6D6);
  // 1.0 is 0x00010000, so the X above is 0xF6D6 / 65536 = 0.9642 and the Z below 0xD32D / 65536 =
  // 0.8249.
  PutBe32(p, 72, 0x00010000);
  PutBe32(p, 76, 0x0000D32D);
  // Starts past the zero tag count at 128 to 131. The sum wraps at 256: seed 200 gives 332 - 256 =
  // 76 first.
  for (size_t i = 132; i < p.size(); ++i) p[i] = static_cast<uint8_t>(seed + i);
  return p;
}

}  // namespace vantrel::testing
