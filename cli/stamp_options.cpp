/*
 * Turns the argument list of vantrel-stamp into a ParseResult, and supplies the helpers that go
 * with those options: usage text, format names, output name templates and anchor arithmetic.
 * ParseStampOptions walks the arguments, ReadOption finds the option's row in kOptionDefs and its
 * value, and the row's function checks that value and stores it in the shared ParseState. The
 * first mistake ends the parse with a one-line message. Rules that involve several options wait
 * for CheckCombination after the last argument, so options may come in whatever order. Name
 * templates must pass NameTemplateMistake before FillNameTemplate is called, because filling does
 * not report errors.
 */
#include "cli/stamp_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <variant>

namespace vantrel::cli {
namespace {

// More threads than this help no machine and only cost stacks.
constexpr int32_t kMaxJobs = 1024;

// The number is read as 64 bits and range-checked before the cast, so 3000000000 is refused rather
// than wrapped. lo and hi must therefore lie within int32_t. On failure *out keeps its old value.
bool ParseInt(std::string_view text, int64_t lo, int64_t hi, int32_t* out) {
  if (text.empty()) return false;
  int64_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // std::from_chars accepts a minus sign but no plus, so a leading plus is stepped over here. A
  // lone "+" leaves an empty range, which from_chars reports as an error.
  if (*first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  // ptr must reach the end, or trailing text would slip through: "50%" parses as 50 but stops at
  // the percent sign and is refused.
  if (ec != std::errc() || ptr != last || value < lo || value > hi) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

// Matching is exact and case-sensitive, unlike ParseFormat. No name maps to Anchor::kNone, which
// lets CheckCombination read a value other than kNone as proof that --anchor was given.
std::optional<Anchor> ParseAnchor(std::string_view text) {
  struct Name {
    std::string_view name;
    Anchor anchor;
  };
  static constexpr Name kNames[] = {
      {"top-left", Anchor::kTopLeft},   {"top", Anchor::kTop},
      {"top-right", Anchor::kTopRight}, {"left", Anchor::kLeft},
      {"center", Anchor::kCenter},      {"centre", Anchor::kCenter},
      {"right", Anchor::kRight},        {"bottom-left", Anchor::kBottomLeft},
      {"bottom", Anchor::kBottom},      {"bottom-right", Anchor::kBottomRight},
  };
  for (const Name& n : kNames)
    if (n.name == text) return n.anchor;
  return std::nullopt;
}

std::string Lower(std::string_view text) {
  std::string s(text);
  // std::tolower is undefined for negative values other than EOF, so bytes above 127 have to pass
  // through unsigned char first.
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

// The defaults are written out as text here, not taken from the code: 50 matches
// StampOptions::transparency and 92 matches kDefaultQuality. Changing either one means changing
// this text too, and a new row in kOptionDefs needs its line here.
const char* UsageText() {
  return "usage: vantrel-stamp [options] BACKGROUND...\n"
         "  -w, --watermark FILE      the picture to stamp (default: the built-in emblem)\n"
         "  -t, --transparency PCT    0 opaque .. 100 invisible (default 50, as the window "
         "starts)\n"
         "  -p, --at X,Y              top-left of the watermark in background pixels (default "
         "0,0)\n"
         "  -g, --anchor WHERE        top-left, top, top-right, left, center, right, bottom-left,\n"
         "                            bottom, bottom-right; with --margin N (pixels, default 0); "
         "instead of --at\n"
         "  -o, --output PATH         the output file (one background) or folder (several)\n"
         "      --format bmp|png|jpg  default: from the output's extension, else bmp\n"
         "      --quality N           JPEG quality, 1..100 (default: the background JPEG's own,\n"
         "                            else 92); a JPEG background is then encoded anew whole\n"
         "      --subsampling 444|422|420  JPEG chroma subsampling (default: the background's "
         "own,\n"
         "                            else 420); a JPEG background is then encoded anew whole\n"
         "      --reencode            JPEG to JPEG: encode the whole picture anew (default: only\n"
         "                            the blocks under the watermark change, the rest is copied)\n"
         "      --strip               keep none of the background's EXIF, XMP and colour profile\n"
         "                            (default: PNG and JPEG outputs keep them)\n"
         "      --strip-gps           keep them without the GPS position\n"
         "      --name TEMPLATE       output names from {name}, {ext}, {n} (place in the batch),\n"
         "                            {date} (taken, else modified, YYYYMMDD); no / or ..\n"
         "  -j, --jobs N              pictures stamped at once (default: the cores this process "
         "may use)\n"
         "      --memory SIZE         memory the batch takes at once: bytes with K, M, G or T, or "
         "N%\n"
         "                            of the machine's (default 50%); larger pictures wait their "
         "turn\n"
         "      --files-from FILE     more backgrounds, one a line (- reads standard input)\n"
         "  -0, --null                the --files-from names end with NUL bytes (find -print0)\n"
         "      --shard K/N           stamp only the K-th of N slices of the list (1 <= K <= N),\n"
         "                            chosen by path, the same on every machine\n"
         "      --report FILE         append one JSON line per picture (- for standard output)\n"
         "      --overwrite           replace existing outputs (default: skip them and say so)\n"
         "  -q, --quiet               no progress\n"
         "  -v, --verbose             say why a JPEG background was encoded anew as a whole\n"
         "  -h, --help / --version\n";
}

const char* FormatExtension(OutputFormat format) {
  switch (format) {
    case OutputFormat::kBmp: return "bmp";
    case OutputFormat::kPng: return "png";
    case OutputFormat::kJpeg: return "jpg";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers that
  // check enum switches can point out a newly added format.
  return "bmp";
}

std::optional<OutputFormat> FormatFromPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "out.d/cat" has no extension, while
  // "out.d/cat.PNG" gives "PNG", which ParseFormat lowers and accepts. A trailing dot leaves an
  // empty extension, which ParseFormat turns down.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  return ParseFormat(std::string_view(path).substr(dot + 1));
}

// Each axis is worked out separately and the switch then picks a pair. For a picture 800 wide, a
// watermark 300 wide and margin 10, left is 10, right is 800 - 300 - 10 = 490 and centre is 250.
// The margin has no effect on a centred axis. A watermark larger than the picture can give
// negative positions, which are kept.
void AnchorPosition(Anchor anchor, int32_t margin, int32_t width, int32_t height, int32_t w,
                    int32_t h, int32_t* x, int32_t* y) {
  const int64_t left = margin;
  // Widened before subtracting, since a large margin could overflow 32 bits; Saturate brings the
  // result back into range at the end.
  const int64_t right = int64_t{width} - w - margin;
  // Plain division would round toward zero, so a watermark 3 pixels too wide would sit at -1;
  // HalfDown gives -2, rounding the same way on both sides of zero.
  const int64_t centreX = HalfDown(int64_t{width} - w);
  const int64_t top = margin;
  const int64_t bottom = int64_t{height} - h - margin;
  const int64_t centreY = HalfDown(int64_t{height} - h);
  int64_t px = 0, py = 0;
  switch (anchor) {
    // kNone gives (margin, margin) here. The x and y of --at are not inputs of this function, so a
    // caller has to handle that case itself.
    case Anchor::kNone:
    case Anchor::kTopLeft:
      px = left;
      py = top;
      break;
    case Anchor::kTop:
      px = centreX;
      py = top;
      break;
    case Anchor::kTopRight:
      px = right;
      py = top;
      break;
    case Anchor::kLeft:
      px = left;
      py = centreY;
      break;
    case Anchor::kCenter:
      px = centreX;
      py = centreY;
      break;
    case Anchor::kRight:
      px = right;
      py = centreY;
      break;
    case Anchor::kBottomLeft:
      px = left;
      py = bottom;
      break;
    case Anchor::kBottom:
      px = centreX;
      py = bottom;
      break;
    case Anchor::kBottomRight:
      px = right;
      py = bottom;
      break;
  }
  *x = Saturate(px);
  *y = Saturate(py);
}

namespace {

// The fields of a name template, in the order NameFields has them.
constexpr std::string_view kNameFields[] = {"name", "ext", "n", "date"};

// Calls literal(text) and field(index) for the pieces of a template; false
// at an unknown or unclosed field.
template <typename Literal, typename Field>
bool WalkNameTemplate(std::string_view t, Literal literal, Field field) {
  // i is the start of the text not yet handled. Pieces are reported as they are met, so the
  // callbacks may already have run for the earlier ones when a later field makes the walk return
  // false.
  size_t i = 0;
  while (i < t.size()) {
    const size_t open = t.find('{', i);
    const size_t close = t.find('}', i);
    // npos is the largest size_t, so this one comparison covers a '}' ahead of the next '{' as
    // well as a '}' with no '{' left. When neither brace remains the two are equal and the walk
    // goes on.
    if (close < open) return false;  // a '}' without its '{'
    if (open == std::string_view::npos) {
      literal(t.substr(i));
      return true;
    }
    // For "{name}-{n}" the first literal is empty, then field 0 is reported, then the literal "-",
    // then field 2.
    literal(t.substr(i, open - i));
    const size_t end = t.find('}', open);
    if (end == std::string_view::npos) return false;
    const std::string_view name = t.substr(open + 1, end - open - 1);
    size_t index = 0;
    while (index < std::size(kNameFields) && kNameFields[index] != name) ++index;
    // A stray '{' inside a field ends up here too: "{a{n}" yields the name "a{n", which is not in
    // the table. Braces cannot be escaped.
    if (index == std::size(kNameFields)) return false;
    field(index);
    i = end + 1;
  }
  return true;
}

}  // namespace

// These checks look at the template's own text, before fields are filled in. The order decides
// which message is shown when several apply.
std::optional<std::string> NameTemplateMistake(const std::string& t) {
  if (t.empty()) return "the template is empty";
  if (t.find('/') != std::string::npos)
    return "a name cannot hold a path separator: outputs stay in their folder";
  if (t.find("..") != std::string::npos)
    return "a name cannot hold \"..\": outputs stay in their folder";
  if (t == ".") return "\".\" names the folder itself";
  // The callbacks do nothing: the walk is run just for its verdict, so checking and filling share
  // one idea of what a valid template is.
  if (!WalkNameTemplate(
          t, [](std::string_view) {}, [](size_t) {}))
    return "fields are {name}, {ext}, {n} and {date}, each closed by }";
  return std::nullopt;
}

// The walk's result is ignored, so a template that NameTemplateMistake refuses would come back cut
// short without notice. With name "cat", ext "png", n 7 and count 120, "{name}-{n}.{ext}" becomes
// "cat-007.png".
std::string FillNameTemplate(const std::string& t, const NameFields& f) {
  std::string out;
  const std::string number = std::to_string(f.n);
  const size_t width = std::to_string(f.count).size();
  WalkNameTemplate(
      t, [&](std::string_view text) { out += text; },
      [&](size_t index) {
        // The indexes are positions in kNameFields, so reordering or extending that array means
        // changing these cases; an added fifth field would fall into default and print the date.
        switch (index) {
          case 0: out += f.name; break;
          case 1: out += f.ext; break;
          case 2:
            // The comparison guards an unsigned subtraction, which would wrap to a huge length if
            // n had more digits than count.
            out += std::string(width > number.size() ? width - number.size() : 0, '0') + number;
            break;
          default: out += f.date; break;
        }
      });
  return out;
}

// A plain search is enough: in an accepted template "{date}" cannot be anything but the field, as
// there is no way to write literal braces.
bool NameTemplateWantsDate(const std::string& t) { return t.find("{date}") != std::string::npos; }

namespace {

// What the parse has gathered so far: the result, and the options whose
// meaning depends on others, checked once the whole line is read.
struct ParseState {
  ParseResult result;
  // Needed because "--at 0,0" leaves x and y at their defaults, so the options alone cannot show
  // that it was given. sawMargin does the same for "--margin 0".
  bool sawAt = false;
  bool sawMargin = false;
};

// Applies one option's value; gives the usage mistake's text, or nothing
// when the value is good.
using ApplyOption = std::optional<std::string> (*)(const std::string& value, ParseState& state);

std::string Quoted(const std::string& v) { return "\"" + v + "\""; }

std::optional<std::string> ApplyWatermark(const std::string& v, ParseState& s) {
  // An empty value arrives from "--watermark=" or an empty argument. Stored, it would be a present
  // file name, not the absent one that selects the built-in emblem.
  if (v.empty()) return "--watermark needs a file name";
  s.result.options.watermark = v;
  return std::nullopt;
}

std::optional<std::string> ApplyTransparency(const std::string& v, ParseState& s) {
  if (!ParseInt(v, 0, 100, &s.result.options.transparency))
    return "--transparency must be a whole number from 0 to 100, not " + Quoted(v);
  return std::nullopt;
}

std::optional<std::string> ApplyAt(const std::string& v, ParseState& s) {
  StampOptions& o = s.result.options;
  // Splits at the first comma. "10,-5" gives x 10 and y -5; "1,2,3" leaves "2,3" for y, which
  // ParseInt refuses because it does not end at a digit. Spaces around the comma are refused too.
  const size_t comma = v.find(',');
  if (comma == std::string::npos ||
      !ParseInt(std::string_view(v).substr(0, comma), INT32_MIN, INT32_MAX, &o.x) ||
      !ParseInt(std::string_view(v).substr(comma + 1), INT32_MIN, INT32_MAX, &o.y))
    return "--at wants X,Y in whole pixels, not " + Quoted(v);
  s.sawAt = true;
  return std::nullopt;
}

std::optional<std::string> ApplyAnchor(const std::string& v, ParseState& s) {
  const std::optional<Anchor> a = ParseAnchor(v);
  if (!a) return "--anchor does not know " + Quoted(v);
  s.result.options.anchor = *a;
  return std::nullopt;
}

std::optional<std::string> ApplyMargin(const std::string& v, ParseState& s) {
  if (!ParseInt(v, 0, INT32_MAX, &s.result.options.margin))
    return "--margin must be a whole number of pixels, 0 or more, not " + Quoted(v);
  s.sawMargin = true;
  return std::nullopt;
}

std::optional<std::string> ApplyOutput(const std::string& v, ParseState& s) {
  if (v.empty()) return "--output needs a path";
  s.result.options.output = v;
  return std::nullopt;
}

std::optional<std::string> ApplyFormat(const std::string& v, ParseState& s) {
  s.result.options.format = ParseFormat(v);
  // The failed result has already been stored as an empty optional, which otherwise means "choose
  // from the output's extension". That does no harm, since the message ends the parse and
  // UsageError starts a fresh result.
  if (!s.result.options.format) return "--format must be bmp, png or jpg, not " + Quoted(v);
  return std::nullopt;
}

std::optional<std::string> ApplyQuality(const std::string& v, ParseState& s) {
  // Read into a local because the option is an optional: it must stay empty unless a good value
  // was given, so that the background's own quality can apply.
  int32_t quality = 0;
  if (!ParseInt(v, 1, 100, &quality))
    return "--quality must be a whole number from 1 to 100, not " + Quoted(v);
  s.result.options.quality = quality;
  return std::nullopt;
}

std::optional<std::string> ApplySubsampling(const std::string& v, ParseState& s) {
  if (v == "444")
    s.result.options.subsampling = picture::kSubsampling444;
  else if (v == "422")
    s.result.options.subsampling = picture::kSubsampling422;
  else if (v == "420")
    s.result.options.subsampling = picture::kSubsampling420;
  else
    return "--subsampling must be 444, 422 or 420, not " + Quoted(v);
  return std::nullopt;
}

// Options without a value keep the unused parameter so that they fit the ApplyOption signature in
// the table; the parser hands them an empty string.
std::optional<std::string> ApplyStrip(const std::string&, ParseState& s) {
  s.result.options.strip = true;
  return std::nullopt;
}

std::optional<std::string> ApplyStripGps(const std::string&, ParseState& s) {
  s.result.options.stripGps = true;
  return std::nullopt;
}

std::optional<std::string> ApplyName(const std::string& v, ParseState& s) {
  // Refusing bad templates here is what allows FillNameTemplate to skip error handling later.
  if (auto mistake = NameTemplateMistake(v)) return "--name " + Quoted(v) + ": " + *mistake;
  s.result.options.nameTemplate = v;
  return std::nullopt;
}

std::optional<std::string> ApplyReencode(const std::string&, ParseState& s) {
  s.result.options.reencode = true;
  return std::nullopt;
}

std::optional<std::string> ApplyVerbose(const std::string&, ParseState& s) {
  s.result.options.verbose = true;
  return std::nullopt;
}

std::optional<std::string> ApplyJobs(const std::string& v, ParseState& s) {
  // 0 is refused although it is the stored default meaning the number of cores; leaving the option
  // out is how to ask for that.
  if (!ParseInt(v, 1, kMaxJobs, &s.result.options.jobs))
    return "--jobs must be a whole number from 1 to " + std::to_string(kMaxJobs) + ", not " +
           Quoted(v);
  return std::nullopt;
}

std::optional<std::string> ApplyMemory(const std::string& v, ParseState& s) {
  s.result.options.memory = ParseMemorySetting(v);
  if (!s.result.options.memory)
    return "--memory wants bytes with K, M, G or T, or a share such as 50%, not " + Quoted(v);
  return std::nullopt;
}

std::optional<std::string> ApplyFilesFrom(const std::string& v, ParseState& s) {
  if (v.empty()) return "--files-from needs a file name (- for standard input)";
  s.result.options.filesFrom = v;
  return std::nullopt;
}

// Whether --files-from is present is left to CheckCombination, so -0 may come before it.
std::optional<std::string> ApplyNull(const std::string&, ParseState& s) {
  s.result.options.nulSeparated = true;
  return std::nullopt;
}

std::optional<std::string> ApplyShard(const std::string& v, ParseState& s) {
  s.result.options.shard = ParseShard(v);
  if (!s.result.options.shard) return "--shard wants K/N with 1 <= K <= N, not " + Quoted(v);
  return std::nullopt;
}

std::optional<std::string> ApplyReport(const std::string& v, ParseState& s) {
  if (v.empty()) return "--report needs a file name (- for standard output)";
  s.result.options.report = v;
  return std::nullopt;
}

std::optional<std::string> ApplyOverwrite(const std::string&, ParseState& s) {
  s.result.options.overwrite = true;
  return std::nullopt;
}

std::optional<std::string> ApplyQuiet(const std::string&, ParseState& s) {
  s.result.options.quiet = true;
  return std::nullopt;
}

// --help and --version end the parse: what follows them is not looked at.
std::optional<std::string> ApplyHelp(const std::string&, ParseState& s) {
  // Leaving kRun is the signal that makes ParseStampOptions return straight after this option.
  s.result.kind = ParseResult::Kind::kHelp;
  return std::nullopt;
}

std::optional<std::string> ApplyVersion(const std::string&, ParseState& s) {
  s.result.kind = ParseResult::Kind::kVersion;
  return std::nullopt;
}

// Every option: its one-letter name (0 for none), its long name, whether it
// takes a value, and what it does. A new option is one row and one function.
struct OptionDef {
  char shortName;
  std::string_view longName;
  // Decides whether ReadOption may take the following argument as the value, so a wrong entry
  // would swallow a background's name or leave a value to be read as one.
  bool takesValue;
  ApplyOption apply;
};

// Both lookups return the first match, so a repeated name or letter would hide the later row. Long
// names must be typed in full; abbreviations are not matched.
constexpr OptionDef kOptionDefs[] = {
    {'w', "watermark", true, ApplyWatermark},
    {'t', "transparency", true, ApplyTransparency},
    {'p', "at", true, ApplyAt},
    {'g', "anchor", true, ApplyAnchor},
    {0, "margin", true, ApplyMargin},
    {'o', "output", true, ApplyOutput},
    {0, "format", true, ApplyFormat},
    {0, "quality", true, ApplyQuality},
    {0, "subsampling", true, ApplySubsampling},
    {0, "strip", false, ApplyStrip},
    {0, "strip-gps", false, ApplyStripGps},
    {0, "name", true, ApplyName},
    {0, "reencode", false, ApplyReencode},
    {'j', "jobs", true, ApplyJobs},
    {0, "memory", true, ApplyMemory},
    {0, "files-from", true, ApplyFilesFrom},
    {'0', "null", false, ApplyNull},
    {0, "shard", true, ApplyShard},
    {0, "report", true, ApplyReport},
    {0, "overwrite", false, ApplyOverwrite},
    {'q', "quiet", false, ApplyQuiet},
    {'v', "verbose", false, ApplyVerbose},
    {'h', "help", false, ApplyHelp},
    {0, "version", false, ApplyVersion},
};

const OptionDef* FindLong(std::string_view name) {
  for (const OptionDef& d : kOptionDefs)
    if (d.longName == name) return &d;
  return nullptr;
}

const OptionDef* FindShort(char name) {
  // 0 marks a row without a letter, so it is excluded explicitly; otherwise a NUL character would
  // match the first such row.
  for (const OptionDef& d : kOptionDefs)
    if (d.shortName != 0 && d.shortName == name) return &d;
  return nullptr;
}

// One option as written on the command line, with its value when it has one.
struct OptionUse {
  const OptionDef* def = nullptr;
  // Being optional, it tells "--output=" (present but empty) from "--output" (value still to be
  // taken from the next argument).
  std::optional<std::string> value;
};

// Reads the option at args[*i] ("--name", "--name=value", "-x", "-xvalue",
// or a name whose value is the next argument, which moves *i on).
std::variant<OptionUse, std::string> ReadOption(const std::vector<std::string>& args, size_t* i) {
  // The caller guarantees at least two characters, a leading '-' and that the argument is not the
  // bare "--", so arg[1] can be read without a check.
  const std::string& arg = args[*i];
  OptionUse use;
  // The option's name as typed, without its value, for use in messages.
  std::string shown;
  if (arg[1] == '-') {
    std::string_view name = std::string_view(arg).substr(2);
    // Only the first '=' separates name from value, so "--output=a=b" gives the value "a=b".
    const size_t eq = name.find('=');
    if (eq != std::string_view::npos) {
      use.value = std::string(name.substr(eq + 1));
      name = name.substr(0, eq);
    }
    use.def = FindLong(name);
    shown = "--" + std::string(name);
    if (!use.def) return "unknown option " + shown;
    if (!use.def->takesValue && use.value) return shown + " takes no value";
  } else {
    use.def = FindShort(arg[1]);
    shown = arg.substr(0, 2);
    if (!use.def) return "unknown option " + shown;
    // Whatever follows the letter is the value: "-t30" gives "30", and "-t=30" gives "=30", which
    // is then refused as a number. Letters cannot be bundled, so "-qv" is a mistake rather than
    // two options.
    if (arg.size() > 2) {
      if (!use.def->takesValue) return shown + " takes no value";
      use.value = arg.substr(2);
    }
  }
  if (use.def->takesValue && !use.value) {
    if (*i + 1 >= args.size()) return shown + " needs a value";
    // The next argument is taken whatever it looks like, which lets "--at -5,10" and "--files-from
    // -" work. Moving *i on keeps the main loop from reading it again as an option or background.
    use.value = args[++*i];
  }
  return use;
}

// The mistakes only the whole command line shows.
std::optional<std::string> CheckCombination(const ParseState& s) {
  const StampOptions& o = s.result.options;
  // sawAt cannot be replaced by a test of x and y, while the anchor needs no such flag because
  // kNone cannot be typed.
  if (s.sawAt && o.anchor != Anchor::kNone) return "--at and --anchor cannot be used together";
  if (s.sawMargin && o.anchor == Anchor::kNone) return "--margin needs --anchor";
  if (o.nulSeparated && !o.filesFrom) return "-0 needs --files-from";
  // An empty list is accepted when --files-from is given, as the names come from that file and it
  // has not been read at this stage.
  if (o.backgrounds.empty() && !o.filesFrom) return "no background picture given";
  return std::nullopt;
}

// Starts from a fresh result, so options gathered before the mistake do not reach the caller.
ParseResult UsageError(std::string message) {
  ParseResult r;
  r.kind = ParseResult::Kind::kUsageError;
  r.error = std::move(message);
  return r;
}

}  // namespace

// A repeated option overwrites its earlier value, so the last one counts, while backgrounds add up
// in the order given and may stand between options.
ParseResult ParseStampOptions(const std::vector<std::string>& args) {
  ParseState state;
  bool onlyFiles = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is shorter than two characters and so counts as a background, not an option.
    if (onlyFiles || arg.size() < 2 || arg[0] != '-') {
      state.result.options.backgrounds.push_back(arg);
      continue;
    }
    if (arg == "--") {
      // From here on arguments are taken as they stand, so a file named "-q.bmp" can be given
      // after "--"; a second "--" would itself be a background.
      onlyFiles = true;
      continue;
    }
    auto read = ReadOption(args, &i);
    if (auto* message = std::get_if<std::string>(&read)) return UsageError(std::move(*message));
    const OptionUse& use = std::get<OptionUse>(read);
    if (auto message = use.def->apply(use.value.value_or(""), state))
      return UsageError(std::move(*message));
    // Returns ahead of CheckCombination, so "--help" works with no background given. A mistake
    // earlier on the line still wins, because it has already returned.
    if (state.result.kind != ParseResult::Kind::kRun) return state.result;
  }
  if (auto message = CheckCombination(state)) return UsageError(std::move(*message));
  return state.result;
}

}  // namespace vantrel::cli
