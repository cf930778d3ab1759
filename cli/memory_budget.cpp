/*
 * Keeps the sum of admitted costs within a fixed total, and works out that total from a setting
 * and the machine's memory. Acquire blocks a caller until its share fits, and Release wakes the
 * waiters to check again. What Acquire returns, not the cost asked for, must go back to Release.
 */
#include "cli/memory_budget.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>

namespace vantrel::cli {

uint64_t MemoryBudget::Acquire(uint64_t cost) {
  // With a total of 100, a cost of 250 takes 100 and so waits until used_ is 0; a cost of 0 takes
  // 1.
  const uint64_t take = std::min(std::max<uint64_t>(cost, 1), total_);
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [&] { return used_ + take <= total_; });
  used_ += take;
  peak_ = std::max(peak_, used_);
  return take;
}

void MemoryBudget::Release(uint64_t taken) {
  {
    std::lock_guard lock(mutex_);
    // Capped so that used_ cannot wrap below zero.
    used_ -= std::min(taken, used_);
  }
  // Wakes every waiter because they need different amounts: a single one woken might still not fit
  // while another would.
  freed_.notify_all();
}

uint64_t MemoryBudget::peak() const {
  std::lock_guard lock(mutex_);
  return peak_;
}

namespace {

// The limit of the control group the process runs in (version 2, then 1);
// 0 when there is none.
uint64_t ControlGroupLimit() {
  for (const char* path :
       {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
    std::ifstream in(path);
    std::string text;
    if (!(in >> text) || text == "max") continue;
    uint64_t v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc() && v > 0) return v;
  }
  return 0;
}

}  // namespace

uint64_t MachineMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  uint64_t bytes = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
  const uint64_t group = ControlGroupLimit();
  // A group limit at or above the physical memory changes nothing.
  if (group && (bytes == 0 || group < bytes)) bytes = group;
  return bytes;
}

std::optional<MemorySetting> ParseMemorySetting(const std::string& text) {
  if (text.empty()) return std::nullopt;
  uint64_t v = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  // Accepts digits only, so a sign or leading space is refused; ptr is left at the unit.
  const auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || ptr == first) return std::nullopt;
  const std::string unit(ptr, last);
  MemorySetting s;
  if (unit == "%") {
    if (v < 1 || v > 100) return std::nullopt;
    s.percent = static_cast<int32_t>(v);
    return s;
  }
  int shift = 0;
  if (unit.empty())
    shift = 0;
  else if (unit == "K" || unit == "k")
    shift = 10;
  else if (unit == "M" || unit == "m")
    shift = 20;
  else if (unit == "G" || unit == "g")
    shift = 30;
  else if (unit == "T" || unit == "t")
    shift = 40;
  else
    return std::nullopt;
  // Refuses values the shift would overflow: with T, 16777215 is the largest accepted. 512M gives
  // 512 << 20 = 536870912.
  if (v == 0 || v > (UINT64_MAX >> shift)) return std::nullopt;
  s.bytes = v << shift;
  return s;
}

uint64_t BudgetBytes(const MemorySetting& setting) {
  if (setting.percent == 0) return setting.bytes;
  uint64_t machine = MachineMemoryBytes();
  if (machine == 0) machine = uint64_t{4} << 30;
  // Dividing first avoids overflow at the cost of a few bytes: 50% of 4 GiB gives 42949672 * 50 =
  // 2147483600.
  return machine / 100 * static_cast<uint64_t>(setting.percent);
}

}  // namespace vantrel::cli
