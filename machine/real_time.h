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
  // The next deadline, ms after the last one (and after the bus time owed).
  Clock::time_point Deadline(uint32_t ms);
  // Blocks until `deadline`; false when Interrupt was called.
  bool SleepUntil(Clock::time_point deadline);
  bool Delay(uint32_t ms) { return SleepUntil(Deadline(ms)); }
  // Owes the bus time of a copy of `bytes`; true when it is time to sleep it off with Delay(0).
  bool Owe(uint32_t bytes) { return clock_.Owe(bytes); }
  // Wakes a sleeping Delay at once, for good (the run is ending).
  void Interrupt();

 private:
  const Clock::time_point start_;
  ProgramClock clock_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> interrupted_{false};
};

}  // namespace wxowl
