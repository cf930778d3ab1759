// What a picture file says it is, read from its headers alone, before any
// pixel is decoded: enough to know how much memory decoding it may take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vantrel::picture {

struct DeclaredSize {
  int64_t width = 0;
  int64_t height = 0;
  uint64_t frames = 1;  // images of a GIF; 1 for every other kind
};

// The size a file of any kind the decoders read declares; nullopt when its
// kind is unknown or its header is cut short.
std::optional<DeclaredSize> ReadDeclaredSize(const uint8_t* data, size_t size);

// Most bytes the decoded image of such a file can hold: four bytes a pixel
// for every frame and the working screen of a GIF, within the decoders'
// limits (so a declared size beyond them costs only what they allow).
uint64_t DecodedBytesBound(const DeclaredSize& size);

}  // namespace vantrel::picture
