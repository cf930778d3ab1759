/*
 * Takes the processor count, replaces it with the affinity mask's count when that can be read,
 * then lowers it to the control group's quota if there is one. Both control group versions end in
 * the same rounding division. Without a quota the count stands.
 */
#include "cli/default_jobs.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

namespace vantrel::cli {

std::optional<int32_t> QuotaCores(int64_t quota, int64_t period) {
  if (quota <= 0 || period <= 0) return std::nullopt;
  // Rounds up: a quota of 150000 in a period of 100000 gives 249999 / 100000 = 2 cores.
  const int64_t cores = (quota + period - 1) / period;
  return static_cast<int32_t>(std::min<int64_t>(cores, INT32_MAX));
}

std::optional<int32_t> QuotaCores(const std::string& cpuMax) {
  std::istringstream in(cpuMax);
  std::string quota;
  int64_t period = 0;
  if (!(in >> quota >> period) || quota == "max") return std::nullopt;
  size_t used = 0;
  int64_t q = 0;
  try {
    q = std::stoll(quota, &used);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (used != quota.size()) return std::nullopt;
  return QuotaCores(q, period);
}

namespace {

std::optional<int32_t> ControlGroupQuotaCores() {
  {
    std::ifstream v2("/sys/fs/cgroup/cpu.max");
    std::string text;
    // A readable version 2 line settles the answer even when it says max; version 1 is then not
    // asked.
    if (std::getline(v2, text)) return QuotaCores(text);
  }
  std::ifstream quota("/sys/fs/cgroup/cpu/cpu.cfs_quota_us");
  std::ifstream period("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
  int64_t q = 0, p = 0;
  if (quota >> q && period >> p) return QuotaCores(q, p);
  return std::nullopt;
}

}  // namespace

size_t DefaultJobs() {
  size_t cores = std::max(1u, std::thread::hardware_concurrency());
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    cores = static_cast<size_t>(CPU_COUNT(&set));
  // The quota can lower the count but not raise it.
  if (const std::optional<int32_t> quota = ControlGroupQuotaCores())
    cores = std::min(cores, static_cast<size_t>(std::max(*quota, 1)));
  return cores;
}

}  // namespace vantrel::cli
