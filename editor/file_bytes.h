// Whole-file reading and safe whole-file writing (POSIX).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::editor {

// Files larger than this are not read: no picture the program handles comes
// near it, and it keeps a hostile file from asking for unbounded memory.
inline constexpr uint64_t kMaxReadFileBytes = uint64_t{1} << 30;

// The whole content of a regular file. The length is taken when the file is
// opened; if fewer bytes arrive, those that arrived. An empty path, a
// missing, unreadable, non-regular, empty or too large file, or a read error
// give empty bytes.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`. On any failure an earlier file at `path` stays as
// it was, the temporary is removed and the result is false. An empty path
// gives false; empty bytes give an empty file.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// True when something (file or folder) exists at `path`.
bool FileExists(const std::string& path);

}  // namespace vantrel::editor
