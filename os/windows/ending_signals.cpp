// Windows has no signals: the console's events stand for them. Ctrl+C and Ctrl+Break in the
// console that started the program are SIGINT; the console closed, the user logging off or the
// system shutting down end the process at once, as SIGHUP and SIGTERM would, with the same
// statuses (128 plus the number those signals have on POSIX systems).
#include "os/ending_signals.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <mutex>

namespace wxowl {

namespace {

constexpr int kInterrupted = 128 + 2, kHungUp = 128 + 1, kTerminated = 128 + 15;

std::mutex gMutex;
std::function<void()> gInterrupt;
std::array<std::atomic<void (*)()>, 4> gLast{};

// On a thread the system starts for each event.
BOOL WINAPI Answer(DWORD event) {
  int status = kTerminated;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: {
      std::lock_guard lock(gMutex);
      if (gInterrupt) {
        gInterrupt();
        return TRUE;
      }
      status = kInterrupted;
      break;
    }
    case CTRL_CLOSE_EVENT:
      status = kHungUp;
      break;
    default:
      break;
  }
  for (auto& last : gLast)
    if (void (*done)() = last.load()) done();
  ExitProcess(UINT(status));
}

}  // namespace

void StartEndingSignals() { SetConsoleCtrlHandler(&Answer, TRUE); }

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

}  // namespace wxowl
