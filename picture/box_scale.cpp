// Area-averaging (box filter) scaling, separable: each source row is first
// scaled horizontally, then output rows average the scaled rows they cover.
// An output pixel's weight for a source pixel is the share of its area that
// the source pixel covers. Overlaps are exact integers (a source pixel spans
// the output size, an output pixel the source size); the shares are then
// held in 0.16 fixed point, adding up to exactly 1 per output pixel, so no
// division is needed per pixel and a uniform colour stays exactly.
#include "picture/box_scale.h"

#include <algorithm>
#include <new>
#include <vector>

namespace vantrel::picture {
namespace {

constexpr uint32_t kOne = 1u << 16;  // weight 1.0

// Which source pixels one output pixel covers, and by how much.
struct Span {
  int32_t first = 0;   // first source index
  int32_t count = 0;   // number of source pixels
  size_t weights = 0;  // offset into the weight list
};

// Spans for scaling n source pixels to m output pixels.
void BuildSpans(int64_t n, int64_t m, std::vector<Span>& spans, std::vector<uint32_t>& weights) {
  spans.resize(static_cast<size_t>(m));
  weights.clear();
  weights.reserve(static_cast<size_t>(n + m));
  for (int64_t x = 0; x < m; ++x) {
    const int64_t begin = x * n, end = (x + 1) * n;
    const int64_t first = begin / m, last = (end - 1) / m;
    Span& s = spans[static_cast<size_t>(x)];
    s.first = static_cast<int32_t>(first);
    s.count = static_cast<int32_t>(last - first + 1);
    s.weights = weights.size();
    // Shares of the output pixel's area (n in all): differences of the
    // rounded running total, so they never go negative and add up to
    // exactly kOne.
    int64_t covered = 0, previous = 0;
    for (int64_t i = first; i <= last; ++i) {
      covered += std::min((i + 1) * m, end) - std::max(i * m, begin);
      const int64_t total = (covered * kOne + n / 2) / n;
      weights.push_back(static_cast<uint32_t>(total - previous));
      previous = total;
    }
  }
}

}  // namespace

bool BoxScale(const uint32_t* src, int32_t sw, int32_t sh, uint32_t* dst, int32_t dw, int32_t dh) {
  if (!src || !dst || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return false;
  if (sw == dw && sh == dh) {
    const size_t n = static_cast<size_t>(sw) * static_cast<size_t>(sh);
    for (size_t i = 0; i < n; ++i) dst[i] = src[i] & 0x00FFFFFFu;
    return true;
  }
  try {
    std::vector<Span> columns, rows;
    std::vector<uint32_t> columnWeights, rowWeights;
    BuildSpans(sw, dw, columns, columnWeights);
    BuildSpans(sh, dh, rows, rowWeights);

    // One source row scaled horizontally: blue, green, red per output
    // column in 8.8 fixed point (at most 255 * 256).
    const size_t channels = static_cast<size_t>(dw) * 3;
    std::vector<uint32_t> scaled(channels);
    int32_t scaledRow = -1;
    auto scaleRow = [&](int32_t j) {
      if (j == scaledRow) return;
      const uint32_t* s = src + static_cast<size_t>(j) * static_cast<size_t>(sw);
      uint32_t* out = scaled.data();
      for (int32_t x = 0; x < dw; ++x, out += 3) {
        const Span& span = columns[static_cast<size_t>(x)];
        const uint32_t* w = columnWeights.data() + span.weights;
        const uint32_t* p = s + span.first;
        uint32_t b = 0, g = 0, r = 0;  // at most 255 * 2^16
        for (int32_t i = 0; i < span.count; ++i) {
          b += w[i] * (p[i] & 0xFF);
          g += w[i] * ((p[i] >> 8) & 0xFF);
          r += w[i] * ((p[i] >> 16) & 0xFF);
        }
        out[0] = (b + 128) >> 8;
        out[1] = (g + 128) >> 8;
        out[2] = (r + 128) >> 8;
      }
      scaledRow = j;
    };

    std::vector<uint32_t> sums(channels);  // at most 255 * 256 * 2^16 < 2^32
    for (int32_t y = 0; y < dh; ++y) {
      const Span& span = rows[static_cast<size_t>(y)];
      const uint32_t* w = rowWeights.data() + span.weights;
      std::fill(sums.begin(), sums.end(), 0u);
      for (int32_t i = 0; i < span.count; ++i) {
        scaleRow(span.first + i);
        const uint32_t weight = w[i];
        const uint32_t* h = scaled.data();
        uint32_t* acc = sums.data();
        for (size_t c = 0; c < channels; ++c) acc[c] += weight * h[c];
      }
      uint32_t* out = dst + static_cast<size_t>(y) * static_cast<size_t>(dw);
      const uint32_t* s = sums.data();
      for (int32_t x = 0; x < dw; ++x, s += 3) {
        // Rounded to 8 bits; the sum plus a half stays below 2^32.
        const uint32_t b = (s[0] + (1u << 23)) >> 24;
        const uint32_t g = (s[1] + (1u << 23)) >> 24;
        const uint32_t r = (s[2] + (1u << 23)) >> 24;
        out[x] = (r << 16) | (g << 8) | b;
      }
    }
  } catch (const std::bad_alloc&) {
    // Out of memory for the work rows, all taken before any output row.
    return false;
  }
  return true;
}

}  // namespace vantrel::picture
