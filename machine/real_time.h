// Program time on the monotonic clock for the threaded hosts: the program clock's deadlines
// slept to on the program's own thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "machine/program_clock.h"

namespace wxowl {

class RealTime {
 public:
  using Clock = std::chrono::steady_clock;

  RealTime();
  // Milliseconds since the start, on the monotonic clock.
  double NowMs() const;
  // Blocks until the next deadline, ms after the last one; false when Interrupt was called.
  bool Delay(uint32_t ms);
  // Owes the bus time of a copy of `bytes`; true when it is time to sleep it off with Delay(0).
  bool Owe(uint32_t bytes) { return clock_.Owe(bytes); }
  // Wakes a sleeping Delay at once, for good (the run is ending).
  void Interrupt();

 private:
  bool SleepUntil(Clock::time_point deadline);
  const Clock::time_point start_;
  ProgramClock clock_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> interrupted_{false};
};

}  // namespace wxowl
