#include "hosts/process/ending_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <initializer_list>
#include <mutex>
#include <thread>

namespace wxowl {

namespace {

std::mutex gMutex;
std::function<void()> gInterrupt;
std::atomic<void (*)()> gGiveBack{nullptr};

// Every signal whose default action ends the process, but the faults a thread raises on
// itself (SIGSEGV and the like), which only the thread at fault can take; SIGXFSZ is ignored.
sigset_t EndingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                  SIGVTALRM, SIGPROF, SIGIO, SIGPWR})
    sigaddset(&set, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
  return set;
}

}  // namespace

void StartEndingSignals() {
  const sigset_t set = EndingSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    for (;;) {
      siginfo_t info{};
      const int sig = sigwaitinfo(&set, &info);
      if (sig < 0) continue;
      if (sig == SIGINT) {
        std::lock_guard lock(gMutex);
        if (gInterrupt) {
          gInterrupt();
          continue;
        }
      }
      if (void (*giveBack)() = gGiveBack.load()) giveBack();
      ::_exit(128 + sig);
    }
  }).detach();
}

void OnInterrupt(std::function<void()> interrupt) {
  std::lock_guard lock(gMutex);
  gInterrupt = std::move(interrupt);
}

void OnEnding(void (*giveBack)()) { gGiveBack.store(giveBack); }

}  // namespace wxowl
