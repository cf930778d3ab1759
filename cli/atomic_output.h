// An output file written under a temporary name beside its target and
// renamed over it only when every byte is written, so an interrupted or
// failed run never leaves a damaged file under the target's name.
#pragma once

#include <cstdio>
#include <string>

namespace vantrel::cli {

class AtomicOutputFile {
 public:
  AtomicOutputFile() = default;
  ~AtomicOutputFile();  // removes the temporary unless committed
  AtomicOutputFile(const AtomicOutputFile&) = delete;
  AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

  // Creates the temporary beside target. On failure: false and the reason.
  bool Open(const std::string& target, std::string* error);
  // Raw descriptor or a buffered stream over it; use one of the two.
  int fd() const { return fd_; }
  std::FILE* stream();
  // Writes all bytes to fd(), retrying short writes.
  bool WriteAll(const void* data, size_t size);

  // Closes the file and renames it over the target; without overwrite an
  // existing target is never replaced (error "exists"). On failure the
  // temporary is removed.
  bool Commit(bool overwrite, std::string* error);
  void Discard();

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  std::FILE* stream_ = nullptr;
};

// The mode new outputs get: 0666 less the process's umask. Call once at
// start, before any threads.
void RememberUmask();

// From now on, SIGINT, SIGTERM and SIGHUP remove every temporary still open
// and end the process. Call once at start, before any threads.
void RemoveTemporariesOnInterrupt();

}  // namespace vantrel::cli
