/*
 * Creates output files under temporary names and moves them into place once they are closed
 * without error. A process-wide set names the temporaries: Open adds to it, Commit and Discard
 * take away, all under one mutex. A detached thread waits for the interrupt signals and, holding
 * that mutex, unlinks whatever the set still names before it ends the process.
 */
#include "cli/atomic_output.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace vantrel::cli {
namespace {

std::atomic<mode_t> gFileMode{0644};

// Temporaries that exist right now, for the interrupt cleanup.
std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
std::set<std::string>& Registry() {
  static std::set<std::string> s;
  return s;
}

void Unregister(const std::string& path) {
  std::lock_guard lock(RegistryMutex());
  Registry().erase(path);
}

std::string Reason(int err) { return std::strerror(err); }

}  // namespace

void RememberUmask() {
  // The umask can only be read by setting it, so the second call puts it back. A mask of 027 gives
  // outputs the mode 0640.
  const mode_t mask = umask(022);
  umask(mask);
  gFileMode = 0666 & ~mask;
}

void RemoveTemporariesOnInterrupt() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  // Every thread started later inherits the mask; only the waiter below
  // takes these signals, outside any signal handler.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    int sig = 0;
    if (sigwait(&set, &sig) != 0) return;
    {
      std::lock_guard lock(RegistryMutex());
      for (const std::string& path : Registry()) unlink(path.c_str());
    }
    // _exit runs no destructors and flushes no streams while other threads are still working.
    // SIGINT, number 2, gives the exit code 130.
    _exit(128 + sig);
  }).detach();
}

AtomicOutputFile::~AtomicOutputFile() { Discard(); }

bool AtomicOutputFile::Open(const std::string& target, std::string* error) {
  Discard();
  target_ = target;
  const size_t slash = target.find_last_of('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::vector<char> name;
  // For out/a.bmp this is out/.a.bmp.XXXXXX.tmp: in the target's own folder, because rename cannot
  // cross file systems.
  const std::string pattern = dir + "." + base + ".XXXXXX.tmp";
  name.assign(pattern.begin(), pattern.end());
  name.push_back('\0');
  {
    // Registered under the lock so an interrupt cannot miss it.
    std::lock_guard lock(RegistryMutex());
    // mkstemps writes the chosen letters over the X's, hence the writable buffer; 4 is the length
    // of ".tmp".
    fd_ = mkstemps(name.data(), 4);
    if (fd_ < 0) {
      *error = Reason(errno);
      return false;
    }
    temp_ = name.data();
    Registry().insert(temp_);
  }
  return true;
}

std::FILE* AtomicOutputFile::stream() {
  if (!stream_ && fd_ >= 0) {
    // From here the stream owns the descriptor, and closing the stream closes both.
    stream_ = fdopen(fd_, "wb");
    if (stream_) setvbuf(stream_, nullptr, _IOFBF, 1 << 20);
  }
  return stream_;
}

bool AtomicOutputFile::WriteAll(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool AtomicOutputFile::Commit(bool overwrite, std::string* error) {
  if (fd_ < 0) {
    *error = "not open";
    return false;
  }
  int err = 0;
  // mkstemps creates the file with mode 0600. After an error the closing still goes on, and the
  // first error is the one reported.
  if (fchmod(fd_, gFileMode.load()) != 0) err = errno;
  if (stream_) {
    if (std::fflush(stream_) != 0 && !err) err = errno ? errno : EIO;
    if (std::ferror(stream_) && !err) err = EIO;
    if (std::fclose(stream_) != 0 && !err) err = errno ? errno : EIO;
  } else if (close(fd_) != 0 && !err) {
    err = errno;
  }
  stream_ = nullptr;
  fd_ = -1;
  if (!err) {
    if (overwrite) {
      if (rename(temp_.c_str(), target_.c_str()) != 0) err = errno;
    } else if (renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
      err = errno;
      if (err == EINVAL || err == ENOSYS) {
        // File systems without the no-replace rename: a hard link never
        // replaces either.
        err = link(temp_.c_str(), target_.c_str()) == 0 ? 0 : errno;
        // The link left the file under both names.
        if (!err) unlink(temp_.c_str());
      }
    }
  }
  if (err) {
    *error = err == EEXIST ? "exists" : Reason(err);
    Discard();
    return false;
  }
  Unregister(temp_);
  temp_.clear();
  return true;
}

void AtomicOutputFile::Discard() {
  if (stream_) std::fclose(stream_);
  else if (fd_ >= 0) close(fd_);
  stream_ = nullptr;
  fd_ = -1;
  if (!temp_.empty()) {
    // Unlinked before it is unregistered, so an interrupt in between still finds the name.
    unlink(temp_.c_str());
    Unregister(temp_);
    temp_.clear();
  }
}

}  // namespace vantrel::cli
