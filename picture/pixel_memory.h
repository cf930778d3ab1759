// Memory hints for the large pixel blocks that decoders fill in one pass.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vantrel::picture {

// Asks the system to back a freshly allocated block of at least a few
// megabytes with huge pages: filling a 48 MB photograph otherwise spends
// more time in page faults than in decoding. Only a hint; nothing changes
// where the system does not support it.
inline void AdviseLargePixelBlock(void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr size_t kHugePage = size_t{2} << 20;
  if (!data || bytes < 2 * kHugePage) return;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace vantrel::picture
