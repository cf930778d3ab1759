// The value of a control property, and the colour value that means "none".
// Every layer that reads or writes properties by number (the canvas and its
// template, the editor, the window's controls) uses these, so a value
// handed from one to the next needs no conversion.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vantrel::shared {

// Integer (a colour as its bit pattern), truth value, text, or bytes
// (pictures, sounds, fonts), as the property's kind says.
using PropertyValue = std::variant<int32_t, bool, std::string, std::vector<uint8_t>>;

// A colour value 0x00BBGGRR, or this for "no colour" (no transparent
// colour, no back colour: the face colour shows).
inline constexpr uint32_t NoColour = 0xFF000000u;

}  // namespace vantrel::shared
