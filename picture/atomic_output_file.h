// Writing a file so that no failure ever leaves a damaged file under the
// target's name: the bytes go to a temporary beside the target, are flushed
// to disk, and the temporary is renamed over the target (or, without
// replacing, next to nothing that exists), then the folder is synced. A
// target that already exists keeps its permissions; a new one gets the
// usual ones (0666 less the umask). The window's save and every output of
// vantrel-stamp are written this way.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vantrel::picture {

class AtomicOutputFile {
 public:
  AtomicOutputFile() = default;
  ~AtomicOutputFile();  // removes the temporary unless committed
  AtomicOutputFile(const AtomicOutputFile&) = delete;
  AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

  // Creates the temporary beside target. On failure (also for an empty
  // target or one ending in "/"): false and the reason.
  bool Open(const std::string& target, std::string* error);
  // Raw descriptor or a buffered stream over it; use one of the two.
  int fd() const { return fd_; }
  std::FILE* stream();
  // Writes all bytes to fd(), retrying short writes.
  bool WriteAll(const void* data, size_t size);

  // Flushes the file to disk, closes it and renames it over the target;
  // without overwrite an existing target is never replaced (error
  // "exists"). On failure the temporary is removed.
  bool Commit(bool overwrite, std::string* error);
  void Discard();

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  std::FILE* stream_ = nullptr;
};

// The whole of bytes written to path through an AtomicOutputFile, replacing
// an earlier file. False on any failure; an earlier file stays as it was.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

// Takes the process's umask for the mode of new files. Called by the first
// Commit too; a program with threads calls it once at start, before them.
void RememberUmask();

// From now on, SIGINT, SIGTERM and SIGHUP remove every temporary still open
// and end the process. Call once at start, before any threads.
void RemoveTemporariesOnInterrupt();

}  // namespace vantrel::picture
