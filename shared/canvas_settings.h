// How the window's canvas is set up and what the editor puts on it. The
// window builds its canvas from these; vantrel-stamp sets up its own canvas
// the same way, so that both write the same bytes for the same picture.
#pragma once

#include <cstdint>

namespace vantrel::shared {

// Zoom in per mille at which a picture shows at its own size; the scale
// slider's top and start value.
inline constexpr int32_t kNaturalZoom = 1000;

// Layers of the two objects on the canvas: the watermark above the
// background.
inline constexpr int32_t kBackgroundLayer = 1;
inline constexpr int32_t kWatermarkLayer = 2;

// The canvas's border: a sunken 3-D edge.
inline constexpr int32_t kCanvasBorder = 1;

// Limit of a control's written place (either sign) and size; the canvas is
// held within it.
inline constexpr int32_t kControlSizeLimit = 32627;

// The face colour (0x00BBGGRR) the window's canvas takes from the style's
// button colour under Qt's default Fusion style. It shows only where the
// background itself is see-through; vantrel-stamp uses it there.
inline constexpr uint32_t kFaceColour = 0xEFEFEF;

}  // namespace vantrel::shared
