// The EXIF and XMP of a photograph read and edited through Exiv2, never by
// hand: its orientation and date taken, and what a stamped output carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture/picture_metadata.h"

struct jpeg_compress_struct;

namespace vantrel::picture {

// The orientation tag (IFD0 0x0112) of an EXIF block, 1 to 8; 1 when the
// block or the tag is missing, damaged, of the wrong type or out of range.
int32_t ExifOrientation(const std::vector<uint8_t>& exif);

// True when an EXIF block holds a thumbnail (IFD1); false also when the
// block cannot be read.
bool ExifHasThumbnail(const std::vector<uint8_t>& exif);

// The date the photograph was taken (DateTimeOriginal, else DateTime) as
// YYYYMMDD; nothing when the block has no readable date.
std::optional<std::string> ExifDateTaken(const std::vector<uint8_t>& exif);

// What an output keeps of its background's metadata.
struct MetadataChoice {
  bool strip = false;     // nothing at all
  bool stripGps = false;  // everything but the GPS data
};

// The metadata an output carries, ready for the writers.
struct OutputMetadata {
  std::vector<uint8_t> exif;                      // TIFF structure, without the "Exif\0\0" of APP1
  std::string xmp;                                // main packet
  std::vector<std::vector<uint8_t>> extendedXmp;  // whole APP1 payloads
  std::vector<uint8_t> icc;
  // Why something the background carried is not kept (one line each, no
  // name of the file), for the caller to report.
  std::vector<std::string> notes;
  bool empty() const { return exif.empty() && xmp.empty() && extendedXmp.empty() && icc.empty(); }
};

// The background's metadata edited for an output of width x height pixels
// that are upright: orientation set to 1 (EXIF, and the XMP's tiff
// orientation), the stale thumbnail removed, the pixel dimensions of the
// EXIF updated; with stripGps the GPS data of the EXIF and XMP removed, with
// strip nothing kept. keepOrientation leaves the orientation as it was, for
// outputs whose pixels stay as the background stored them. An EXIF block
// Exiv2 cannot read is dropped (with a note); an XMP packet it cannot read
// is kept as it was unless something in it had to change. Only an RGB
// colour profile is kept: the output's pixels are RGB.
OutputMetadata EditMetadataForOutput(const PictureMetadata& background,
                                     const MetadataChoice& choice, int32_t width, int32_t height,
                                     bool keepOrientation = false);

// Writes the metadata's markers into a JPEG being compressed, right after
// jpeg_start_compress (or jpeg_write_coefficients): APP1 EXIF, APP1 XMP and
// its extended segments with jpeg_write_marker, the profile with
// jpeg_write_icc_profile. An EXIF block or XMP packet too large for one
// marker is left out. Library errors go to the caller's error handler, as
// from any libjpeg call; nothing here needs unwinding.
//
// Writers that copy a background JPEG at the coefficient level use this
// too, so that their outputs keep what the others keep (--strip,
// --strip-gps, no stale thumbnail): leave out the background's APP1 and
// APP2 markers, copy the others (APP0, APP3 to APP15, COM) as they are, and
// write these instead. ReadPictureMetadata(file) then
// EditMetadataForOutput(background, choice, width, height, keepOrientation)
// give the metadata, with keepOrientation true when the coefficients are
// copied as stored rather than turned upright (the tag then still says how
// to turn them).
void WriteJpegMetadataMarkers(jpeg_compress_struct* cinfo, const OutputMetadata& metadata);

}  // namespace vantrel::picture
