// The batch run of vantrel-stamp: reads the watermark once, plans every
// output name, stamps the backgrounds on worker threads and reports.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/stamp_options.h"
#include "picture/image.h"

namespace vantrel::cli {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;

struct StampTask {
  std::string background;
  std::string output;
  std::string problem;  // set when planning already found it unusable
};

struct OutputPlan {
  std::vector<StampTask> tasks;
  OutputFormat format = OutputFormat::kBmp;
  std::string error;  // set when the plan as a whole is impossible
  bool usageError = false;
};

// Output names: one background and -o FILE writes FILE; -o naming a folder
// (existing, ending in "/", or any -o with several backgrounds) writes
// <folder>/<name>.<ext>, creating the folder when missing; without -o each
// result goes beside its background as <name>-stamped.<ext>.
OutputPlan PlanOutputs(const StampOptions& options);

// Runs everything; messages go to err, progress too when showProgress.
int RunStamp(const StampOptions& options, std::FILE* err, bool showProgress);

}  // namespace vantrel::cli
