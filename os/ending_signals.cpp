// The actions of an interrupt and of an end, as every system keeps them.
#include "os/ending_signals.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "os/ending_actions.h"

namespace wxowl {

namespace {

std::mutex gMutex;
std::function<void()> gInterrupt;
std::array<std::atomic<void (*)()>, 4> gLast{};

}  // namespace

void OnInterrupt(std::function<void()> interrupt) {
  std::lock_guard lock(gMutex);
  gInterrupt = std::move(interrupt);
}

void OnEnding(void (*last)()) {
  for (auto& slot : gLast) {
    void (*empty)() = nullptr;
    if (slot.compare_exchange_strong(empty, last) || empty == last) return;
  }
}

bool Interrupted() {
  std::lock_guard lock(gMutex);
  if (!gInterrupt) return false;
  gInterrupt();
  return true;
}

void EndProcess(int status) {
  for (auto& last : gLast)
    if (void (*done)() = last.load()) done();
  std::_Exit(status);
}

}  // namespace wxowl
