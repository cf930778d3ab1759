#include "cli/batch_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "assets/embedded_assets.h"
#include "picture/atomic_output_file.h"
#include "picture/picture_file.h"
#include "cli/stamp_composition.h"
#include "cli/stamp_worker.h"
#include "cli/streaming_stamp.h"
#include "picture/band_writers.h"
#include "picture/metadata_edit.h"

namespace vantrel::cli {
namespace fs = std::filesystem;

namespace {

std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name without its last extension ("photo.jpg" -> "photo").
std::string Stem(const std::string& path) {
  const std::string name = FileName(path);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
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
    if (progress_ && shown_) std::fputs("\r\x1b[K", err_);
    std::fprintf(err_, "vantrel-stamp: %s\n", text.c_str());
    shown_ = false;
    std::fflush(err_);
  }
  void Progress(const std::string& current, bool finished) {
    if (!progress_) return;
    std::lock_guard lock(mutex_);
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
void ReportNotKept(const StampTask& task, const StampOutcome& outcome, std::atomic<bool>& profileSaid,
                   Reporter& report) {
  for (const std::string& note : outcome.notes) report.Message(task.background + ": " + note);
  if (outcome.profileNotCarried && !profileSaid.exchange(true))
    report.Message("BMP cannot carry a colour profile: that of " + task.background +
                   " and of any other background is not kept (PNG and JPEG outputs keep them)");
}

// When the background was taken (its EXIF date), else when its file was
// last changed, as YYYYMMDD; "00000000" when neither can be read.
std::string BackgroundDate(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return "00000000";
  struct stat st;
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::optional<std::string> date;
  if (regular) date = picture::ExifDateTaken(ReadBackgroundMetadata(fd).exif);
  close(fd);
  if (date) return *date;
  if (!regular) return "00000000";
  std::tm local{};
  char text[16];
  if (!localtime_r(&st.st_mtime, &local) || std::strftime(text, sizeof text, "%Y%m%d", &local) != 8)
    return "00000000";
  return text;
}

// One picture from reading to the committed output; false on failure.
bool StampOne(const StampTask& task, StampWorker& worker, const StampOptions& options,
              std::atomic<bool>& profileSaid, Reporter& report) {
  if (!task.problem.empty()) {
    report.Message(task.background + ": " + task.problem);
    return false;
  }
  struct stat st;
  if (stat(task.output.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      report.Message(task.output + ": cannot be written: it is a folder");
      return false;
    }
    if (!options.overwrite) {
      ReportSkipped(report, task.output);
      return true;
    }
  }

  picture::AtomicOutputFile out;
  const StampOutcome outcome = worker.Stamp(task.background, task.output, out);
  switch (outcome.failedAt) {
    case StampOutcome::Step::kDone:
      break;
    case StampOutcome::Step::kRead:
      report.Message(task.background + ": cannot be read: " + outcome.reason);
      return false;
    case StampOutcome::Step::kDecode:
      report.Message(task.background + ": " +
                     (outcome.reason.empty() ? "cannot be decoded as a picture" : outcome.reason));
      return false;
    case StampOutcome::Step::kWrite:
      report.Message(task.output + ": cannot be written: " + outcome.reason);
      return false;
  }
  std::string error;
  if (!out.Commit(options.overwrite, &error)) {
    if (error == "exists") {
      ReportSkipped(report, task.output);
      return true;
    }
    report.Message(task.output + ": cannot be written: " + error);
    return false;
  }
  ReportNotKept(task, outcome, profileSaid, report);
  return true;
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
    toFolder = count > 1 || out.back() == '/' || isFolder;
    if (toFolder) {
      folder = out;
      if (!isFolder) {
        struct stat st;
        if (stat(folder.c_str(), &st) == 0) {
          plan.error = "--output " + folder + " must be a folder when several backgrounds are given";
          plan.usageError = true;
          return plan;
        }
        std::error_code ec;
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
    plan.error = "--name names outputs in a folder or beside their backgrounds; -o " + *options.output +
                 " names the one output itself";
    plan.usageError = true;
    return plan;
  }
  if (options.format) plan.format = *options.format;
  else if (options.output && !toFolder)
    plan.format = FormatFromPath(*options.output).value_or(OutputFormat::kBmp);
  const std::string ext = FormatExtension(plan.format);

  std::map<std::string, std::string> seen;  // output -> the background that takes it
  const bool wantsDate = options.nameTemplate && NameTemplateWantsDate(*options.nameTemplate);
  for (size_t i = 0; i < count; ++i) {
    const std::string& bg = options.backgrounds[i];
    StampTask task;
    task.background = bg;
    if (options.nameTemplate) {
      NameFields fields;
      fields.name = Stem(bg);
      fields.ext = ext;
      fields.n = i + 1;
      fields.count = count;
      if (wantsDate) fields.date = BackgroundDate(bg);
      task.output = (options.output ? folder : Folder(bg)) + FillNameTemplate(*options.nameTemplate, fields);
    } else if (!options.output) {
      task.output = Folder(bg) + Stem(bg) + "-stamped." + ext;
    } else if (toFolder) {
      task.output = folder + Stem(bg) + "." + ext;
    } else {
      task.output = *options.output;
    }
    const std::string key = fs::path(task.output).lexically_normal().string();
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
    std::optional<picture::PictureBytes> bytes = picture::ReadPictureFile(*options.watermark, &error);
    if (!bytes) {
      std::fprintf(err, "vantrel-stamp: the watermark %s cannot be read: %s\n", wmName.c_str(),
                   error.c_str());
      return kExitUsage;
    }
    wmBytes = std::move(*bytes);
  } else {
    wmBytes = assets::Emblem();
  }
  const std::unique_ptr<const canvas::CartoonObject> watermark = MakeWatermarkTemplate(std::move(wmBytes));
  if (!watermark) {
    std::fprintf(err, "vantrel-stamp: the watermark %s cannot be decoded as a picture\n",
                 wmName.c_str());
    return kExitUsage;
  }

  const OutputPlan plan = PlanOutputs(options);
  if (!plan.error.empty()) {
    std::fprintf(err, "vantrel-stamp: %s\n", plan.error.c_str());
    if (plan.usageError) std::fputs(UsageText(), err);
    return plan.usageError ? kExitUsage : kExitSomeFailed;
  }

  const size_t total = plan.tasks.size();
  size_t jobs = options.jobs > 0 ? static_cast<size_t>(options.jobs)
                                 : std::max(1u, std::thread::hardware_concurrency());
  jobs = std::min(jobs, total);
  Reporter report(err, showProgress && !options.quiet, total);
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::atomic<bool> profileSaid{false};
  PreparedWatermark prepared;
  if (!prepared.Prepare(*watermark, options.transparency)) {
    std::fprintf(err, "vantrel-stamp: the watermark %s cannot be decoded as a picture\n",
                 wmName.c_str());
    return kExitUsage;
  }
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
  auto work = [&] {
    StampWorker worker(job);
    for (size_t i; (i = next.fetch_add(1)) < total;) {
      const StampTask& task = plan.tasks[i];
      report.Progress(task.background, false);
      if (!StampOne(task, worker, options, profileSaid, report)) failed = true;
      report.Progress(task.background, true);
    }
  };
  if (jobs <= 1) {
    work();
  } else {
    std::vector<std::thread> threads;
    threads.reserve(jobs);
    for (size_t t = 0; t < jobs; ++t) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();
  }
  report.End();
  return failed ? kExitSomeFailed : kExitOk;
}

}  // namespace vantrel::cli
