/*
 * Copies constant byte arrays linked into the program into new vectors, so a call costs a full
 * copy and the caller may alter or keep the result.
 */
#include "assets/embedded_assets.h"

#include <cstddef>

namespace vantrel::assets {

extern const uint8_t kSamplePhoto[];
extern const size_t kSamplePhotoSize;
extern const uint8_t kEmblem[];
extern const size_t kEmblemSize;
extern const uint8_t kIconPng[];
extern const size_t kIconPngSize;

std::vector<uint8_t> SamplePhoto() { return {kSamplePhoto, kSamplePhoto + kSamplePhotoSize}; }
std::vector<uint8_t> Emblem() { return {kEmblem, kEmblem + kEmblemSize}; }
std::vector<uint8_t> IconPng() { return {kIconPng, kIconPng + kIconPngSize}; }

}  // namespace vantrel::assets
