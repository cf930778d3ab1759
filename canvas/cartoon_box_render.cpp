// CartoonBox drawing: the background surface, the composition of a client
// rectangle (RenderRegion) and its capture as a 32-bit BMP (CaptureRegion).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

#include "canvas/cartoon_box.h"
#include "canvas/cartoon_box_impl.h"
#include "picture/blend.h"
#include "picture/bmp_writer.h"
#include "picture/box_scale.h"
#include "picture/decode.h"

namespace vantrel::canvas {

namespace {

void FillWords(uint32_t* p, size_t n, uint32_t value) { std::fill(p, p + n, value); }

// Copies the pw x ph picture onto the cw x ch surface with its top-left
// corner at (ox, oy), cut at the surface edges.
void Blit(const uint32_t* picture, int32_t pw, int32_t ph, uint32_t* surface, int32_t cw,
          int32_t ch, int64_t ox, int64_t oy) {
  const int64_t x0 = std::max<int64_t>(0, ox), x1 = std::min<int64_t>(cw, ox + pw);
  const int64_t y0 = std::max<int64_t>(0, oy), y1 = std::min<int64_t>(ch, oy + ph);
  if (x1 <= x0 || y1 <= y0) return;
  for (int64_t y = y0; y < y1; ++y)
    std::memcpy(surface + y * cw + x0, picture + (y - oy) * pw + (x0 - ox),
                static_cast<size_t>(x1 - x0) * sizeof(uint32_t));
}

}  // namespace

uint32_t CartoonBox::Impl::FillPixel() const {
  return picture::ColourToPixel(backColour == picture::NoColour ? host.FaceColour() : backColour);
}

void CartoonBox::Impl::RebuildBackground() {
  surfaceWidth = surfaceHeight = 0;
  int32_t cw = 0, ch = 0;
  ClientSize(&cw, &ch);
  builtWidth = cw;
  builtHeight = ch;
  // No surface for an empty client area, nor for one beyond the frame limit
  // or without memory for it (its composition then shows the plain fill
  // colour).
  if (!picture::FrameSizeAllowed(cw, ch)) {
    surface = picture::PixelBuffer();
    return;
  }
  // A buffer that holds the new size and is not far larger is reused:
  // fresh pages of a large allocation cost more than filling them.
  const size_t needed = static_cast<size_t>(cw) * static_cast<size_t>(ch);
  if (surface.size() < needed || surface.size() / 4 > needed) {
    surface = picture::PixelBuffer();
    try {
      surface = picture::PixelBuffer(needed);
    } catch (const std::bad_alloc&) {
      return;
    }
  }
  surfaceWidth = cw;
  surfaceHeight = ch;

  std::optional<picture::StillPicture> picture;
  if (!pic.empty()) picture = picture::DecodeStill(pic.data(), pic.size());
  if (picture && (picture->width <= 0 || picture->height <= 0 ||
                  picture->pixels.size() !=
                      static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height)))
    picture.reset();
  uint32_t* s = surface.data();
  const size_t n = needed;
  if (!picture) {
    FillWords(s, n, FillPixel());
    return;
  }
  const uint32_t* p = picture->pixels.data();
  const int32_t pw = picture->width, ph = picture->height;
  switch (picDrawMode) {
    case 1:
      // Without memory for the scaling the surface shows the fill colour.
      if (!picture::BoxScale(p, pw, ph, s, cw, ch)) FillWords(s, n, FillPixel());
      break;
    case 3:
      for (int32_t y = 0; y < ch; ++y) {
        const uint32_t* src = p + static_cast<size_t>(y % ph) * pw;
        uint32_t* row = s + static_cast<size_t>(y) * cw;
        for (int32_t x = 0; x < cw; x += pw)
          std::memcpy(row + x, src, static_cast<size_t>(std::min(pw, cw - x)) * sizeof(uint32_t));
      }
      break;
    default: {
      FillWords(s, n, FillPixel());
      const int64_t ox = picDrawMode == 2 ? (int64_t{cw} - pw) / 2 : 0;
      const int64_t oy = picDrawMode == 2 ? (int64_t{ch} - ph) / 2 : 0;
      Blit(p, pw, ph, s, cw, ch, ox, oy);
      break;
    }
  }
}

void CartoonBox::Impl::EnsureBackground() {
  int32_t cw = 0, ch = 0;
  ClientSize(&cw, &ch);
  if (cw != builtWidth || ch != builtHeight) RebuildBackground();
}

void CartoonBox::Impl::Compose(const ClientRect& rect, uint32_t colour, uint32_t* buffer) {
  const int32_t w = rect.right - rect.left;
  const int32_t h = rect.bottom - rect.top;
  if (colour == picture::NoColour) {
    const uint32_t fill = FillPixel();
    const int64_t x0 = std::clamp<int64_t>(rect.left, 0, surfaceWidth);
    const int64_t x1 = std::clamp<int64_t>(rect.right, 0, surfaceWidth);
    for (int32_t r = 0; r < h; ++r) {
      uint32_t* row = buffer + static_cast<size_t>(r) * w;
      const int64_t y = int64_t{rect.top} + r;
      if (y < 0 || y >= surfaceHeight || x1 <= x0) {
        FillWords(row, static_cast<size_t>(w), fill);
        continue;
      }
      FillWords(row, static_cast<size_t>(x0 - rect.left), fill);
      std::memcpy(row + (x0 - rect.left), surface.data() + y * surfaceWidth + x0,
                  static_cast<size_t>(x1 - x0) * sizeof(uint32_t));
      FillWords(row + (x1 - rect.left), static_cast<size_t>(rect.right - x1), fill);
    }
  } else {
    FillWords(buffer, static_cast<size_t>(w) * static_cast<size_t>(h),
              picture::ColourToPixel(colour));
  }

  for (const auto& object : objects) {
    const CanvasObject& o = *object;
    const picture::CanvasImage* image = o.usableImage();
    if (!o.visible || !image) continue;
    const int64_t X = static_cast<int64_t>(o.x), Y = static_cast<int64_t>(o.y);
    const int64_t left = std::max<int64_t>(X, rect.left);
    const int64_t top = std::max<int64_t>(Y, rect.top);
    const int64_t right = std::min<int64_t>(X + image->width, rect.right);
    const int64_t bottom = std::min<int64_t>(Y + image->height, rect.bottom);
    if (right <= left || bottom <= top) continue;
    const picture::ImageFrame& frame = o.shownFrame(*image);
    picture::BlendImage(buffer, w, h, frame.pixels.data(), image->width, image->height,
                        static_cast<int32_t>(left - rect.left),
                        static_cast<int32_t>(top - rect.top), static_cast<int32_t>(left - X),
                        static_cast<int32_t>(top - Y), static_cast<int32_t>(right - left),
                        static_cast<int32_t>(bottom - top), o.alpha, frame.transparentColour);
  }
  for (size_t i = 0, n = static_cast<size_t>(w) * static_cast<size_t>(h); i < n; ++i)
    buffer[i] &= 0x00FFFFFFu;
}

std::optional<RegionBuffer> CartoonBox::RenderRegion(const ClientRect& rect, uint32_t colour) {
  if (rect.empty()) return std::nullopt;
  const int64_t w = int64_t{rect.right} - rect.left;
  const int64_t h = int64_t{rect.bottom} - rect.top;
  // A region beyond the frame limit is not composed (nothing can show it).
  if (!picture::FrameSizeAllowed(w, h)) return std::nullopt;
  if (colour == picture::NoColour) impl_->EnsureBackground();
  RegionBuffer region;
  region.width = static_cast<int32_t>(w);
  region.height = static_cast<int32_t>(h);
  try {
    region.pixels = picture::PixelBuffer(static_cast<size_t>(w) * static_cast<size_t>(h));
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // no memory for the region: nothing to show
  }
  impl_->Compose(rect, colour, region.pixels.data());
  return region;
}

picture::PictureBytes CartoonBox::CaptureRegion(int32_t x, int32_t y, int32_t width, int32_t height,
                                                uint32_t colour) {
  int32_t cw = 0, ch = 0;
  impl_->ClientSize(&cw, &ch);
  const ClientRect rect = ClipToClient(x, y, width, height, cw, ch);
  if (rect.empty()) return {};
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (!picture::FrameSizeAllowed(w, h)) return {};
  const uint64_t rowBytes = uint64_t{4} * static_cast<uint32_t>(w);
  const uint64_t fileBytes = picture::kBmp32HeaderBytes + rowBytes * static_cast<uint32_t>(h);
  if (fileBytes > UINT32_MAX) return {};  // the file size field is 32 bits wide
  if (colour == picture::NoColour) impl_->EnsureBackground();

  // The same bytes as WriteBmp32 of RenderRegion(rect, colour), composed in
  // bands of rows from the bottom up and appended in file order, so the
  // rectangle is never held twice and the band stays in the cache.
  picture::PictureBytes out;
  const int32_t bandRows = std::max<int32_t>(1, static_cast<int32_t>((256 * 1024) / rowBytes));
  picture::PixelBuffer band;
  try {
    out.reserve(static_cast<size_t>(fileBytes));
    band =
        picture::PixelBuffer(static_cast<size_t>(w) * static_cast<size_t>(std::min(bandRows, h)));
  } catch (const std::bad_alloc&) {
    return {};  // no memory for the file: empty bytes, as for an empty rectangle
  }
  out.resize(picture::kBmp32HeaderBytes);
  picture::WriteBmp32Header(out.data(), w, h);
  for (int32_t bottom = rect.bottom; bottom > rect.top;) {
    const int32_t top = std::max(rect.top, bottom - bandRows);
    const int32_t rows = bottom - top;
    impl_->Compose(ClientRect{rect.left, top, rect.right, bottom}, colour, band.data());
    for (int32_t r = rows - 1; r >= 0; --r) {
      const auto* row = reinterpret_cast<const uint8_t*>(band.data() + static_cast<size_t>(r) * w);
      out.insert(out.end(), row, row + rowBytes);
    }
    bottom = top;
  }
  return out;
}

}  // namespace vantrel::canvas
