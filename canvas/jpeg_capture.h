// The JPEG counterpart of CartoonBox::CaptureRegion, for the window's
// "JPG文件" save: the composition of a client rectangle written as a JPEG
// file image in memory, band by band, by the JPEG writer the batch stamper
// uses. The one place the window's JPEG bytes are made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::canvas {

class CartoonBox;

// The client rectangle (cut to the client area) of the canvas, composed as
// the BMP capture composes it, as the bytes of a JPEG file of the given
// quality (1..100). It carries the EXIF (orientation 1, no thumbnail, its
// size brought up to date), XMP and RGB colour profile of the picture file
// metadataFrom, read from the file's head when saving, as vantrel-stamp's
// outputs do; nothing of them when metadataFrom is empty or unreadable.
// Empty bytes for an empty rectangle or on any failure.
std::vector<uint8_t> CaptureRegionAsJpeg(CartoonBox& box, int32_t x, int32_t y, int32_t width,
                                         int32_t height, int32_t quality,
                                         const std::string& metadataFrom = std::string());

// The background JPEG file (the picture of the canvas object backgroundId)
// with the object watermarkId stamped on block by block, as the canvas
// composes it: placed where it stands on the background, blended with its
// alpha and its frame's transparent colour, turned into the file's stored
// frame when the file is stored turned. Empty bytes when the canvas does not
// show the whole picture at natural size or the file cannot be stamped so.
std::vector<uint8_t> StampJpegBlocksOnCanvas(CartoonBox& box,
                                             const std::vector<uint8_t>& background,
                                             int32_t backgroundId, int32_t watermarkId);

}  // namespace vantrel::canvas
