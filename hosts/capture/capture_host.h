// The headless host: the program in virtual time, with keys and breaks at given moments,
// and the trace, final screen, pictures and sound written to files.
#pragma once

#include <functional>
#include <string>

#include "hosts/capture/capture_options.h"
#include "machine/machine.h"

namespace wxowl {

struct CaptureResult {
  int Status = 0;
  std::string Error;  // set when the run could not be made or was given up: one line a failure
  double VirtualMs = 0;
};

// Runs the program once, in this process. `speakerSink`, if set, receives every speaker
// change with its virtual time in nanoseconds.
CaptureResult RunCapture(const CaptureOptions& options, ProgramEntry entry,
                         std::function<void(int64_t ns, bool on, uint16_t hz)> speakerSink = {});

}  // namespace wxowl
