// Shared helpers: runs of the program through the capture host, temporary folders, traces,
// and waiting for an event.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hosts/capture/capture_host.h"

namespace wxowl {

// The parts of this build that a build may leave out (tests/CMakeLists.txt leaves out their
// own files), for a test elsewhere that needs one; wx-owl is there with either front-end.
constexpr bool kWindowBuilt = WXOWL_WINDOW_BUILT, kTerminalBuilt = WXOWL_TERMINAL_BUILT,
               kVideoBuilt = WXOWL_VIDEO_BUILT;

// A fresh empty folder, removed with everything in it at the end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A tmpfs over a folder for the length of a test; Skip says why when this machine refuses.
class TmpfsMount {
 public:
  TmpfsMount(const std::string& dir, const std::string& options);
  ~TmpfsMount();
  const std::string& Skip() const { return skip_; }
  bool MakeReadOnly();

 private:
  std::string dir_, options_, skip_;
};

struct TraceLine {
  std::string Json;
  std::string Op;
  double T = 0;
};

// One run through the capture host with a trace and a screen, both read back.
struct CaptureRun {
  CaptureResult Result;
  std::vector<TraceLine> Trace;
  std::string Screen;
};
CaptureRun Capture(CaptureOptions options);

// The seven rows of the credits text as the screen must show them.
extern const char* const kCreditRows[7];

std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// The names in a folder, sorted; hidden ones too.
std::vector<std::string> FolderNames(const std::string& folder);
// The value of a JSON number or string field in one trace line, or "" when absent.
std::string Field(const std::string& json, const std::string& name);
// Row r (1-based) of the screen JSON's "text" or "attr" array.
std::string ScreenRow(const std::string& screen, const std::string& array, int row);
// A PNG's dots as red, green, blue bytes, row by row; Width 0 when it cannot be read.
struct Pixels {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;
};
Pixels ReadPng(const std::string& path);

int CountOp(const std::vector<TraceLine>& trace, const std::string& op);

// How long a test waits for what it needs before it fails. The event comes far sooner on any
// machine, however loaded: this is only the backstop for one that never comes.
inline constexpr std::chrono::seconds kPatience{60};

// Looks every few milliseconds until `ready` holds, for up to `limit`; whether it held.
bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit = kPatience);

}  // namespace wxowl
