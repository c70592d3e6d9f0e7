#include "machine/program_clock.h"

#include "machine/machine.h"

namespace wxowl {

namespace {

// A deadline further behind than this means the program was stopped, not merely late.
constexpr double kStallMs = 250;

}  // namespace

double ProgramClock::Delay(double nowMs, uint32_t ms) {
  if (nowMs - deadlineMs_ > kStallMs) deadlineMs_ = nowMs;
  deadlineMs_ += ms + double(owedBusNs_) / 1e6;
  owedBusNs_ = 0;
  return deadlineMs_;
}

bool ProgramClock::Owe(uint32_t bytes) {
  owedBusNs_ += int64_t(bytes) * (1'000'000'000 / kBusBytesPerSecond);
  return owedBusNs_ >= 1'000'000;
}

}  // namespace wxowl
