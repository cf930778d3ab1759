// Area-averaging (box filter) scaling, separable: each source row is first
// scaled horizontally, then output rows average the scaled rows they cover.
// Weights are the exact overlaps of source and output pixels, measured in
// units where a source pixel spans the output size and an output pixel the
// source size, so every weight is an integer.
#include "canvas/box_scale.h"

#include <algorithm>
#include <new>
#include <vector>

namespace vantrel::canvas {
namespace {

// Which source pixels one output pixel covers, and by how much.
struct Span {
  int32_t first = 0;  // first source index
  int32_t count = 0;  // number of source pixels
  size_t weights = 0; // offset into the weight list
};

// Spans for scaling n source pixels to m output pixels; the weights of one
// span add up to n.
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
    for (int64_t i = first; i <= last; ++i) {
      const int64_t overlap = std::min((i + 1) * m, end) - std::max(i * m, begin);
      weights.push_back(static_cast<uint32_t>(overlap));
    }
  }
}

}  // namespace

void BoxScale(const uint32_t* src, int32_t sw, int32_t sh, uint32_t* dst, int32_t dw, int32_t dh) {
  if (!src || !dst || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  if (sw == dw && sh == dh) {
    const size_t n = static_cast<size_t>(sw) * static_cast<size_t>(sh);
    for (size_t i = 0; i < n; ++i) dst[i] = src[i] & 0x00FFFFFFu;
    return;
  }
  try {
    std::vector<Span> columns, rows;
    std::vector<uint32_t> columnWeights, rowWeights;
    BuildSpans(sw, dw, columns, columnWeights);
    BuildSpans(sh, dh, rows, rowWeights);

    // One source row scaled horizontally: blue, green, red per output
    // column in 8.8 fixed point.
    const size_t channels = static_cast<size_t>(dw) * 3;
    std::vector<uint32_t> scaled(channels);
    int32_t scaledRow = -1;
    auto scaleRow = [&](int32_t j) {
      if (j == scaledRow) return;
      const uint32_t* s = src + static_cast<size_t>(j) * static_cast<size_t>(sw);
      const uint64_t half = static_cast<uint64_t>(sw) / 2;
      for (int32_t x = 0; x < dw; ++x) {
        const Span& span = columns[static_cast<size_t>(x)];
        const uint32_t* w = columnWeights.data() + span.weights;
        uint64_t b = 0, g = 0, r = 0;
        for (int32_t i = 0; i < span.count; ++i) {
          const uint32_t p = s[span.first + i];
          b += uint64_t{w[i]} * (p & 0xFF);
          g += uint64_t{w[i]} * ((p >> 8) & 0xFF);
          r += uint64_t{w[i]} * ((p >> 16) & 0xFF);
        }
        uint32_t* out = scaled.data() + 3 * static_cast<size_t>(x);
        out[0] = static_cast<uint32_t>((b * 256 + half) / static_cast<uint64_t>(sw));
        out[1] = static_cast<uint32_t>((g * 256 + half) / static_cast<uint64_t>(sw));
        out[2] = static_cast<uint32_t>((r * 256 + half) / static_cast<uint64_t>(sw));
      }
      scaledRow = j;
    };

    std::vector<uint64_t> sums(channels);
    const uint64_t divisor = static_cast<uint64_t>(sh) * 256;
    for (int32_t y = 0; y < dh; ++y) {
      const Span& span = rows[static_cast<size_t>(y)];
      const uint32_t* w = rowWeights.data() + span.weights;
      std::fill(sums.begin(), sums.end(), 0);
      for (int32_t i = 0; i < span.count; ++i) {
        scaleRow(span.first + i);
        const uint64_t weight = w[i];
        for (size_t c = 0; c < channels; ++c) sums[c] += weight * scaled[c];
      }
      uint32_t* out = dst + static_cast<size_t>(y) * static_cast<size_t>(dw);
      for (int32_t x = 0; x < dw; ++x) {
        const uint64_t* s = sums.data() + 3 * static_cast<size_t>(x);
        const uint32_t b = static_cast<uint32_t>((s[0] + divisor / 2) / divisor);
        const uint32_t g = static_cast<uint32_t>((s[1] + divisor / 2) / divisor);
        const uint32_t r = static_cast<uint32_t>((s[2] + divisor / 2) / divisor);
        out[x] = (r << 16) | (g << 8) | b;
      }
    }
  } catch (const std::bad_alloc&) {
    // Out of memory for the work rows: the destination keeps what it held.
  }
}

}  // namespace vantrel::canvas
