// The command line of vantrel-stamp: what the user asked for, checked for
// usage mistakes but not yet against the file system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::cli {

inline constexpr const char* kVersionText = "vantrel-stamp 1.01";

enum class OutputFormat { kBmp, kPng, kJpeg };

// Where the watermark's rectangle goes: a fixed top-left corner, or an edge
// or corner of the picture with a margin.
enum class Anchor {
  kNone, kTopLeft, kTop, kTopRight, kLeft, kCenter, kRight, kBottomLeft, kBottom, kBottomRight,
};

struct StampOptions {
  std::optional<std::string> watermark;  // none: the built-in emblem
  int32_t transparency = 50;
  int32_t x = 0;
  int32_t y = 0;
  Anchor anchor = Anchor::kNone;
  int32_t margin = 0;
  std::optional<std::string> output;
  std::optional<OutputFormat> format;
  int32_t quality = 92;
  int32_t jobs = 0;  // 0: the number of cores
  bool overwrite = false;
  bool quiet = false;
  std::vector<std::string> backgrounds;
};

struct ParseResult {
  enum class Kind { kRun, kHelp, kVersion, kUsageError } kind = Kind::kRun;
  StampOptions options;
  std::string error;  // for kUsageError: what was wrong, one line
};

// args excludes the program name.
ParseResult ParseStampOptions(const std::vector<std::string>& args);

// The usage text printed by --help and after a usage mistake.
const char* UsageText();

// "bmp", "png", "jpg".
const char* FormatExtension(OutputFormat format);
// The format named by a file's extension (.bmp, .png, .jpg, .jpeg, any case).
std::optional<OutputFormat> FormatFromPath(const std::string& path);

// Top-left corner of a w x h watermark anchored in a width x height picture,
// margin pixels inside the edge; centred axes are rounded down.
void AnchorPosition(Anchor anchor, int32_t margin, int32_t width, int32_t height, int32_t w,
                    int32_t h, int32_t* x, int32_t* y);

}  // namespace vantrel::cli
