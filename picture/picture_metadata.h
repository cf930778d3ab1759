// What a photograph carries besides its pixels: the EXIF block, the XMP
// packet, the colour profile, and for a JPEG how it was compressed. Read
// from the file's bytes without decoding any pixels; the EXIF and XMP are
// edited for an output only through Exiv2 (picture/metadata_edit.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::picture {

// JPEG chroma subsampling: the luma sampling factors against chroma 1 x 1.
struct ChromaSubsampling {
  uint8_t horizontal = 2;
  uint8_t vertical = 2;
  friend bool operator==(const ChromaSubsampling&, const ChromaSubsampling&) = default;
};
inline constexpr ChromaSubsampling kSubsampling444{1, 1};
inline constexpr ChromaSubsampling kSubsampling422{2, 1};
inline constexpr ChromaSubsampling kSubsampling420{2, 2};

struct PictureMetadata {
  // The EXIF block as a TIFF structure (after the "Exif\0\0" of a JPEG's
  // APP1; a PNG's eXIf chunk), as stored. Empty: none.
  std::vector<uint8_t> exif;
  // The main XMP packet (JPEG APP1 "http://ns.adobe.com/xap/1.0/", PNG iTXt
  // "XML:com.adobe.xmp"). Empty: none.
  std::string xmp;
  // A JPEG's extended XMP segments, whole APP1 payloads as stored; they
  // hold nothing an output changes, so they go out as they came.
  std::vector<std::vector<uint8_t>> extendedXmp;
  // The ICC colour profile (JPEG APP2 chunks joined, PNG iCCP). Empty: none.
  std::vector<uint8_t> icc;
  // JPEG only: the quality its quantization tables show, estimated as
  // ImageMagick estimates it, and its chroma subsampling (three-component
  // pictures whose sampling an output can repeat).
  std::optional<int32_t> jpegQuality;
  std::optional<ChromaSubsampling> jpegSubsampling;
  // True when the headers were read to the picture data (a JPEG's first
  // scan, a PNG's first IDAT): nothing of the above can follow. False for a
  // file cut short inside them, and for kinds without such metadata.
  bool headersRead = false;
};

// Reads what a JPEG or PNG file carries before its picture data; anything
// else, or damaged headers, give what was found up to there (often nothing).
// A cut-short file is fine: only the headers are looked at.
PictureMetadata ReadPictureMetadata(const uint8_t* data, size_t size);

// The bytes first read from a file's head for its headers: enough for the
// markers of almost every photograph.
inline constexpr size_t kPictureHeadBytes = size_t{64} << 10;

// The metadata of a picture file open at fd (read with pread, so its
// offset stays), from as much of its head as its headers take: the first
// 64 KB, doubled while a JPEG's or PNG's headers go on, up to 64 MB.
PictureMetadata ReadPictureFileMetadata(int fd);
// The same for a regular file by name; nothing when it cannot be opened.
PictureMetadata ReadPictureFileMetadata(const std::string& path);

// The quality ImageMagick reports for a JPEG whose first two (or only one,
// for greyscale) quantization tables are luma and chroma: the tables' sum
// and four of their entries are matched against those of libjpeg's
// standard tables at each quality from 1 to 100. Tables in natural order,
// 64 entries each. Nothing when no quality fits.
std::optional<int32_t> EstimateJpegQuality(const uint16_t* luma, const uint16_t* chroma,
                                           uint64_t sumOfAllTables);

}  // namespace vantrel::picture
