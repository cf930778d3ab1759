// The run's report for engines that check and retry batches: one JSON object
// a line per picture (input, output, status, reason, milliseconds, bytes).
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace vantrel::cli {

struct PictureRecord {
  std::string input;
  std::string output;
  const char* status = "stamped";  // "stamped", "skipped" or "failed"
  std::string reason;              // why it failed or was skipped; empty when stamped
  int64_t milliseconds = 0;
  uint64_t bytes = 0;  // size of the output written
};

// s as a JSON string with its quotes: quote, backslash and control
// characters escaped; bytes that are not UTF-8 become U+FFFD, so every line
// is valid JSON whatever the file names hold.
std::string JsonString(const std::string& s);

// One line of the report, without its newline.
std::string ReportLine(const PictureRecord& record);

class RunReport {
 public:
  ~RunReport();
  // Appends to the file at path ("-": standard output). False with the reason.
  bool Open(const std::string& path, std::string* error);
  bool open() const { return file_ != nullptr; }
  // Writes one line and flushes it, so a killed run's report holds every
  // picture finished before. Safe from several threads.
  void Write(const PictureRecord& record);
  // False when a line could not be written.
  bool Close(std::string* error);

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  bool failed_ = false;
};

}  // namespace vantrel::cli
