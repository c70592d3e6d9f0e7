// The command line of wx-owl-capture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wxowl {

struct CaptureKey {
  int64_t Ms;
  uint8_t Code, Scan;
};

struct CapturePng {
  int64_t Ms;
  std::string Path;
};

struct CaptureOptions {
  std::optional<uint32_t> Seed;
  std::vector<CaptureKey> Keys;
  std::optional<int64_t> BreakMs;
  std::optional<int64_t> BreakAfterEvent;
  std::optional<std::string> DriveC;  // unset: as wx-owl (WXOWL_DRIVE_C, else the current folder)
  bool NoDriveC = false;
  std::string TracePath;
  std::string ScreenPath;
  std::string WavPath;
  std::vector<CapturePng> Pngs;
  std::string VideoPath;
  std::optional<int> Fps;  // unset: the kind of video's own default
  std::optional<std::pair<int, int>> Size;  // unset: the default size
  std::optional<int> Quality;               // unset: the default quality
  std::optional<int64_t> MaxBytes;          // unset: no limit
  int64_t FromMs = 0;                       // the video's clip of the run
  std::optional<int64_t> ToMs;              // unset: to the end
  int64_t MaxMs = 3'600'000;
  std::vector<std::string> ProgramArgs;
  bool Help = false;     // -h, --help: the usage on standard output instead of a run
  bool Version = false;  // --version: the version instead of a run
};

// False with a one-line reason when the command line is not understood.
bool ParseCaptureOptions(const std::vector<std::string>& args, CaptureOptions& options, std::string& error);

extern const char* const kCaptureUsage;

}  // namespace wxowl
