/*
 * Reads a regular file into memory and tells whether a path exists. ReadPictureFile opens first
 * and then checks type and size on the open descriptor, so the file examined is the one read even
 * if the path is replaced meanwhile.
 */
#include "picture/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantrel::picture {
namespace {

// Closes the descriptor on every way out of ReadPictureFile; the error text is built from errno
// before this runs.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

std::optional<PictureBytes> Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return std::nullopt;
}

}  // namespace

std::optional<PictureBytes> ReadPictureFile(const std::string& path, std::string* error) {
  if (path.empty()) return Fail(error, std::strerror(ENOENT));
  // O_NOCTTY keeps a terminal at this path from becoming the controlling one, and O_CLOEXEC keeps
  // the descriptor out of programs started meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Fail(error, std::strerror(errno));
  FdCloser closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Fail(error, std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return Fail(error, "it is a folder");
  if (!S_ISREG(st.st_mode)) return Fail(error, "not a regular file");
  // Ruling out zero and negative sizes first lets the casts below keep the value.
  if (st.st_size <= 0) return Fail(error, "the file is empty");
  if (static_cast<uint64_t>(st.st_size) > kMaxPictureFileBytes)
    return Fail(error, "too large to be a picture");

  const size_t length = static_cast<size_t>(st.st_size);
  PictureBytes bytes(length);
  size_t got = 0;
  while (got < length) {
    // read may deliver less than asked, so the loop goes on from got; bytes added after fstat are
    // not read.
    const ssize_t n = ::read(fd, bytes.data() + got, length - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(error, std::strerror(errno));
    }
    if (n == 0) break;  // the file became shorter since it was opened
    got += static_cast<size_t>(n);
  }
  if (got == 0) return Fail(error, "the file is empty");
  bytes.resize(got);
  return bytes;
}

// stat follows symbolic links, so a dangling link gives false, as does a path that cannot be
// reached for lack of permission.
bool PathExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace vantrel::picture
