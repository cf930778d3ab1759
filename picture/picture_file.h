// Reading a picture file whole, the one way every part of the program
// does it: only regular files, opened without blocking (a FIFO without a
// writer or a device cannot stall the caller), with the size known from the
// open file before any byte is read, and a limit no picture the decoders
// accept comes near.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "picture/image.h"

namespace vantrel::picture {

// Largest file read: a 32-bit BMP of the decoders' largest frame
// (kMaxFramePixels words, rows never wider than 4 bytes a pixel) with room
// for its headers, masks and palette. Anything bigger cannot decode.
inline constexpr uint64_t kMaxPictureFileBytes = kMaxFramePixels * 4 + (uint64_t{1} << 20);

// The whole content of the regular file at path, or nothing with the reason
// in *error (when error is not null): the system's text for a file that
// cannot be opened, "it is a folder", "not a regular file", "too large to be
// a picture", "the file is empty". The length is taken when the file is
// opened; a file that shrinks meanwhile gives the bytes that arrived.
std::optional<PictureBytes> ReadPictureFile(const std::string& path, std::string* error = nullptr);

// True when something (file or folder) exists at path.
bool PathExists(const std::string& path);

}  // namespace vantrel::picture
