#include "os/ending_signals.h"

#include <pthread.h>

#include <csignal>
#include <initializer_list>
#include <thread>

#include "os/ending_actions.h"

namespace wxowl {

namespace {

// Every signal whose default action ends the process, but the faults a thread raises on
// itself (SIGSEGV and the like), which only the thread at fault can take; SIGXFSZ is ignored.
// A signal ignored from the start stays ignored: nohup's SIGHUP, a background job's SIGINT.
sigset_t EndingSet() {
  sigset_t set;
  sigemptyset(&set);
  auto add = [&set](int sig) {
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) sigaddset(&set, sig);
  };
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                  SIGVTALRM, SIGPROF, SIGIO, SIGPWR})
    add(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) add(sig);
  return set;
}

}  // namespace

void StartEndingSignals() {
  const sigset_t set = EndingSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // The thread starts with every signal blocked: a signal it does not wait for (a stop, a
  // resize) would otherwise take its default action here, behind the back of the thread that
  // answers it, and a SIGTSTP would stop the process with the terminal still the show's.
  sigset_t all, mine;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &mine);
  std::thread([set] {
    for (;;) {
      siginfo_t info{};
      const int sig = sigwaitinfo(&set, &info);
      if (sig < 0) continue;
      if (sig == SIGINT && Interrupted()) continue;
      EndProcess(128 + sig);
    }
  }).detach();
  pthread_sigmask(SIG_SETMASK, &mine, nullptr);
}

}  // namespace wxowl
