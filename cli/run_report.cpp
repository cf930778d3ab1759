/*
 * Builds each picture's record into one JSON line and appends it to a file or standard output. The
 * line is made before the mutex is taken, so threads wait for each other only while writing. A
 * failed write is remembered in failed_ and reported by Close.
 */
#include "cli/run_report.h"

#include <cerrno>
#include <cstring>

namespace vantrel::cli {
namespace {

// Length of the valid UTF-8 sequence at s[i], or 0.
size_t Utf8Length(const std::string& s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  size_t n;
  // The smallest code point that needs n bytes; anything below it is an overlong form and is
  // refused.
  uint32_t min;
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0)
    n = 2, min = 0x80;
  else if ((c & 0xF0) == 0xE0)
    n = 3, min = 0x800;
  else if ((c & 0xF8) == 0xF0)
    n = 4, min = 0x10000;
  else
    return 0;
  if (i + n > s.size()) return 0;
  // Keeps the lead byte's payload bits. For C3 A9, 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
  uint32_t cp = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      char esc[8];
      switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: std::snprintf(esc, sizeof esc, "\\u%04x", c); out += esc;
      }
      ++i;
    } else if (const size_t n = Utf8Length(s, i)) {
      out.append(s, i, n);
      i += n;
    } else {
      // Replaces one byte and tries again at the next, so FF FE becomes two replacement
      // characters.
      out += "\\ufffd";
      ++i;
    }
  }
  out += '"';
  return out;
}

std::string ReportLine(const PictureRecord& r) {
  return "{\"input\":" + JsonString(r.input) + ",\"output\":" + JsonString(r.output) +
         ",\"status\":" + JsonString(r.status) + ",\"reason\":" + JsonString(r.reason) +
         ",\"milliseconds\":" + std::to_string(r.milliseconds) +
         ",\"bytes\":" + std::to_string(r.bytes) + "}";
}

RunReport::~RunReport() {
  std::string ignored;
  Close(&ignored);
}

// Sets file_ without the mutex, so it must finish before other threads call Write.
bool RunReport::Open(const std::string& path, std::string* error) {
  if (path == "-") {
    file_ = stdout;
    ownsFile_ = false;
    return true;
  }
  // Append mode keeps the lines of earlier runs.
  file_ = std::fopen(path.c_str(), "ae");
  if (!file_) {
    *error = std::strerror(errno);
    return false;
  }
  ownsFile_ = true;
  return true;
}

void RunReport::Write(const PictureRecord& record) {
  const std::string line = ReportLine(record) + "\n";
  std::lock_guard lock(mutex_);
  if (!file_) return;
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0)
    failed_ = true;
}

bool RunReport::Close(std::string* error) {
  std::lock_guard lock(mutex_);
  if (!file_) return true;
  // Write keeps no errno, so an earlier failure is reported as EIO.
  int err = failed_ ? EIO : 0;
  // Standard output is flushed but left open, since the report does not own it.
  if (ownsFile_) {
    if (std::fclose(file_) != 0 && !err) err = errno ? errno : EIO;
  } else if (std::fflush(file_) != 0 && !err) {
    err = errno ? errno : EIO;
  }
  // Makes a second Close, such as the destructor's, succeed without doing anything, and later
  // Writes return at once.
  file_ = nullptr;
  if (err) *error = std::strerror(err);
  return err == 0;
}

}  // namespace vantrel::cli
