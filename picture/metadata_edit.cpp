/*
 * Reads orientation, date and thumbnail presence from EXIF blocks, and builds the metadata an
 * output carries from its background's. EditMetadataForOutput hands EXIF and XMP to one editor
 * each, which decodes the block, changes or erases tags and encodes it again; an ICC profile is
 * kept or dropped whole. WriteJpegMetadataMarkers then puts the result into a JPEG. Exceptions
 * from Exiv2's decoding and encoding end here, as a default value, a note or an XMP packet passed
 * on unchanged.
 */
#include "picture/metadata_edit.h"

#include <exiv2/error.hpp>
#include <exiv2/exif.hpp>
#include <exiv2/xmp_exiv2.hpp>

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>

#include <climits>
#include <cstring>
#include <exception>
#include <mutex>

namespace vantrel::picture {
namespace {

std::mutex xmpToolkitLock;

// Exiv2 calls this with the pointer given to XmpParser::initialize, so the cast must name the very
// type PrepareExiv2 passes there. The two calls, lockNow true and then false, come from Exiv2 as a
// pair, which is why no lock guard can be used.
void LockXmpToolkit(void* lock, bool lockNow) {
  auto* m = static_cast<std::mutex*>(lock);
  if (lockNow)
    m->lock();
  else
    m->unlock();
}

// Exiv2 writes its warnings to standard error unless told not to, and its
// XMP toolkit must be set up once, with a lock, before threads use it.
void PrepareExiv2() {
  static std::once_flag once;
  // Threads that arrive while the set-up runs wait here until it is done.
  std::call_once(once, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize(LockXmpToolkit, &xmpToolkitLock);
  });
}

// The EXIF block decoded; false when Exiv2 cannot read it or finds nothing.
bool DecodeExif(const std::vector<uint8_t>& exif, Exiv2::ExifData* data, Exiv2::ByteOrder* order) {
  // A TIFF header alone takes 8 bytes, so nothing shorter can be decoded; the upper limit keeps
  // the cast to uint32_t below from cutting the length.
  if (exif.size() < 8 || exif.size() > UINT32_MAX) return false;
  PrepareExiv2();
  try {
    *order = Exiv2::ExifParser::decode(*data, exif.data(), static_cast<uint32_t>(exif.size()));
  } catch (const std::exception&) {
    return false;
  }
  return !data->empty();
}

// The types ExifOrientation accepts as a whole number; a rational or text value is refused even
// where it could be converted.
bool IsIntegerType(Exiv2::TypeId type) {
  return type == Exiv2::unsignedShort || type == Exiv2::unsignedLong ||
         type == Exiv2::unsignedByte || type == Exiv2::signedShort || type == Exiv2::signedLong;
}

// "YYYY:MM:DD..." as YYYYMMDD; nothing for anything else, an unset date
// or one with no such month or day (a camera's clock gone wrong), so that
// the file's own date is taken instead.
std::optional<std::string> DateDigits(const std::string& text) {
  // The length is tested first so that the indexes and the substr calls below stay inside the
  // text. "2023:07:09 14:05:00" gives "2023" + "07" + "09", that is "20230709"; the time is
  // ignored.
  if (text.size() < 10 || text[4] != ':' || text[7] != ':') return std::nullopt;
  std::string digits = text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  if (digits.compare(0, 4, "0000") == 0) return std::nullopt;
  // Every character is known to be a digit by now, so each pair gives 0 to 99: "07" is 0 * 10 + 7.
  const int month = (digits[4] - '0') * 10 + (digits[5] - '0');
  const int day = (digits[6] - '0') * 10 + (digits[7] - '0');
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  return digits;
}

// Sets a tag that is present to value; absent tags stay absent.
template <typename Data, typename Key, typename Value>
bool SetIfPresent(Data& data, const char* key, const Value& value) {
  auto it = data.findKey(Key(key));
  if (it == data.end()) return false;
  *it = value;
  // True even when the tag already held this value, so EditXmp then counts the packet as changed
  // and encodes it again.
  return true;
}

// Edits a decoded copy and fills out->exif only as the last step. A failure on the way leaves it
// empty with one note, and the background's own block is not touched.
void EditExif(const PictureMetadata& background, const MetadataChoice& choice, int32_t width,
              int32_t height, bool keepOrientation, OutputMetadata* out) {
  Exiv2::ExifData data;
  Exiv2::ByteOrder order = Exiv2::invalidByteOrder;
  if (!DecodeExif(background.exif, &data, &order)) {
    out->notes.push_back("its EXIF data cannot be read and is not kept");
    return;
  }
  try {
    if (!keepOrientation)
      SetIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(data, "Exif.Image.Orientation", uint16_t{1});
    SetIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(data, "Exif.Photo.PixelXDimension",
                                                  static_cast<uint32_t>(width));
    SetIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(data, "Exif.Photo.PixelYDimension",
                                                  static_cast<uint32_t>(height));
    // The embedded preview was made from the background, not from the output, and viewers that
    // trust it would show the old picture.
    Exiv2::ExifThumb(data).erase();
    if (choice.stripGps) {
      for (auto it = data.begin(); it != data.end();) {
        // GPSTag is the main directory's pointer to the GPS directory, so it goes together with
        // the GPSInfo entries. erase returns the entry after the removed one; stepping on as well
        // would skip an entry.
        if (it->groupName() == "GPSInfo" || it->key() == "Exif.Image.GPSTag")
          it = data.erase(it);
        else
          ++it;
      }
    }
    // The block is updated in place where Exiv2 can, else written anew.
    std::vector<uint8_t> block = background.exif;
    Exiv2::Blob blob;
    // Passing the order found by decode keeps the block's byte order. With wmIntrusive the new
    // structure is in blob; otherwise the edits were made inside block, which is why block is a
    // copy.
    const Exiv2::WriteMethod method = Exiv2::ExifParser::encode(
        blob, block.data(), static_cast<uint32_t>(block.size()), order, data);
    if (method == Exiv2::wmIntrusive) block.assign(blob.begin(), blob.end());
    // Anything shorter than a TIFF header is not passed on: exif then stays empty, without a note.
    if (block.size() >= 8) out->exif = std::move(block);
  } catch (const std::exception&) {
    out->exif.clear();
    out->notes.push_back("its EXIF data cannot be rewritten and is not kept");
  }
}

// Keeps the packet's original text unless a tag was set or erased. On failure xmp is left empty
// with a note, except that an unreadable packet is passed on as it is when the GPS data may stay.
void EditXmp(const PictureMetadata& background, const MetadataChoice& choice, int32_t width,
             int32_t height, bool keepOrientation, OutputMetadata* out) {
  PrepareExiv2();
  Exiv2::XmpData data;
  bool readable = false;
  try {
    // Decoding can fail by a nonzero code or by an exception; both leave readable false and meet
    // in the branch below.
    readable = Exiv2::XmpParser::decode(data, background.xmp) == 0;
  } catch (const std::exception&) {
  }
  if (!readable) {
    // It might hold the GPS position; it cannot be kept when that is to go.
    if (choice.stripGps)
      out->notes.push_back("its XMP data cannot be read and is not kept");
    else
      out->xmp = background.xmp;
    return;
  }
  bool changed = false;
  try {
    using Key = Exiv2::XmpKey;
    if (!keepOrientation)
      changed |= SetIfPresent<Exiv2::XmpData, Key>(data, "Xmp.tiff.Orientation", "1");
    changed |=
        SetIfPresent<Exiv2::XmpData, Key>(data, "Xmp.exif.PixelXDimension", std::to_string(width));
    changed |=
        SetIfPresent<Exiv2::XmpData, Key>(data, "Xmp.exif.PixelYDimension", std::to_string(height));
    if (choice.stripGps) {
      for (auto it = data.begin(); it != data.end();) {
        // rfind with position 0 can match only at the start, so this is a prefix test:
        // "Xmp.exif.GPSLatitude" goes, "Xmp.exif.PixelXDimension" stays.
        if (it->key().rfind("Xmp.exif.GPS", 0) == 0) {
          it = data.erase(it);
          changed = true;
        } else {
          ++it;
        }
      }
    }
    // With nothing set or erased the packet is copied byte for byte, which spares it a new
    // serialization.
    if (!changed) {
      out->xmp = background.xmp;
    } else if (Exiv2::XmpParser::encode(out->xmp, data) != 0) {
      // Cleared so that no partial text is written, and because EditMetadataForOutput adds the
      // extended segments whenever xmp is not empty.
      out->xmp.clear();
      out->notes.push_back("its XMP data cannot be rewritten and is not kept");
    }
  } catch (const std::exception&) {
    out->xmp.clear();
    out->notes.push_back("its XMP data cannot be rewritten and is not kept");
  }
}

// The data colour space of an ICC profile's header, bytes 16 to 19.
std::string IccColourSpace(const std::vector<uint8_t>& icc) {
  // An ICC header is 128 bytes long, and its signatures are padded to four characters: "RGB "
  // becomes "RGB" while "GRAY" stays whole. A shorter profile gives an empty string, which the
  // caller's note reports as "unknown".
  if (icc.size() < 128) return std::string();
  std::string space(reinterpret_cast<const char*>(icc.data() + 16), 4);
  while (!space.empty() && (space.back() == ' ' || space.back() == '\0')) space.pop_back();
  return space;
}

// Most payload bytes one marker holds (its length field counts itself).
constexpr size_t kMaxMarkerPayload = 65533;
constexpr char kExifHeader[] = "Exif\0";                       // 6 bytes with the final NUL
constexpr char kXmpHeader[] = "http://ns.adobe.com/xap/1.0/";  // 29 with the NUL

void WriteMarker(jpeg_compress_struct* cinfo, const char* header, size_t headerLength,
                 const uint8_t* data, size_t length) {
  // Left out without a word, since the marker's length field could not state the size. That allows
  // 65533 - 6 = 65527 bytes of EXIF and 65533 - 29 = 65504 bytes of XMP.
  if (headerLength + length > kMaxMarkerPayload) return;
  // The length announced here must be matched exactly by the bytes written in the two loops.
  jpeg_write_m_header(cinfo, JPEG_APP0 + 1, static_cast<unsigned int>(headerLength + length));
  for (size_t i = 0; i < headerLength; ++i)
    jpeg_write_m_byte(cinfo, static_cast<uint8_t>(header[i]));
  for (size_t i = 0; i < length; ++i) jpeg_write_m_byte(cinfo, data[i]);
}

}  // namespace

void WriteJpegMetadataMarkers(jpeg_compress_struct* cinfo, const OutputMetadata& metadata) {
  if (!metadata.exif.empty())
    WriteMarker(cinfo, kExifHeader, 6, metadata.exif.data(), metadata.exif.size());
  if (!metadata.xmp.empty())
    WriteMarker(cinfo, kXmpHeader, sizeof kXmpHeader,
                reinterpret_cast<const uint8_t*>(metadata.xmp.data()), metadata.xmp.size());
  // Each segment is a whole payload that already starts with its own header, hence the empty one
  // here.
  for (const std::vector<uint8_t>& segment : metadata.extendedXmp)
    if (!segment.empty()) WriteMarker(cinfo, "", 0, segment.data(), segment.size());
  // The library spreads a profile over as many APP2 markers as it needs, so the one-marker limit
  // does not apply; the test only guards the cast to unsigned int.
  if (!metadata.icc.empty() && metadata.icc.size() <= UINT_MAX)
    jpeg_write_icc_profile(cinfo, metadata.icc.data(),
                           static_cast<unsigned int>(metadata.icc.size()));
}

int32_t ExifOrientation(const std::vector<uint8_t>& exif) {
  Exiv2::ExifData data;
  Exiv2::ByteOrder order;
  if (!DecodeExif(exif, &data, &order)) return 1;
  try {
    const auto it = data.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    // Count and type are checked before the conversion, so a list of values or a fraction gives 1
    // rather than a number taken from part of it.
    if (it == data.end() || it->count() != 1 || !IsIntegerType(it->typeId())) return 1;
    const long value = it->toLong();
    return value >= 1 && value <= 8 ? static_cast<int32_t>(value) : 1;
  } catch (const std::exception&) {
    return 1;
  }
}

bool ExifHasThumbnail(const std::vector<uint8_t>& exif) {
  Exiv2::ExifData data;
  Exiv2::ByteOrder order;
  if (!DecodeExif(exif, &data, &order)) return false;
  try {
    // Exiv2 files the entries of IFD1 under the group name "Thumbnail"; one such entry is enough.
    for (const Exiv2::Exifdatum& d : data)
      if (d.groupName() == "Thumbnail") return true;
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<std::string> ExifDateTaken(const std::vector<uint8_t>& exif) {
  Exiv2::ExifData data;
  Exiv2::ByteOrder order;
  if (!DecodeExif(exif, &data, &order)) return std::nullopt;
  try {
    // Tried in order of preference. A first tag that is present but unusable, such as "0000:00:00
    // 00:00:00", still lets the second one be tried.
    for (const char* key : {"Exif.Photo.DateTimeOriginal", "Exif.Image.DateTime"}) {
      const auto it = data.findKey(Exiv2::ExifKey(key));
      if (it == data.end()) continue;
      if (std::optional<std::string> date = DateDigits(it->toString())) return date;
    }
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

OutputMetadata EditMetadataForOutput(const PictureMetadata& background,
                                     const MetadataChoice& choice, int32_t width, int32_t height,
                                     bool keepOrientation) {
  OutputMetadata out;
  // strip outranks stripGps and gives an empty result without notes, as nothing was lost against
  // the caller's wish.
  if (choice.strip) return out;
  if (!background.exif.empty()) EditExif(background, choice, width, height, keepOrientation, &out);
  if (!background.xmp.empty()) {
    EditXmp(background, choice, width, height, keepOrientation, &out);
    // The extended segments belong to the main packet.
    if (!out.xmp.empty()) out.extendedXmp = background.extendedXmp;
  }
  if (!background.icc.empty()) {
    const std::string space = IccColourSpace(background.icc);
    // The comparison relies on IccColourSpace having removed the padding.
    if (space == "RGB")
      out.icc = background.icc;
    else
      out.notes.push_back("its colour profile is for " +
                          (space.empty() ? std::string("unknown") : space) +
                          " pictures, not RGB like the output, and is not kept");
  }
  return out;
}

}  // namespace vantrel::picture
