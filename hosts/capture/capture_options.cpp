#include "hosts/capture/capture_options.h"

#include <charconv>

namespace wxowl {

const char* const kCaptureUsage =
    "usage: wx-owl-capture [OPTIONS] [-- ARG...]\n"
    "  --seed N              seed the random generator with N instead of the clock\n"
    "  --key MS[:CODE[,CODE2]]  a key arrives at virtual time MS (Enter by default; 0,59 is F1)\n"
    "  --break MS | #N       Ctrl-Break at virtual time MS, or right after the N-th trace event\n"
    "  --drive-c DIR         the folder that stands for drive C\n"
    "  --no-drive-c          there is no drive C\n"
    "  --trace FILE          write every service call as JSON Lines\n"
    "  --screen FILE         write the final screen as JSON\n"
    "  --png MS:FILE         write a PNG of the display at virtual time MS (repeatable)\n"
    "  --wav FILE            write the speaker's sound as a 48 kHz WAV file\n"
    "  --max-ms N            give up when virtual time passes N ms (default 3600000), status 124\n"
    "Times (MS, N) run from 0 to 9000000000000 ms, the virtual clock's reach.\n";

namespace {

// The virtual clock counts nanoseconds in 64 bits: with room for the longest delay after it,
// this is the latest moment an option may name.
constexpr int64_t kLatestMs = 9'000'000'000'000;

bool Known(std::string_view option) {
  for (const char* name : {"--seed", "--key", "--break", "--drive-c", "--trace", "--screen", "--wav", "--png",
                           "--max-ms", "--no-drive-c"})
    if (option == name) return true;
  return false;
}

template <typename T>
bool Number(std::string_view text, T& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool ParseKey(std::string_view text, CaptureKey& key) {
  key = {0, 13, 0};
  const size_t colon = text.find(':');
  if (!Number(text.substr(0, colon), key.Ms) || key.Ms < 0 || key.Ms > kLatestMs) return false;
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

}  // namespace

bool ParseCaptureOptions(const std::vector<std::string>& args, CaptureOptions& options, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--") {
      options.ProgramArgs.assign(args.begin() + long(i) + 1, args.end());
      return true;
    }
    if (option == "--no-drive-c") {
      options.NoDriveC = true;
      continue;
    }
    if (!Known(option)) {
      error = "unknown option " + option;
      return false;
    }
    if (i + 1 >= args.size()) {
      error = option + " needs a value";
      return false;
    }
    const std::string& value = args[++i];
    bool ok = true;
    if (option == "--seed") {
      uint32_t seed = 0;
      ok = Number(std::string_view(value), seed);
      options.Seed = seed;
    } else if (option == "--key") {
      CaptureKey key{};
      ok = ParseKey(value, key);
      options.Keys.push_back(key);
    } else if (option == "--break") {
      int64_t n = 0;
      if (!value.empty() && value[0] == '#') {
        ok = Number(std::string_view(value).substr(1), n) && n >= 1;
        options.BreakAfterEvent = n;
      } else {
        ok = Number(std::string_view(value), n) && n >= 0 && n <= kLatestMs;
        options.BreakMs = n;
      }
    } else if (option == "--drive-c") {
      options.DriveC = value;
      ok = !value.empty();
    } else if (option == "--trace") {
      options.TracePath = value;
      ok = !value.empty();
    } else if (option == "--screen") {
      options.ScreenPath = value;
      ok = !value.empty();
    } else if (option == "--wav") {
      options.WavPath = value;
      ok = !value.empty();
    } else if (option == "--png") {
      const size_t colon = value.find(':');
      CapturePng png{};
      ok = colon != std::string::npos && Number(std::string_view(value).substr(0, colon), png.Ms) && png.Ms >= 0 &&
           png.Ms <= kLatestMs &&
           colon + 1 < value.size();
      if (ok) png.Path = value.substr(colon + 1);
      options.Pngs.push_back(png);
    } else if (option == "--max-ms") {
      ok = Number(std::string_view(value), options.MaxMs) && options.MaxMs >= 0 && options.MaxMs <= kLatestMs;
    } else {
      error = "unknown option " + option;
      return false;
    }
    if (!ok) {
      error = "bad value for " + option + ": " + value;
      return false;
    }
  }
  return true;
}

}  // namespace wxowl
