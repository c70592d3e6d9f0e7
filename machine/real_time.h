// Program time on the monotonic clock for the real hosts.
//
// Delays sleep to absolute deadlines, so thousands of them add no drift; the bus time of
// video-memory copies is owed up and slept off in batches of a millisecond. After a stall
// (a suspended machine, a debugger) the clock starts afresh instead of racing to catch up.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace wxowl {

class RealTime {
 public:
  using Clock = std::chrono::steady_clock;

  RealTime();
  // Milliseconds since the start, on the monotonic clock.
  double NowMs() const;
  // Blocks until the next deadline, ms after the last one; false when Interrupt was called.
  bool Delay(uint32_t ms);
  bool PayCopy(uint32_t bytes);
  // Wakes a sleeping Delay at once, for good (the run is ending).
  void Interrupt();

 private:
  bool SleepUntil(Clock::time_point deadline);
  const Clock::time_point start_;
  Clock::time_point deadline_;
  int64_t owedBusNs_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> interrupted_{false};
};

}  // namespace wxowl
