// The command line of vantrel-stamp: what the user asked for, checked for
// usage mistakes but not yet against the file system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch_list.h"
#include "cli/memory_budget.h"
#include "picture/picture_metadata.h"

namespace vantrel::cli {

inline constexpr const char* kVersionText = "vantrel-stamp 1.01";

// JPEG quality of outputs whose background shows none of its own.
inline constexpr int32_t kDefaultQuality = 92;

enum class OutputFormat { kBmp, kPng, kJpeg };

// Where the watermark's rectangle goes: a fixed top-left corner, or an edge
// or corner of the picture with a margin.
enum class Anchor {
  kNone,
  kTopLeft,
  kTop,
  kTopRight,
  kLeft,
  kCenter,
  kRight,
  kBottomLeft,
  kBottom,
  kBottomRight,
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
  // JPEG quality; none: the background's own (a JPEG's estimated from its
  // tables), else kDefaultQuality.
  std::optional<int32_t> quality;
  // JPEG chroma subsampling; none: the background's own, else 4:2:0.
  std::optional<picture::ChromaSubsampling> subsampling;
  bool strip = false;     // no EXIF, XMP or colour profile in the outputs
  bool stripGps = false;  // all of them but the GPS position
  // Output names in a folder or beside the backgrounds, with {name}, {ext},
  // {n} and {date}; none: the default names.
  std::optional<std::string> nameTemplate;
  bool reencode = false;  // --reencode: never stamp a JPEG's blocks alone
  bool verbose = false;   // --verbose: notes on how pictures were stamped
  int32_t jobs = 0;       // 0: the number of cores
  bool overwrite = false;
  bool quiet = false;
  std::vector<std::string> backgrounds;
  // More backgrounds: names read from this file ("-": standard input), one
  // a line or NUL-separated.
  std::optional<std::string> filesFrom;
  bool nulSeparated = false;
  std::optional<Shard> shard;           // only this slice of the list
  std::optional<std::string> report;    // JSON lines, one per picture ("-": standard output)
  std::optional<MemorySetting> memory;  // none: kDefaultMemoryPercent of the machine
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

// The fields a name template may hold, filled in.
struct NameFields {
  std::string name;  // the background's file name without its extension
  std::string ext;   // the output format's extension
  size_t n = 1;      // its place in the batch, from 1
  size_t count = 1;  // backgrounds in the batch: {n} is padded to its width
  std::string date;  // YYYYMMDD
};
// Why a template cannot name outputs (a path separator or "..", which would
// put files outside the output folder; an unknown or unclosed field;
// nothing at all), or nothing when it can.
std::optional<std::string> NameTemplateMistake(const std::string& nameTemplate);
// The template (one NameTemplateMistake accepts) with its fields filled in.
std::string FillNameTemplate(const std::string& nameTemplate, const NameFields& fields);
// True when the template holds {date}.
bool NameTemplateWantsDate(const std::string& nameTemplate);

// Top-left corner of a w x h watermark anchored in a width x height picture,
// margin pixels inside the edge; centred axes are rounded down.
void AnchorPosition(Anchor anchor, int32_t margin, int32_t width, int32_t height, int32_t w,
                    int32_t h, int32_t* x, int32_t* y);

}  // namespace vantrel::cli
