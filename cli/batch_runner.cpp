/*
 * Runs a batch: loads the watermark, gathers the backgrounds, plans an output for each, keeps one
 * shard's tasks if asked, and stamps them on worker threads. All naming is finished before the
 * first picture is stamped, and a name clash is stored in its task instead of stopping the run.
 * The workers draw task numbers from a shared counter, each with its own StampWorker over one
 * shared StampJob, and turn every outcome into a record for the report. A setup failure returns
 * early; a failed picture only changes the exit code.
 */
#include "cli/batch_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "assets/embedded_assets.h"
#include "cli/batch_list.h"
#include "cli/default_jobs.h"
#include "cli/jpeg_block_stamping.h"
#include "cli/memory_budget.h"
#include "cli/run_report.h"
#include "cli/stamp_composition.h"
#include "cli/stamp_worker.h"
#include "cli/streaming_stamp.h"
#include "picture/atomic_output_file.h"
#include "picture/band_writers.h"
#include "picture/metadata_edit.h"
#include "picture/picture_file.h"

namespace vantrel::cli {
namespace fs = std::filesystem;

namespace {

std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name without its last extension ("photo.jpg" -> "photo").
std::string Stem(const std::string& path) {
  // The folder is cut off first so that a dot in its name does not count: a.b/photo gives photo. A
  // name whose only dot comes first, such as .photo, is kept whole.
  const std::string name = FileName(path);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // The slash is kept so that a file name can be appended directly. Without a slash the result is
  // empty, and the output lands in the current folder.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Messages and the progress line share standard error.
class Reporter {
 public:
  Reporter(std::FILE* err, bool progress, size_t total)
      : err_(err), progress_(progress), total_(total) {}

  void Message(const std::string& text) {
    std::lock_guard lock(mutex_);
    // Goes back to the start of the line and erases it, so the message does not run into the
    // progress text. Clearing shown_ below keeps the next message from erasing again.
    if (progress_ && shown_) std::fputs("\r\x1b[K", err_);
    std::fprintf(err_, "vantrel-stamp: %s\n", text.c_str());
    shown_ = false;
    std::fflush(err_);
  }
  void Progress(const std::string& current, bool finished) {
    if (!progress_) return;
    std::lock_guard lock(mutex_);
    // Each picture is announced twice, at its start and at its end, and only the end counts.
    // Counting and printing under one lock keeps the numbers rising in order on the terminal.
    if (finished) ++done_;
    std::fprintf(err_, "\r\x1b[K%zu/%zu %s", done_, total_, current.c_str());
    shown_ = true;
    std::fflush(err_);
  }
  void End() {
    std::lock_guard lock(mutex_);
    if (progress_ && shown_) std::fputs("\r\x1b[K", err_);
    std::fflush(err_);
  }

 private:
  std::mutex mutex_;
  std::FILE* err_;
  bool progress_;
  size_t total_;
  size_t done_ = 0;
  bool shown_ = false;
};

void ReportSkipped(Reporter& report, const std::string& output) {
  report.Message("skipped " + output + ": it exists (--overwrite replaces it)");
}

// What the output could not keep of its background's metadata. That BMP
// has no room for a colour profile is said once a run (profileSaid).
void ReportNotKept(const StampTask& task, const StampOutcome& outcome,
                   std::atomic<bool>& profileSaid, Reporter& report) {
  for (const std::string& note : outcome.notes) report.Message(task.background + ": " + note);
  // exchange returns the old value, so one thread alone gets false and prints, even when several
  // meet a profile at once. The test before it leaves the flag alone for outcomes that lost no
  // profile.
  if (outcome.profileNotCarried && !profileSaid.exchange(true))
    report.Message("BMP cannot carry a colour profile: that of " + task.background +
                   " and of any other background is not kept (PNG and JPEG outputs keep them)");
}

// When the background was taken (its EXIF date), else when its file was
// last changed, as YYYYMMDD; "00000000" when neither can be read.
std::string BackgroundDate(const std::string& path) {
  // Without O_NONBLOCK, opening a named pipe would wait for a writer. Whatever is not a regular
  // file is turned away by the check below.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return "00000000";
  struct stat st;
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::optional<std::string> date;
  if (regular) date = picture::ExifDateTaken(picture::ReadPictureFileMetadata(fd).exif);
  close(fd);
  if (date) return *date;
  if (!regular) return "00000000";
  std::tm local{};
  char text[16];
  // strftime returns the length without the NUL, which is 8 only for a four-digit year.
  // localtime_r fills a local struct, as plain localtime shares one between threads, and the date
  // is that of the local time zone.
  if (!localtime_r(&st.st_mtime, &local) || std::strftime(text, sizeof text, "%Y%m%d", &local) != 8)
    return "00000000";
  return text;
}

PictureRecord Record(const StampTask& task, const char* status, std::string reason) {
  PictureRecord r;
  r.input = task.background;
  r.output = task.output;
  r.status = status;
  r.reason = std::move(reason);
  return r;
}

// Tells the failure and gives its record.
PictureRecord Failure(Reporter& report, const StampTask& task, const std::string& subject,
                      std::string reason) {
  // subject is the path at fault, the background or the output, while the record names both. The
  // message is built first because the next line moves reason away.
  report.Message(subject + ": " + reason);
  return Record(task, "failed", std::move(reason));
}

PictureRecord Skipped(Reporter& report, const StampTask& task) {
  ReportSkipped(report, task.output);
  return Record(task, "skipped", "the output exists");
}

// One picture from reading to the committed output.
PictureRecord StampOne(const StampTask& task, StampWorker& worker, const StampOptions& options,
                       std::atomic<bool>& profileSaid, Reporter& report) {
  // A clash found by PlanOutputs comes out here, as the failure of this one picture.
  if (!task.problem.empty()) return Failure(report, task, task.background, task.problem);
  struct stat st;
  if (stat(task.output.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      return Failure(report, task, task.output, "cannot be written: it is a folder");
    // Turning away early spares the reading and decoding of the background.
    if (!options.overwrite) return Skipped(report, task);
  }

  picture::AtomicOutputFile out;
  const StampOutcome outcome = worker.Stamp(task.background, task.output, out);
  if (options.verbose && !outcome.note.empty())
    report.Message(task.background + ": " + outcome.note);
  switch (outcome.failedAt) {
    case StampOutcome::Step::kDone: break;
    case StampOutcome::Step::kRead:
      return Failure(report, task, task.background, "cannot be read: " + outcome.reason);
    case StampOutcome::Step::kDecode:
      return Failure(report, task, task.background,
                     outcome.reason.empty() ? "cannot be decoded as a picture" : outcome.reason);
    case StampOutcome::Step::kWrite:
      return Failure(report, task, task.output, "cannot be written: " + outcome.reason);
  }
  std::string error;
  if (!out.Commit(options.overwrite, &error)) {
    // The output can appear between the stat above and this commit. That counts as skipped, just
    // as it would have at the start.
    if (error == "exists") return Skipped(report, task);
    return Failure(report, task, task.output, "cannot be written: " + error);
  }
  // Told only after the commit, so nothing is said about the metadata of an output that was never
  // made.
  ReportNotKept(task, outcome, profileSaid, report);
  PictureRecord done = Record(task, "stamped", "");
  if (stat(task.output.c_str(), &st) == 0) done.bytes = static_cast<uint64_t>(st.st_size);
  return done;
}

// Asks the system to start reading a file that comes soon, so its bytes are
// in memory by the time a worker opens it.
void ReadAhead(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st;
  // A length of 0 means up to the end of the file. This is only advice: failures are ignored here,
  // and the worker that opens the file reports them.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
  close(fd);
}

}  // namespace

OutputPlan PlanOutputs(const StampOptions& options) {
  OutputPlan plan;
  const size_t count = options.backgrounds.size();
  bool toFolder = false;
  std::string folder;
  if (options.output) {
    const std::string& out = *options.output;
    const bool isFolder = IsFolder(out);
    // With one background, -o out names a file unless a folder out exists or the name ends in a
    // slash. With two or more, out has to be the folder.
    toFolder = count > 1 || out.back() == '/' || isFolder;
    if (toFolder) {
      folder = out;
      if (!isFolder) {
        struct stat st;
        // IsFolder said no, so if stat succeeds something other than a folder holds the name.
        if (stat(folder.c_str(), &st) == 0) {
          plan.error =
              "--output " + folder + " must be a folder when several backgrounds are given";
          plan.usageError = true;
          return plan;
        }
        std::error_code ec;
        // Makes missing parent folders too. A failure here is not marked as a usage error, so
        // RunStamp gives the reason without the usage text.
        fs::create_directories(folder, ec);
        if (ec) {
          plan.error = folder + ": the output folder cannot be made: " + ec.message();
          return plan;
        }
      }
      if (folder.back() != '/') folder += '/';
    }
  }
  if (options.nameTemplate && options.output && !toFolder) {
    plan.error = "--name names outputs in a folder or beside their backgrounds; -o " +
                 *options.output + " names the one output itself";
    plan.usageError = true;
    return plan;
  }
  // A format asked for wins over the extension of a single output file, and an extension that
  // names no format means BMP. Outputs in a folder or beside their backgrounds keep the plan's
  // default when no format is given.
  if (options.format)
    plan.format = *options.format;
  else if (options.output && !toFolder)
    plan.format = FormatFromPath(*options.output).value_or(OutputFormat::kBmp);
  const std::string ext = FormatExtension(plan.format);

  std::map<std::string, std::string> seen;  // output -> the background that takes it
  // Finding the date means opening every background, so it is done only when the template uses it.
  const bool wantsDate = options.nameTemplate && NameTemplateWantsDate(*options.nameTemplate);
  for (size_t i = 0; i < count; ++i) {
    const std::string& bg = options.backgrounds[i];
    StampTask task;
    task.background = bg;
    if (options.nameTemplate) {
      NameFields fields;
      fields.name = Stem(bg);
      fields.ext = ext;
      // The position in the whole list, from 1. RunStamp cuts the shards after planning, so a
      // picture has the same number in each of them.
      fields.n = i + 1;
      fields.count = count;
      if (wantsDate) fields.date = BackgroundDate(bg);
      task.output =
          (options.output ? folder : Folder(bg)) + FillNameTemplate(*options.nameTemplate, fields);
    } else if (!options.output) {
      // With the extension png, photos/a.jpg becomes photos/a-stamped.png. The suffix keeps the
      // output from taking the name of its own background.
      task.output = Folder(bg) + Stem(bg) + "-stamped." + ext;
    } else if (toFolder) {
      task.output = folder + Stem(bg) + "." + ext;
    } else {
      task.output = *options.output;
    }
    // Works on the text alone, without the disk: out/./a.png and out/a.png become one key.
    const std::string key = fs::path(task.output).lexically_normal().string();
    // emplace keeps the first background under a key, so that one is stamped and only later ones
    // get the problem. In a folder, in/a.jpg and old/a.png clash this way because both have the
    // stem a.
    const auto [it, fresh] = seen.emplace(key, bg);
    if (!fresh) task.problem = "its output " + task.output + " is already that of " + it->second;
    plan.tasks.push_back(std::move(task));
  }
  return plan;
}

int RunStamp(const StampOptions& options, std::FILE* err, bool showProgress) {
  picture::PictureBytes wmBytes;
  const std::string wmName = options.watermark.value_or("the built-in emblem");
  if (options.watermark) {
    std::string error;
    std::optional<picture::PictureBytes> bytes =
        picture::ReadPictureFile(*options.watermark, &error);
    if (!bytes) {
      std::fprintf(err, "vantrel-stamp: the watermark %s cannot be read: %s\n", wmName.c_str(),
                   error.c_str());
      return kExitUsage;
    }
    wmBytes = std::move(*bytes);
  } else {
    wmBytes = assets::Emblem();
  }
  picture::DecodeFailure wmFailure = picture::DecodeFailure::kNone;
  const std::unique_ptr<const canvas::CartoonObject> watermark =
      MakeWatermarkTemplate(std::move(wmBytes), &wmFailure);
  if (!watermark) {
    // kNone here means that decoding failed without a more exact reason.
    const std::string why = wmFailure == picture::DecodeFailure::kNone
                                ? "cannot be decoded as a picture"
                                : picture::DecodeFailureText(wmFailure);
    std::fprintf(err, "vantrel-stamp: the watermark %s: %s\n", wmName.c_str(), why.c_str());
    return kExitUsage;
  }

  // The whole list: the command line's backgrounds, then those of --files-from.
  StampOptions listed = options;
  if (options.filesFrom) {
    std::string error;
    if (!ReadNameList(*options.filesFrom, options.nulSeparated, &listed.backgrounds, &error)) {
      std::fprintf(err, "vantrel-stamp: the list %s cannot be read: %s\n",
                   options.filesFrom->c_str(), error.c_str());
      return kExitUsage;
    }
  }
  // Planned over the whole list, so every slice names outputs alike and a
  // clash between two slices is found in both.
  OutputPlan plan = PlanOutputs(listed);
  if (!plan.error.empty()) {
    std::fprintf(err, "vantrel-stamp: %s\n", plan.error.c_str());
    if (plan.usageError) std::fputs(UsageText(), err);
    return plan.usageError ? kExitUsage : kExitSomeFailed;
  }
  if (options.shard) {
    // The slice comes from the path as written, so the machines must all spell it alike: ./a.jpg
    // and a.jpg may fall into different slices.
    std::erase_if(plan.tasks, [&](const StampTask& t) {
      return ShardOfPath(t.background, options.shard->count) != options.shard->index;
    });
  }

  RunReport runReport;
  if (options.report) {
    std::string error;
    // Opened before any stamping, so a report that cannot be written ends the run before the work
    // is spent.
    if (!runReport.Open(*options.report, &error)) {
      std::fprintf(err, "vantrel-stamp: the report %s cannot be written: %s\n",
                   options.report->c_str(), error.c_str());
      return kExitUsage;
    }
  }

  const size_t total = plan.tasks.size();
  size_t jobs = options.jobs > 0 ? static_cast<size_t>(options.jobs) : DefaultJobs();
  // No more threads than pictures: 8 jobs for 3 pictures become 3. The outer max turns an empty
  // list into 1 job, whose loop ends at once.
  jobs = std::max<size_t>(1, std::min(jobs, total));
  Reporter report(err, showProgress && !options.quiet, total);
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::atomic<bool> profileSaid{false};
  PreparedWatermark prepared;
  // Prepared once, before the threads start; the workers reach it through job.
  if (!prepared.Prepare(*watermark, options.transparency)) {
    std::fprintf(err, "vantrel-stamp: the watermark %s cannot be decoded as a picture\n",
                 wmName.c_str());
    return kExitUsage;
  }
  MemoryBudget budget(
      BudgetBytes(options.memory.value_or(MemorySetting{0, kDefaultMemoryPercent})));
  // job points at watermark, prepared and budget, which are locals of this function. They outlive
  // their users because the threads are joined before it returns.
  StampJob job;
  job.watermark = watermark.get();
  job.prepared = &prepared;
  job.placement = Placement{options.anchor, options.margin, options.x, options.y};
  job.transparency = options.transparency;
  job.format = plan.format;
  job.quality = options.quality;
  job.subsampling = options.subsampling;
  job.metadata.strip = options.strip;
  job.metadata.stripGps = options.stripGps;
  job.budget = &budget;
  job.blockStamp = WantsBlockStamp(options, plan.format);
  auto work = [&] {
    StampWorker worker(job);
    // fetch_add gives each number to one thread only. With 3 tasks and 2 threads, 0, 1 and 2 are
    // stamped, and each thread stops at the first number it draws from 3 up.
    for (size_t i; (i = next.fetch_add(1)) < total;) {
      const StampTask& task = plan.tasks[i];
      // Another thread may well draw that next task; the bytes then wait in the system's file
      // cache for whichever one opens it.
      if (i + 1 < total) ReadAhead(plan.tasks[i + 1].background);
      report.Progress(task.background, false);
      const auto start = std::chrono::steady_clock::now();
      PictureRecord record = StampOne(task, worker, options, profileSaid, report);
      record.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
      // Skipped pictures do not count as failures. The flag is only ever set, so the order in
      // which threads finish does not matter.
      if (std::string_view(record.status) == "failed") failed = true;
      runReport.Write(record);
      // Reached for skipped and failed pictures too, so the count ends at the total.
      report.Progress(task.background, true);
    }
  };
  // A single job runs on the calling thread.
  if (jobs <= 1) {
    work();
  } else {
    std::vector<std::thread> threads;
    threads.reserve(jobs);
    for (size_t t = 0; t < jobs; ++t) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();
  }
  std::string reportError;
  // Closed only after the joins, since the workers write records until they end. An incomplete
  // report fails the run even when every picture was stamped.
  if (!runReport.Close(&reportError)) {
    report.Message("the report " + *options.report +
                   " could not be written completely: " + reportError);
    failed = true;
  }
  report.End();
  return failed ? kExitSomeFailed : kExitOk;
}

}  // namespace vantrel::cli
