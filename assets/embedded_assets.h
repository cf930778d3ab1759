// The pictures built into the programs.
#pragma once

#include <cstdint>
#include <vector>

namespace vantrel::assets {

// The canvas's sample photograph (500 x 667 JPEG).
std::vector<uint8_t> SamplePhoto();
// The template's stored emblem (100 x 100 RGBA PNG).
std::vector<uint8_t> Emblem();
// The program's icon (256 x 256 PNG).
std::vector<uint8_t> IconPng();

}  // namespace vantrel::assets
