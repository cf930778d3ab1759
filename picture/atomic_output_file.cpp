#include "picture/atomic_output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace vantrel::picture {
namespace {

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

// The permissions a newly created file gets under the process's umask,
// taken once (reading the umask means setting it for a moment).
mode_t NewFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

// The folder part of a path, with its slash ("" for none).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

void RememberUmask() { NewFileMode(); }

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
    _exit(128 + sig);
  }).detach();
}

AtomicOutputFile::~AtomicOutputFile() { Discard(); }

bool AtomicOutputFile::Open(const std::string& target, std::string* error) {
  Discard();
  const std::string dir = FolderOf(target);
  std::string base = target.substr(dir.size());
  if (base.empty() || base == "." || base == "..") {
    *error = Reason(EISDIR);
    return false;
  }
  // Keep the temporary's name within the usual 255-byte limit.
  if (base.size() > 200) base.resize(200);
  std::string name = dir + "." + base + ".XXXXXX.tmp";
  {
    // Registered under the lock so an interrupt cannot miss it.
    std::lock_guard lock(RegistryMutex());
    fd_ = mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd_ < 0) {
      *error = Reason(errno);
      return false;
    }
    temp_ = name;
    Registry().insert(temp_);
  }
  target_ = target;
  return true;
}

std::FILE* AtomicOutputFile::stream() {
  if (!stream_ && fd_ >= 0) {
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
    if (n == 0) return false;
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
  // An existing file keeps its permissions; a new one gets the usual ones.
  struct stat st {};
  const mode_t mode = ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                          ? static_cast<mode_t>(st.st_mode & 07777)
                          : NewFileMode();
  int err = 0;
  if (fchmod(fd_, mode) != 0) err = errno;
  if (stream_ && std::fflush(stream_) != 0 && !err) err = errno ? errno : EIO;
  if (stream_ && std::ferror(stream_) && !err) err = EIO;
  if (!err && fsync(fd_) != 0) err = errno;
  if (stream_) {
    if (std::fclose(stream_) != 0 && !err) err = errno ? errno : EIO;
  } else if (close(fd_) != 0 && !err) {
    err = errno;
  }
  stream_ = nullptr;
  fd_ = -1;
  // Only a file (or a link, which is replaced itself) is replaced: a
  // device such as /dev/null, a FIFO or a socket under the target's name
  // is left as it is, not turned into a file.
  struct stat existing {};
  const bool special = overwrite && ::lstat(target_.c_str(), &existing) == 0 &&
                       !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode) &&
                       !S_ISDIR(existing.st_mode);
  if (!err && special) err = ENOTSUP;
  if (!err) {
    if (overwrite) {
      if (rename(temp_.c_str(), target_.c_str()) != 0) err = errno;
    } else if (renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) !=
               0) {
      err = errno;
      if (err == EINVAL || err == ENOSYS) {
        // File systems without the no-replace rename: a hard link never
        // replaces either.
        err = link(temp_.c_str(), target_.c_str()) == 0 ? 0 : errno;
        if (!err) unlink(temp_.c_str());
      }
    }
  }
  if (err) {
    *error = special ? "not a regular file" : err == EEXIST ? "exists" : Reason(err);
    Discard();
    return false;
  }
  Unregister(temp_);
  temp_.clear();
  // Make the rename itself durable; the file is complete either way.
  const std::string dir = FolderOf(target_);
  const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

void AtomicOutputFile::Discard() {
  if (stream_)
    std::fclose(stream_);
  else if (fd_ >= 0)
    close(fd_);
  stream_ = nullptr;
  fd_ = -1;
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    Unregister(temp_);
    temp_.clear();
  }
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  AtomicOutputFile file;
  std::string error;
  return file.Open(path, &error) && file.WriteAll(bytes.data(), bytes.size()) &&
         file.Commit(true, &error);
}

}  // namespace vantrel::picture
