// The files a run of wx-owl-capture writes, and what is made sure of them before any work:
// that no two of them are one file under any of its names, and that each name can take one.
#pragma once

#include <string>
#include <vector>

#include "hosts/capture/capture_options.h"

namespace wxowl {

struct CaptureOutput {
  const char* Option;  // "--trace"
  const char* What;    // as a message names it before its path: "the trace ", "" for a picture
  const std::string* Path;
};

// The outputs asked for: the trace, the screen, the sound, the video, then each picture.
std::vector<CaptureOutput> CaptureOutputs(const CaptureOptions& options);

// Empty, or what is wrong: two outputs that name one file (one line), else a line for each
// output whose name cannot take a file.
std::string CheckCaptureOutputs(const CaptureOptions& options);

}  // namespace wxowl
