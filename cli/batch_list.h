// The list of backgrounds of a batch beyond the command line: names read
// from a file or standard input, and the stable slice of the list one of
// several machines or array tasks stamps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::cli {

// One of N slices: index 1..count.
struct Shard {
  int32_t index = 1;
  int32_t count = 1;
};

// Appends the names in the file at path ("-": standard input), one a line
// or, with nulSeparated, ended by NUL bytes as `find -print0` writes them.
// Empty names are skipped; a last name without its end is kept. False with
// the reason when the list cannot be read.
bool ReadNameList(const std::string& path, bool nulSeparated, std::vector<std::string>* names,
                  std::string* error);

// The slice (1..count) a path belongs to, from its bytes alone, so every
// machine that has the same list picks the same slice for it.
int32_t ShardOfPath(const std::string& path, int32_t count);

// "K/N" with 1 <= K <= N.
std::optional<Shard> ParseShard(const std::string& text);

}  // namespace vantrel::cli
