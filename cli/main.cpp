// vantrel-stamp: stamps a watermark onto background pictures exactly as the
// window saves them, many at once.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/batch_runner.h"
#include "cli/stamp_options.h"
#include "picture/atomic_output_file.h"

// Turns the command line into one of four outcomes. Help and version print to standard output and
// exit with 0, a usage error goes to standard error with the usage text and exits with 2, and a
// run returns RunStamp's code.
int main(int argc, char** argv) {
  using namespace vantrel::cli;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ParseResult parsed = ParseStampOptions(args);
  switch (parsed.kind) {
    case ParseResult::Kind::kHelp: std::fputs(UsageText(), stdout); return kExitOk;
    case ParseResult::Kind::kVersion: std::printf("%s\n", kVersionText); return kExitOk;
    case ParseResult::Kind::kUsageError:
      std::fprintf(stderr, "vantrel-stamp: %s\n%s", parsed.error.c_str(), UsageText());
      return kExitUsage;
    case ParseResult::Kind::kRun: break;
  }
  // Both calls come before RunStamp, which starts the worker threads.
  vantrel::picture::RememberUmask();
  vantrel::picture::RemoveTemporariesOnInterrupt();
  // Progress is shown only when standard error is a terminal.
  return RunStamp(parsed.options, stderr, isatty(STDERR_FILENO) == 1);
}
