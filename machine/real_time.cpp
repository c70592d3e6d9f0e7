#include "machine/real_time.h"

#include "os/threads.h"

namespace wxowl {

RealTime::RealTime() : start_(Clock::now()) {
  // The kernel's finest timer slack, for punctual wake-ups. It applies to the thread that makes
  // this clock (a front-end's main thread, making its ProgramThread), not to the one that
  // sleeps: the program thread gets it because that main thread starts it afterwards, and a
  // new thread inherits its creator's slack. So do the threads the front-end starts later.
  AskPreciseTimers();
}

double RealTime::NowMs() const {
  return std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
}

bool RealTime::SleepUntil(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_until(lock, deadline, [this] { return interrupted_.load(); });
}

RealTime::Clock::time_point RealTime::Deadline(uint32_t ms) {
  const double deadlineMs = clock_.Delay(NowMs(), ms);
  return start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(deadlineMs));
}

void RealTime::Interrupt() {
  {
    std::lock_guard lock(mutex_);
    interrupted_.store(true);
  }
  wake_.notify_all();
}

}  // namespace wxowl
