#include "machine/real_time.h"

#include <sys/prctl.h>

#include "machine/machine.h"

namespace wxowl {

namespace {

// A deadline further behind than this means the program was stopped, not merely late.
constexpr auto kStall = std::chrono::milliseconds(250);

}  // namespace

RealTime::RealTime() : start_(Clock::now()), deadline_(start_) {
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
  const auto now = Clock::now();
  if (now - deadline_ > kStall) deadline_ = now;
  deadline_ += std::chrono::milliseconds(ms) + std::chrono::nanoseconds(owedBusNs_);
  owedBusNs_ = 0;
  return SleepUntil(deadline_);
}

bool RealTime::PayCopy(uint32_t bytes) {
  owedBusNs_ += int64_t(bytes) * (1'000'000'000 / kBusBytesPerSecond);
  if (owedBusNs_ < 1'000'000) return !interrupted_.load();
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
