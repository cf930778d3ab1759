// The memory a batch may take at once. Each picture is admitted with what
// its headers say decoding and writing it will cost; a picture that does not
// fit beside those running waits, so a batch of huge or hostile files runs
// slower, never out of memory.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace vantrel::cli {

class MemoryBudget {
 public:
  explicit MemoryBudget(uint64_t bytes) : total_(bytes < 1 ? 1 : bytes) {}

  // Waits until cost fits beside what is admitted, and takes it. A cost
  // above the whole budget waits until nothing else runs and then runs
  // alone. Returns what was taken (give it back to Release).
  uint64_t Acquire(uint64_t cost);
  void Release(uint64_t taken);

  uint64_t total() const { return total_; }
  // Most bytes admitted at once so far.
  uint64_t peak() const;

 private:
  const uint64_t total_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  uint64_t used_ = 0;
  uint64_t peak_ = 0;
};

// A share of the budget held for one picture; given back when it goes.
class Admission {
 public:
  Admission() = default;
  Admission(MemoryBudget* budget, uint64_t cost)
      : budget_(budget), taken_(budget ? budget->Acquire(cost) : 0) {}
  ~Admission() { Reset(); }
  Admission(const Admission&) = delete;
  Admission& operator=(const Admission&) = delete;
  Admission& operator=(Admission&& o) noexcept {
    if (this != &o) {
      Reset();
      budget_ = o.budget_;
      taken_ = o.taken_;
      o.budget_ = nullptr;
      o.taken_ = 0;
    }
    return *this;
  }
  void Reset() {
    if (budget_) budget_->Release(taken_);
    budget_ = nullptr;
    taken_ = 0;
  }

 private:
  MemoryBudget* budget_ = nullptr;
  uint64_t taken_ = 0;
};

// The machine's memory: the physical memory, or the control group's limit
// when that is lower. 0 when unknown.
uint64_t MachineMemoryBytes();

// Share of the machine's memory a batch takes unless told otherwise.
inline constexpr int32_t kDefaultMemoryPercent = 50;

// --memory: bytes with an optional K, M, G or T (powers of 1024), or a share
// of the machine's memory as "N%". nullopt for anything else.
struct MemorySetting {
  uint64_t bytes = 0;   // when not a share
  int32_t percent = 0;  // 1..100 when a share
};
std::optional<MemorySetting> ParseMemorySetting(const std::string& text);

// The budget in bytes a setting gives on this machine (unknown machine
// memory: 4 GiB taken as the machine's).
uint64_t BudgetBytes(const MemorySetting& setting);

}  // namespace vantrel::cli
