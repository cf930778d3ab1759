// How many pictures a batch stamps at once unless told: no more than the
// cores the process may use, so it never oversubscribes the machine by
// itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vantrel::cli {

// The cores a control group's processor quota allows, rounded up: from the
// text of cgroup v2's cpu.max ("QUOTA PERIOD", "max PERIOD" for none).
std::optional<int32_t> QuotaCores(const std::string& cpuMax);
// The same from cgroup v1's cfs_quota_us and cfs_period_us (quota -1: none).
std::optional<int32_t> QuotaCores(int64_t quotaMicroseconds, int64_t periodMicroseconds);

// The cores in the process's affinity mask (what taskset, a cpuset or a
// Slurm allocation leaves), and no more than its control group's processor
// quota (a container's or a Kubernetes pod's CPU limit); at least 1.
size_t DefaultJobs();

}  // namespace vantrel::cli
