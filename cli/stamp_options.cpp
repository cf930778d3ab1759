#include "cli/stamp_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace vantrel::cli {
namespace {

// More threads than this help no machine and only cost stacks.
constexpr int32_t kMaxJobs = 1024;

bool ParseInt(std::string_view text, int64_t lo, int64_t hi, int32_t* out) {
  if (text.empty()) return false;
  int64_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (*first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last || value < lo || value > hi) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

std::optional<Anchor> ParseAnchor(std::string_view text) {
  struct Name { std::string_view name; Anchor anchor; };
  static constexpr Name kNames[] = {
      {"top-left", Anchor::kTopLeft},       {"top", Anchor::kTop},
      {"top-right", Anchor::kTopRight},     {"left", Anchor::kLeft},
      {"center", Anchor::kCenter},          {"centre", Anchor::kCenter},
      {"right", Anchor::kRight},            {"bottom-left", Anchor::kBottomLeft},
      {"bottom", Anchor::kBottom},          {"bottom-right", Anchor::kBottomRight},
  };
  for (const Name& n : kNames)
    if (n.name == text) return n.anchor;
  return std::nullopt;
}

std::string Lower(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::optional<OutputFormat> ParseFormat(std::string_view text) {
  const std::string s = Lower(text);
  if (s == "bmp") return OutputFormat::kBmp;
  if (s == "png") return OutputFormat::kPng;
  if (s == "jpg" || s == "jpeg") return OutputFormat::kJpeg;
  return std::nullopt;
}

// Floor of a / 2 for any sign.
int32_t HalfDown(int64_t a) { return static_cast<int32_t>(a >= 0 ? a / 2 : -((-a + 1) / 2)); }

int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

const char* UsageText() {
  return "usage: vantrel-stamp [options] BACKGROUND...\n"
         "  -w, --watermark FILE      the picture to stamp (default: the built-in emblem)\n"
         "  -t, --transparency PCT    0 opaque .. 100 invisible (default 50, as the window starts)\n"
         "  -p, --at X,Y              top-left of the watermark in background pixels (default 0,0)\n"
         "  -g, --anchor WHERE        top-left, top, top-right, left, center, right, bottom-left,\n"
         "                            bottom, bottom-right; with --margin N (pixels, default 0); "
         "instead of --at\n"
         "  -o, --output PATH         the output file (one background) or folder (several)\n"
         "      --format bmp|png|jpg  default: from the output's extension, else bmp\n"
         "      --quality N           JPEG quality, 1..100 (default 92)\n"
         "  -j, --jobs N              pictures stamped at once (default: the number of cores)\n"
         "      --overwrite           replace existing outputs (default: skip them and say so)\n"
         "  -q, --quiet               no progress\n"
         "  -h, --help / --version\n";
}

const char* FormatExtension(OutputFormat format) {
  switch (format) {
    case OutputFormat::kBmp: return "bmp";
    case OutputFormat::kPng: return "png";
    case OutputFormat::kJpeg: return "jpg";
  }
  return "bmp";
}

std::optional<OutputFormat> FormatFromPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  return ParseFormat(std::string_view(path).substr(dot + 1));
}

void AnchorPosition(Anchor anchor, int32_t margin, int32_t width, int32_t height, int32_t w,
                    int32_t h, int32_t* x, int32_t* y) {
  const int64_t left = margin;
  const int64_t right = int64_t{width} - w - margin;
  const int64_t centreX = HalfDown(int64_t{width} - w);
  const int64_t top = margin;
  const int64_t bottom = int64_t{height} - h - margin;
  const int64_t centreY = HalfDown(int64_t{height} - h);
  int64_t px = 0, py = 0;
  switch (anchor) {
    case Anchor::kNone:
    case Anchor::kTopLeft: px = left; py = top; break;
    case Anchor::kTop: px = centreX; py = top; break;
    case Anchor::kTopRight: px = right; py = top; break;
    case Anchor::kLeft: px = left; py = centreY; break;
    case Anchor::kCenter: px = centreX; py = centreY; break;
    case Anchor::kRight: px = right; py = centreY; break;
    case Anchor::kBottomLeft: px = left; py = bottom; break;
    case Anchor::kBottom: px = centreX; py = bottom; break;
    case Anchor::kBottomRight: px = right; py = bottom; break;
  }
  *x = Saturate(px);
  *y = Saturate(py);
}

ParseResult ParseStampOptions(const std::vector<std::string>& args) {
  ParseResult r;
  StampOptions& o = r.options;
  bool sawAt = false, sawMargin = false;
  auto fail = [&r](std::string message) {
    r.kind = ParseResult::Kind::kUsageError;
    r.error = std::move(message);
    return r;
  };

  struct OptionDef { char shortName; std::string_view longName; bool takesValue; };
  static constexpr OptionDef kOptionDefs[] = {
      {'w', "watermark", true}, {'t', "transparency", true}, {'p', "at", true},
      {'g', "anchor", true},    {0, "margin", true},         {'o', "output", true},
      {0, "format", true},      {0, "quality", true},        {'j', "jobs", true},
      {0, "overwrite", false},  {'q', "quiet", false},       {'h', "help", false},
      {0, "version", false},
  };

  bool onlyFiles = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (onlyFiles || arg.size() < 2 || arg[0] != '-') {
      o.backgrounds.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyFiles = true;
      continue;
    }
    const OptionDef* def = nullptr;
    std::optional<std::string> value;
    std::string shown;
    if (arg[1] == '-') {
      std::string_view name = std::string_view(arg).substr(2);
      const size_t eq = name.find('=');
      if (eq != std::string_view::npos) {
        value = std::string(name.substr(eq + 1));
        name = name.substr(0, eq);
      }
      for (const OptionDef& s : kOptionDefs)
        if (s.longName == name) def = &s;
      shown = "--" + std::string(name);
      if (!def) return fail("unknown option " + shown);
      if (!def->takesValue && value) return fail(shown + " takes no value");
    } else {
      for (const OptionDef& s : kOptionDefs)
        if (s.shortName == arg[1]) def = &s;
      shown = arg.substr(0, 2);
      if (!def) return fail("unknown option " + shown);
      if (arg.size() > 2) {
        if (!def->takesValue) return fail(shown + " takes no value");
        value = arg.substr(2);
      }
    }
    if (def->takesValue && !value) {
      if (i + 1 >= args.size()) return fail(shown + " needs a value");
      value = args[++i];
    }

    const std::string_view name = def->longName;
    const std::string v = value.value_or("");
    if (name == "watermark") {
      if (v.empty()) return fail("--watermark needs a file name");
      o.watermark = v;
    } else if (name == "transparency") {
      if (!ParseInt(v, 0, 100, &o.transparency))
        return fail("--transparency must be a whole number from 0 to 100, not \"" + v + "\"");
    } else if (name == "at") {
      const size_t comma = v.find(',');
      if (comma == std::string::npos ||
          !ParseInt(std::string_view(v).substr(0, comma), INT32_MIN, INT32_MAX, &o.x) ||
          !ParseInt(std::string_view(v).substr(comma + 1), INT32_MIN, INT32_MAX, &o.y))
        return fail("--at wants X,Y in whole pixels, not \"" + v + "\"");
      sawAt = true;
    } else if (name == "anchor") {
      const std::optional<Anchor> a = ParseAnchor(v);
      if (!a) return fail("--anchor does not know \"" + v + "\"");
      o.anchor = *a;
    } else if (name == "margin") {
      if (!ParseInt(v, 0, INT32_MAX, &o.margin))
        return fail("--margin must be a whole number of pixels, 0 or more, not \"" + v + "\"");
      sawMargin = true;
    } else if (name == "output") {
      if (v.empty()) return fail("--output needs a path");
      o.output = v;
    } else if (name == "format") {
      o.format = ParseFormat(v);
      if (!o.format) return fail("--format must be bmp, png or jpg, not \"" + v + "\"");
    } else if (name == "quality") {
      if (!ParseInt(v, 1, 100, &o.quality))
        return fail("--quality must be a whole number from 1 to 100, not \"" + v + "\"");
    } else if (name == "jobs") {
      if (!ParseInt(v, 1, kMaxJobs, &o.jobs))
        return fail("--jobs must be a whole number from 1 to " + std::to_string(kMaxJobs) +
                    ", not \"" + v + "\"");
    } else if (name == "overwrite") {
      o.overwrite = true;
    } else if (name == "quiet") {
      o.quiet = true;
    } else if (name == "help") {
      r.kind = ParseResult::Kind::kHelp;
      return r;
    } else if (name == "version") {
      r.kind = ParseResult::Kind::kVersion;
      return r;
    }
  }

  if (sawAt && o.anchor != Anchor::kNone) return fail("--at and --anchor cannot be used together");
  if (sawMargin && o.anchor == Anchor::kNone) return fail("--margin needs --anchor");
  if (o.backgrounds.empty()) return fail("no background picture given");
  return r;
}

}  // namespace vantrel::cli
