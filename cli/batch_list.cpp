/*
 * Reads lists of names and divides them into numbered slices. ReadNameList takes the whole input
 * into memory and then cuts it at newlines or NULs. ShardOfPath turns a path into a slice number
 * and ParseShard reads the wanted slice from text such as 2/5; both count from 1, so their results
 * compare directly.
 */
#include "cli/batch_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace vantrel::cli {
namespace {

// Longest list read: far more names than any batch, far less than memory.
constexpr size_t kMaxListBytes = size_t{1} << 30;

bool ParseCount(std::string_view text, int32_t* out) {
  if (text.empty()) return false;
  int32_t v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be a number: "3x" stops at the x and is refused. A minus sign passes, so
  // the range is the caller's to check.
  if (ec != std::errc() || ptr != text.data() + text.size()) return false;
  *out = v;
  return true;
}

bool ReadAllFrom(int fd, std::string* text, std::string* error) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    // Checked before appending, so text never grows past the limit.
    if (text->size() + static_cast<size_t>(n) > kMaxListBytes) {
      *error = "the list is larger than 1 GiB";
      return false;
    }
    text->append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

bool ReadNameList(const std::string& path, bool nulSeparated, std::vector<std::string>* names,
                  std::string* error) {
  std::string text;
  if (path == "-") {
    if (!ReadAllFrom(STDIN_FILENO, &text, error)) return false;
  } else {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      *error = std::strerror(errno);
      return false;
    }
    struct stat st;
    // A folder opens for reading without an error, and only read would fail.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      close(fd);
      *error = "it is a folder";
      return false;
    }
    const bool ok = ReadAllFrom(fd, &text, error);
    close(fd);
    if (!ok) return false;
  }
  const char end = nulSeparated ? '\0' : '\n';
  size_t start = 0;
  // "a\n\nb" gives a, skips the empty name between the newlines, and keeps b, whose end is taken
  // as the end of the text.
  while (start < text.size()) {
    size_t stop = text.find(end, start);
    if (stop == std::string::npos) stop = text.size();
    size_t last = stop;
    // Lines written on Windows end in CR LF.
    if (!nulSeparated && last > start && text[last - 1] == '\r') --last;
    if (last > start) names->emplace_back(text, start, last - start);
    start = stop + 1;
  }
  return true;
}

int32_t ShardOfPath(const std::string& path, int32_t count) {
  // 64-bit FNV-1a of the path's bytes: the same on every machine and run.
  uint64_t h = 14695981039346656037ull;
  for (const char c : path) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  // The remainder is 0 to count - 1, so one is added. A count below 1 is taken as 1, which avoids
  // dividing by zero.
  return static_cast<int32_t>(h % static_cast<uint64_t>(count < 1 ? 1 : count)) + 1;
}

std::optional<Shard> ParseShard(const std::string& text) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  Shard s;
  if (!ParseCount(std::string_view(text).substr(0, slash), &s.index) ||
      !ParseCount(std::string_view(text).substr(slash + 1), &s.count))
    return std::nullopt;
  // Refuses 0/4 and 5/4.
  if (s.count < 1 || s.index < 1 || s.index > s.count) return std::nullopt;
  return s;
}

}  // namespace vantrel::cli
