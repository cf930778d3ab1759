// Replacements of the global operator new and delete that can be told to
// fail. Every non-aligned form is replaced, so all of them pair with malloc
// and free (also under AddressSanitizer, whose own forms would otherwise
// serve the array forms); the aligned forms stay the library's own.
#include "tests/support/failing_allocations.h"

#include <cstdlib>
#include <new>

namespace vantrel::testing {
namespace {

// The test program runs its tests on one thread; these are only read and
// written there while armed.
bool g_armed = false;
int64_t g_count = 0;
int64_t g_failAt = -1;
bool g_failAll = false;
bool g_failed = false;
size_t g_minFailBytes = SIZE_MAX;
bool g_recording = false;
size_t g_largest = 0;

bool ShouldFail(size_t bytes) {
  if (g_recording && bytes > g_largest) g_largest = bytes;
  if (bytes >= g_minFailBytes) return true;
  if (!g_armed) return false;
  const int64_t n = g_count++;
  if (n == g_failAt || (g_failAll && n > g_failAt)) {
    g_failed = true;
    return true;
  }
  return false;
}

void* Allocate(size_t bytes) {
  if (ShouldFail(bytes)) throw std::bad_alloc();
  void* p = std::malloc(bytes ? bytes : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void* AllocateNoThrow(size_t bytes) noexcept {
  if (ShouldFail(bytes)) return nullptr;
  return std::malloc(bytes ? bytes : 1);
}

}  // namespace

FailAllocations::FailAllocations(int64_t failAt, bool failAll) {
  g_count = 0;
  g_failAt = failAt;
  g_failAll = failAll;
  g_failed = false;
  g_armed = true;
}
FailAllocations::~FailAllocations() { g_armed = false; }
int64_t FailAllocations::count() const { return g_count; }
bool FailAllocations::failed() const { return g_failed; }

RecordLargestAllocation::RecordLargestAllocation() {
  g_largest = 0;
  g_recording = true;
}
RecordLargestAllocation::~RecordLargestAllocation() { g_recording = false; }
size_t RecordLargestAllocation::largest() const { return g_largest; }

FailLargeAllocations::FailLargeAllocations(size_t minBytes) { g_minFailBytes = minBytes; }
FailLargeAllocations::~FailLargeAllocations() { g_minFailBytes = SIZE_MAX; }

}  // namespace vantrel::testing

using vantrel::testing::Allocate;
using vantrel::testing::AllocateNoThrow;

void* operator new(size_t bytes) { return Allocate(bytes); }
void* operator new[](size_t bytes) { return Allocate(bytes); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return AllocateNoThrow(bytes); }
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(bytes);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
