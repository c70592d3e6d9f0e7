#include "hosts/capture/capture_options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>

#include "hosts/messages/shown_value.h"

namespace wxowl {

const char* const kCaptureUsage =
    "usage: wx-owl-capture [OPTIONS] [-- ARG...]\n"
    "  --seed=N                  seed the random generator with N instead of the clock\n"
    "  --key=MS[:CODE[,CODE2]]   a key arrives at virtual time MS (Enter by default; 0,59 is F1)\n"
    "  --break=MS | --break=#N   Ctrl-Break at virtual time MS, or right after the N-th trace event\n"
    "  --drive-c=DIR             the folder that stands for drive C\n"
    "  --no-drive-c              there is no drive C\n"
    "  --trace=FILE              write every service call as JSON Lines\n"
    "  --screen=FILE             write the final screen as JSON\n"
    "  --png=MS:FILE             write a PNG of the display at virtual time MS (repeatable)\n"
    "  --wav=FILE                write the speaker's sound as a 48 kHz WAV file\n"
    "  --video=FILE              write the display and its sound as a video: .mp4 (H.264, AAC),\n"
    "                            .webm (VP9, Opus), .mkv (lossless FFV1, FLAC), .gif or .webp\n"
    "                            (animated, silent); made by the ffmpeg program\n"
    "  --fps=N                   the video's frames a second (default 70; a GIF's and a WebP's 10)\n"
    "  --size=WxH                the video's size (default 1440x1080; a GIF's 240x180, a WebP's\n"
    "                            640x480); the picture fills its 4:3 box\n"
    "  --quality=N               an MP4's or WebM's quality, 1 (smallest) to 10 (best), default 6\n"
    "  --max-bytes=N[k|M|G]      the video takes at most N bytes (k, M, G: thousands, millions,\n"
    "                            billions), at the best quality that fits\n"
    "  --from=MS, --to=MS        record only the clip of the run from virtual time MS to MS\n"
    "  --max-ms=N                give up when virtual time passes N ms, status 124 (default\n"
    "                            3600000; with --video, 120000 after the last --key)\n"
    "  -h, --help                show this text\n"
    "  --version                 show the version\n"
    "The words after -- are the program's own command line; a value may also follow its option\n"
    "as the next word (--seed 5). Times (MS, N) run from 0 to 9000000000000 ms, the virtual\n"
    "clock's reach.\n";

namespace {

// The virtual clock counts nanoseconds in 64 bits: with room for the longest delay after it,
// this is the latest moment an option may name.
constexpr int64_t kLatestMs = 9'000'000'000'000;

// A video that waits at the glow for a key nobody gives would otherwise record an hour:
// without a --max-ms of its own it stops two minutes after the last key, four times the
// length of a show after its key.
constexpr int64_t kVideoAfterKeysMs = 120'000;

int64_t VideoMaxMs(const CaptureOptions& options) {
  int64_t last = 0;
  for (const CaptureKey& key : options.Keys) last = std::max(last, key.Ms);
  return std::min(last + kVideoAfterKeysMs, kLatestMs);
}

template <typename T>
bool Number(std::string_view text, T& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// A moment of virtual time in milliseconds, within the clock's reach.
bool Moment(std::string_view text, int64_t& ms) { return Number(text, ms) && ms >= 0 && ms <= kLatestMs; }

// A count of bytes, with k, M or G for thousands, millions or billions, up to a terabyte.
bool Bytes(std::string_view text, int64_t& bytes) {
  int64_t unit = 1;
  if (!text.empty()) {
    const char last = text.back();
    unit = last == 'k' ? 1'000 : last == 'M' ? 1'000'000 : last == 'G' ? 1'000'000'000 : 1;
    if (unit > 1) text.remove_suffix(1);
  }
  return Number(text, bytes) && bytes >= 0 && bytes <= 1'000'000'000'000 / unit && (bytes *= unit, true);
}

// A file or folder name: any text but the empty one.
bool Name(std::string_view text, std::string& name) {
  name = text;
  return !text.empty();
}

bool ParseKey(std::string_view text, CaptureKey& key) {
  key = {0, 13, 0};
  const size_t colon = text.find(':');
  if (!Moment(text.substr(0, colon), key.Ms)) return false;
  if (colon == std::string_view::npos) return true;
  const std::string_view codes = text.substr(colon + 1);
  const size_t comma = codes.find(',');
  unsigned code = 0, scan = 0;
  if (!Number(codes.substr(0, comma), code) || code > 255) return false;
  if (comma != std::string_view::npos && (!Number(codes.substr(comma + 1), scan) || scan > 255)) return false;
  key.Code = uint8_t(code);
  key.Scan = uint8_t(scan);
  return true;
}

// One long option: its name, whether it takes a value, and what the value does to the options
// (false: the value is not understood). A new option is one more row here and a usage line.
struct OptionRow {
  const char* Name;
  bool TakesValue;
  bool (*Apply)(std::string_view value, CaptureOptions& o);
};

const OptionRow kOptionRows[] = {
    {"help", false,
     [](std::string_view, CaptureOptions& o) {
       o.Help = true;
       return true;
     }},
    {"version", false,
     [](std::string_view, CaptureOptions& o) {
       o.Version = true;
       return true;
     }},
    {"seed", true,
     [](std::string_view v, CaptureOptions& o) {
       uint32_t seed = 0;
       if (!Number(v, seed)) return false;
       o.Seed = seed;
       return true;
     }},
    {"key", true,
     [](std::string_view v, CaptureOptions& o) {
       CaptureKey key{};
       if (!ParseKey(v, key)) return false;
       o.Keys.push_back(key);
       return true;
     }},
    {"break", true,
     [](std::string_view v, CaptureOptions& o) {
       int64_t n = 0;
       if (v.starts_with('#')) {
         if (!Number(v.substr(1), n) || n < 1) return false;
         o.BreakAfterEvent = n;
       } else {
         if (!Moment(v, n)) return false;
         o.BreakMs = n;
       }
       return true;
     }},
    {"drive-c", true,
     [](std::string_view v, CaptureOptions& o) {
       std::string folder;
       if (!Name(v, folder)) return false;
       o.DriveC = folder;
       return true;
     }},
    {"no-drive-c", false,
     [](std::string_view, CaptureOptions& o) {
       o.NoDriveC = true;
       return true;
     }},
    {"trace", true,
     [](std::string_view v, CaptureOptions& o) {
       return Name(v, o.TracePath);
     }},
    {"screen", true,
     [](std::string_view v, CaptureOptions& o) {
       return Name(v, o.ScreenPath);
     }},
    {"png", true,
     [](std::string_view v, CaptureOptions& o) {
       const size_t colon = v.find(':');
       CapturePng png{};
       if (colon == std::string_view::npos || !Moment(v.substr(0, colon), png.Ms) || colon + 1 == v.size())
         return false;
       png.Path = v.substr(colon + 1);
       o.Pngs.push_back(png);
       return true;
     }},
    {"wav", true,
     [](std::string_view v, CaptureOptions& o) {
       return Name(v, o.WavPath);
     }},
    {"video", true,
     [](std::string_view v, CaptureOptions& o) {
       return Name(v, o.VideoPath);
     }},
    {"fps", true,
     [](std::string_view v, CaptureOptions& o) {
       int fps = 0;
       if (!Number(v, fps)) return false;
       o.Fps = fps;
       return true;
     }},
    {"size", true,
     [](std::string_view v, CaptureOptions& o) {
       const size_t x = v.find('x');
       std::pair<int, int> size;
       if (x == std::string_view::npos || !Number(v.substr(0, x), size.first) || !Number(v.substr(x + 1), size.second))
         return false;
       o.Size = size;
       return true;
     }},
    {"quality", true,
     [](std::string_view v, CaptureOptions& o) {
       int quality = 0;
       if (!Number(v, quality)) return false;
       o.Quality = quality;
       return true;
     }},
    {"max-bytes", true,
     [](std::string_view v, CaptureOptions& o) {
       int64_t bytes = 0;
       if (!Bytes(v, bytes)) return false;
       o.MaxBytes = bytes;
       return true;
     }},
    {"from", true, [](std::string_view v, CaptureOptions& o) { return Moment(v, o.FromMs); }},
    {"to", true,
     [](std::string_view v, CaptureOptions& o) {
       int64_t ms = 0;
       if (!Moment(v, ms)) return false;
       o.ToMs = ms;
       return true;
     }},
    {"max-ms", true, [](std::string_view v, CaptureOptions& o) { return Moment(v, o.MaxMs); }},
};

constexpr int kFirstRow = 256;  // getopt_long's value for row i is kFirstRow + i, clear of short options
constexpr int kHelpRow = 0;  // -h is --help

// The options a shortened word could stand for, when it is more than one: "" otherwise.
std::string Candidates(std::string_view word) {
  if (!word.starts_with("--")) return {};
  const std::string_view given = word.substr(2, word.find('=') - 2);
  std::string names;
  int count = 0;
  for (const OptionRow& row : kOptionRows)
    if (std::string_view(row.Name).starts_with(given)) names += (count++ ? ", --" : "--") + std::string(row.Name);
  return count > 1 ? names : "";
}

std::string Named(int value) {
  if (value >= kFirstRow) return std::string("--") + kOptionRows[value - kFirstRow].Name;
  return std::string("-") + char(value);
}

}  // namespace

bool ParseCaptureOptions(const std::vector<std::string>& args, CaptureOptions& options, std::string& error) {
  std::vector<std::string> words{"wx-owl-capture"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = int(words.size());

  std::vector<option> longOptions;
  for (const OptionRow& row : kOptionRows)
    longOptions.push_back({row.Name, row.TakesValue ? required_argument : no_argument, nullptr,
                           kFirstRow + int(longOptions.size())});
  longOptions.push_back({});

  bool maxMsGiven = false, fromGiven = false;
  optind = 0;  // a fresh scan, also when called again
  opterr = 0;  // the errors below are ours, one line each
  for (;;) {
    const int before = optind < 1 ? 1 : optind;
    // "+": the first word that is no option ends the options; ":" reports a missing value.
    int value = getopt_long(argc, argv.data(), "+:h", longOptions.data(), nullptr);
    if (value == -1) {
      const bool separator = optind == before + 1 && words[size_t(before)] == "--";
      if (optind < argc && !separator) {
        error = "unexpected argument " + ShownValue(words[size_t(optind)]) + " (the program's own arguments go after --)";
        return false;
      }
      options.ProgramArgs.assign(words.begin() + optind, words.end());
      if (options.VideoPath.empty() && (options.Fps || options.Size || options.Quality || options.MaxBytes ||
                                        fromGiven || options.ToMs)) {
        error = "--fps, --size, --quality, --max-bytes, --from and --to are for --video";
        return false;
      }
      if (!options.VideoPath.empty() && !maxMsGiven) options.MaxMs = std::max(VideoMaxMs(options), options.ToMs.value_or(0));
      return true;
    }
    if (value == ':') {
      error = Named(optopt) + " needs a value";
      return false;
    }
    if (value == '?') {
      const std::string& word = words[size_t(optind - 1)];
      const std::string candidates = optopt == 0 ? Candidates(word) : "";
      error = optopt >= kFirstRow     ? Named(optopt) + " takes no value"
              : optopt != 0          ? "unknown option " + ShownValue(Named(optopt))
              : !candidates.empty()  ? "ambiguous option " + word.substr(0, word.find('=')) + " (" + candidates + ")"
                                     : "unknown option " + ShownValue(word);
      return false;
    }
    if (value == 'h') value = kFirstRow + kHelpRow;
    const OptionRow& row = kOptionRows[value - kFirstRow];
    maxMsGiven |= std::string_view(row.Name) == "max-ms";
    fromGiven |= std::string_view(row.Name) == "from";
    const std::string_view text = optarg ? std::string_view(optarg) : std::string_view();
    if (!row.Apply(text, options)) {
      error = std::string("bad value for --") + row.Name + ": " + ShownValue(text);
      return false;
    }
  }
}

}  // namespace wxowl
