#include "machine/real_time.h"

#include <sys/prctl.h>

namespace wxowl {

RealTime::RealTime() : start_(Clock::now()) {
  // Ask the kernel for its finest timer slack on this thread, for punctual wake-ups.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

double RealTime::NowMs() const {
  return std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
}

bool RealTime::SleepUntil(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_until(lock, deadline, [this] { return interrupted_.load(); });
}

bool RealTime::Delay(uint32_t ms) {
  const double deadlineMs = clock_.Delay(NowMs(), ms);
  return SleepUntil(start_ + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double, std::milli>(deadlineMs)));
}

bool RealTime::PayCopy(uint32_t bytes) {
  if (!clock_.Owe(bytes)) return !interrupted_.load();
  return Delay(0);
}

void RealTime::Interrupt() {
  {
    std::lock_guard lock(mutex_);
    interrupted_.store(true);
  }
  wake_.notify_all();
}

}  // namespace wxowl
