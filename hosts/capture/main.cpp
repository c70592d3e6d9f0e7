// wx-owl-capture: the program on a headless host with a virtual clock.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"
#include "hosts/capture/capture_host.h"
#include "os/child_process.h"
#include "os/ending_signals.h"
#include "os/output_file.h"
#include "os/process.h"

using namespace wxowl;

int main(int argc, char** argv) {
  PrepareProcess();
  std::vector<std::string> args(argv + 1, argv + argc);
  CaptureOptions options;
  std::string error;
  if (!ParseCaptureOptions(args, options, error)) {
    std::fprintf(stderr, "wx-owl-capture: %s\n%s", error.c_str(), kCaptureUsage);
    return 2;
  }
  if (options.Help) {
    std::fputs(kCaptureUsage, stdout);
    return FinishStandardOutput("wx-owl-capture", 0);
  }
  if (options.Version) {
    std::puts("wx-owl-capture " WXOWL_VERSION);
    return FinishStandardOutput("wx-owl-capture", 0);
  }
  // A signal that ends the run takes every unfinished file with it: ffmpeg stopped first.
  StartEndingSignals();
  OnEnding(&EndChildProcesses);
  OnEnding(&RemoveUnfinishedOutputs);
  const CaptureResult result = RunCapture(options, RunProgram);
  // Each failure on a line of its own, each line saying whose it is.
  for (size_t at = 0; at < result.Error.size();) {
    const size_t end = std::min(result.Error.find('\n', at), result.Error.size());
    std::fprintf(stderr, "wx-owl-capture: %.*s\n", int(end - at), result.Error.c_str() + at);
    at = end + 1;
  }
  return FinishStandardOutput("wx-owl-capture", result.Status);
}
