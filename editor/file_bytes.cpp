// Whole-file reading and writing with POSIX calls. Writes go to a temporary
// file in the target's folder that is renamed over the target only once all
// bytes are on disk, so a failure never damages an earlier file.
#include "editor/file_bytes.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::editor {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The permissions a newly created file gets under the process's umask.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  if (path.empty()) return {};
  // Non-blocking open so that a FIFO or device cannot stall the program;
  // only regular files are read.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) return {};
  struct stat st {};
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return {};
  if (static_cast<uint64_t>(st.st_size) > kMaxReadFileBytes) return {};

  const size_t length = static_cast<size_t>(st.st_size);
  std::vector<uint8_t> bytes(length);
  size_t got = 0;
  while (got < length) {
    const ssize_t n = ::read(file.get(), bytes.data() + got, length - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    if (n == 0) break;  // the file became shorter since it was opened
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (path.empty()) return false;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  // Keep the temporary's name within the usual 255-byte limit.
  if (name.size() > 200) name.resize(200);

  std::string temp = folder + "." + name + ".XXXXXX";
  FileDescriptor file(::mkostemp(temp.data(), O_CLOEXEC));
  if (file.get() < 0) return false;

  // An existing file keeps its permissions; a new one gets the usual ones.
  struct stat st {};
  const mode_t mode =
      ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : NewFileMode();

  const bool ok = ::fchmod(file.get(), mode) == 0 &&
                  WriteAll(file.get(), bytes.data(), bytes.size()) && ::fsync(file.get()) == 0 &&
                  file.Close() && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    file.Close();
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable; the file is already complete either way.
  FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return true;
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace vantrel::editor
