// wx-owl-capture: the program on a headless host with a virtual clock.
#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"
#include "hosts/capture/capture_host.h"

using namespace wxowl;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  CaptureOptions options;
  std::string error;
  if (!ParseCaptureOptions(args, options, error)) {
    std::fprintf(stderr, "wx-owl-capture: %s\n%s", error.c_str(), kCaptureUsage);
    return 2;
  }
  const CaptureResult result = RunCapture(options, RunProgram);
  if (!result.Error.empty()) std::fprintf(stderr, "wx-owl-capture: %s\n", result.Error.c_str());
  return result.Status;
}
