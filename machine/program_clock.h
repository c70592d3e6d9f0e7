// The deadlines of the program's delays on a real clock, for every host that runs in real time.
//
// Each delay ends a fixed time after the deadline before it, however late the wake-ups come,
// so thousands of delays add no drift; the bus time of video-memory copies is owed up and
// paid in batches of a millisecond. After a stall (a suspended machine, a debugger, a hidden
// browser tab) the deadlines start afresh from now instead of racing to catch up.
#pragma once

#include <cstdint>

namespace wxowl {

class ProgramClock {
 public:
  // `nowMs`: the clock's reading at the program's start.
  explicit ProgramClock(double nowMs) : deadlineMs_(nowMs) {}
  // The deadline of a delay of `ms` that starts at `nowMs`; the owed bus time is added.
  double Delay(double nowMs, uint32_t ms);
  // Owes the bus time of a copy of `bytes`; true when a millisecond or more is owed, to be
  // slept off now with Delay(now, 0).
  bool Owe(uint32_t bytes);

 private:
  double deadlineMs_;
  int64_t owedBusNs_ = 0;
};

}  // namespace wxowl
