// Blending of an image block onto a composition buffer. The object's alpha
// and the pixel's own transparency add up to o; o <= 0 copies the pixel,
// o >= 255 leaves the destination, anything between mixes each channel
// with weight 255 - o.
#include "picture/blend.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "picture/image.h"

namespace vantrel::picture {
namespace {

// d + MulDivRound(s - d, k, 255) for one channel, 1 <= k <= 254, without a
// division: for 0 <= t < 65535, t / 255 == (t + 1 + (t >> 8)) >> 8.
inline uint32_t MixChannel(int32_t d, int32_t s, int32_t k) {
  const int32_t v = s - d;
  const int32_t m = v >> 31;  // all ones when v is negative
  const int32_t magnitude = (v ^ m) - m;
  const int32_t t = magnitude * k + 127;
  const int32_t q = (t + 1 + (t >> 8)) >> 8;
  return static_cast<uint32_t>(d + ((q ^ m) - m));
}

inline uint32_t Mix(uint32_t d, uint32_t s, int32_t k) {
  const uint32_t b = MixChannel(d & 0xFF, s & 0xFF, k);
  const uint32_t g = MixChannel((d >> 8) & 0xFF, (s >> 8) & 0xFF, k);
  const uint32_t r = MixChannel((d >> 16) & 0xFF, (s >> 16) & 0xFF, k);
  return (d & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

// One pixel with the object's scale a in -255..254.
template <bool kHasTransparent>
inline void BlendOne(uint32_t& d, uint32_t s, int32_t a, uint32_t transparentPixel) {
  if (kHasTransparent && (s & 0x00FFFFFFu) == transparentPixel) return;
  const int32_t o = a + static_cast<int32_t>(s >> 24);
  if (o <= 0) {
    d = s;
  } else if (o < 255) {
    d = Mix(d, s, 255 - o);
  }
}

#if defined(__SSE2__)
// Four pixels at a time in 16-bit lanes. Weights are clamped to 0..255:
// weight 0 leaves the destination, 255 reproduces the source channels; the
// copy (o <= 0) and transparent-colour cases are then selected per pixel.
template <bool kHasTransparent>
void BlendRow(uint32_t* dst, const uint32_t* src, int32_t n, int32_t a, uint32_t transparentPixel) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i scale = _mm_set1_epi32(a);
  const __m128i c255 = _mm_set1_epi16(255);
  const __m128i c127 = _mm_set1_epi16(127);
  const __m128i c1 = _mm_set1_epi16(1);
  const __m128i lowMask = _mm_set1_epi32(0x00FFFFFF);
  const __m128i highMask = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m128i transparent = _mm_set1_epi32(static_cast<int32_t>(transparentPixel));
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i S = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i D = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128i o = _mm_add_epi32(scale, _mm_srli_epi32(S, 24));  // -255..509
    __m128i keep = _mm_cmpgt_epi32(o, _mm_set1_epi32(254));         // o >= 255
    if (kHasTransparent)
      keep = _mm_or_si128(keep, _mm_cmpeq_epi32(_mm_and_si128(S, lowMask), transparent));
    const __m128i copy = _mm_andnot_si128(keep, _mm_cmpgt_epi32(_mm_set1_epi32(1), o));
    const int keepBits = _mm_movemask_ps(_mm_castsi128_ps(keep));
    if (keepBits == 0xF) continue;
    const int copyBits = _mm_movemask_ps(_mm_castsi128_ps(copy));
    __m128i result;
    if (copyBits == 0xF) {
      result = S;
    } else {
      // Weight per pixel, spread over its four channel lanes.
      __m128i k = _mm_packs_epi32(o, o);
      k = _mm_min_epi16(_mm_max_epi16(_mm_sub_epi16(c255, k), zero), c255);
      k = _mm_unpacklo_epi16(k, k);
      const __m128i kLo = _mm_unpacklo_epi32(k, k), kHi = _mm_unpackhi_epi32(k, k);
      auto mix = [&](__m128i s16, __m128i d16, __m128i k16) {
        const __m128i v = _mm_sub_epi16(s16, d16);
        const __m128i m = _mm_srai_epi16(v, 15);
        const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(v, m), m);
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(magnitude, k16), c127);
        const __m128i q =
            _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, c1), _mm_srli_epi16(t, 8)), 8);
        return _mm_add_epi16(d16, _mm_sub_epi16(_mm_xor_si128(q, m), m));
      };
      const __m128i lo = mix(_mm_unpacklo_epi8(S, zero), _mm_unpacklo_epi8(D, zero), kLo);
      const __m128i hi = mix(_mm_unpackhi_epi8(S, zero), _mm_unpackhi_epi8(D, zero), kHi);
      const __m128i mixed = _mm_or_si128(_mm_and_si128(_mm_packus_epi16(lo, hi), lowMask),
                                         _mm_and_si128(D, highMask));
      result = _mm_or_si128(_mm_and_si128(copy, S), _mm_andnot_si128(copy, mixed));
      result = _mm_or_si128(_mm_and_si128(keep, D), _mm_andnot_si128(keep, result));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), result);
  }
  for (; i < n; ++i) BlendOne<kHasTransparent>(dst[i], src[i], a, transparentPixel);
}
#else
template <bool kHasTransparent>
void BlendRow(uint32_t* dst, const uint32_t* src, int32_t n, int32_t a, uint32_t transparentPixel) {
  for (int32_t i = 0; i < n; ++i) BlendOne<kHasTransparent>(dst[i], src[i], a, transparentPixel);
}
#endif

}  // namespace

uint32_t BlendPixel(uint32_t dest, uint32_t src, int64_t a, bool hasTransparent,
                    uint32_t transparentPixel) {
  if (hasTransparent && (src & 0x00FFFFFFu) == transparentPixel) return dest;
  const int64_t o = a + (src >> 24);
  if (o <= 0) return src;
  if (o >= 255) return dest;
  const int64_t k = 255 - o;
  uint32_t out = dest & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int64_t d = (dest >> shift) & 0xFF, s = (src >> shift) & 0xFF;
    out |= static_cast<uint32_t>(d + MulDivRound(s - d, k, 255)) << shift;
  }
  return out;
}

void BlendImage(uint32_t* dest, int32_t destWidth, int32_t destHeight, const uint32_t* frame,
                int32_t frameWidth, int32_t frameHeight, int32_t destX, int32_t destY, int32_t srcX,
                int32_t srcY, int32_t width, int32_t height, int32_t alpha,
                uint32_t transparentColour) {
  if (!dest || !frame || destWidth <= 0 || destHeight <= 0 || width <= 0 || height <= 0) return;
  // The block must lie inside the frame.
  int64_t sx = srcX, sy = srcY, w = width, h = height;
  if (sx < 0 || sy < 0 || sx + w > frameWidth || sy + h > frameHeight) return;
  // Cut what falls outside dest.
  int64_t dx = destX, dy = destY;
  if (dx < 0) {
    sx -= dx;
    w += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    h += dy;
    dy = 0;
  }
  w = std::min<int64_t>(w, destWidth - dx);
  h = std::min<int64_t>(h, destHeight - dy);
  if (w <= 0 || h <= 0) return;

  const int64_t a = MulDivRound(alpha, 255, 100);
  if (a >= 255) return;  // o >= 255 for every pixel: nothing is drawn
  // Below -255 every pixel is copied, exactly as at -255.
  const int32_t scale = static_cast<int32_t>(std::max<int64_t>(a, -255));
  const bool hasTransparent = transparentColour != NoColour;
  const uint32_t transparentPixel = ColourToPixel(transparentColour);
  const int32_t n = static_cast<int32_t>(w);
  for (int64_t y = 0; y < h; ++y) {
    uint32_t* drow = dest + static_cast<size_t>(dy + y) * static_cast<size_t>(destWidth) +
                     static_cast<size_t>(dx);
    const uint32_t* srow = frame + static_cast<size_t>(sy + y) * static_cast<size_t>(frameWidth) +
                           static_cast<size_t>(sx);
    if (hasTransparent) {
      BlendRow<true>(drow, srow, n, scale, transparentPixel);
    } else if (scale == -255) {
      std::memcpy(drow, srow, static_cast<size_t>(n) * sizeof(uint32_t));
    } else {
      BlendRow<false>(drow, srow, n, scale, transparentPixel);
    }
  }
}

}  // namespace vantrel::picture
