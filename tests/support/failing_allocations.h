// Allocation failures on demand for the canvas tests. The test program
// replaces the global operator new and delete (failing_allocations.cpp):
// they pass straight to malloc and free until a test arms a failure, and
// then the chosen allocation throws std::bad_alloc as a full memory would.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrel::testing {

// While one of these lives, allocations through operator new are counted
// from 0, and the one numbered failAt (and, when failAll, every one after
// it) throws std::bad_alloc. Only one may live at a time.
class FailAllocations {
 public:
  explicit FailAllocations(int64_t failAt, bool failAll = false);
  ~FailAllocations();
  FailAllocations(const FailAllocations&) = delete;
  FailAllocations& operator=(const FailAllocations&) = delete;

  // Allocations asked for since this was armed, failed ones included.
  int64_t count() const;
  // Whether an allocation has been failed.
  bool failed() const;
};

// While one of these lives, the largest allocation asked for is recorded.
class RecordLargestAllocation {
 public:
  RecordLargestAllocation();
  ~RecordLargestAllocation();
  RecordLargestAllocation(const RecordLargestAllocation&) = delete;
  RecordLargestAllocation& operator=(const RecordLargestAllocation&) = delete;
  size_t largest() const;
};

// While one of these lives, every allocation of at least minBytes throws.
class FailLargeAllocations {
 public:
  explicit FailLargeAllocations(size_t minBytes);
  ~FailLargeAllocations();
  FailLargeAllocations(const FailLargeAllocations&) = delete;
  FailLargeAllocations& operator=(const FailLargeAllocations&) = delete;
};

}  // namespace vantrel::testing
