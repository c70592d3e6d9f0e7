#include "hosts/terminal/terminal_signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <initializer_list>

namespace wxowl {

TerminalSignals::TerminalSignals() {
  sigemptyset(&set_);
  for (int sig : {SIGWINCH, SIGTSTP, SIGCONT}) sigaddset(&set_, sig);
  pthread_sigmask(SIG_BLOCK, &set_, &previous_);
  fd_ = ::signalfd(-1, &set_, SFD_CLOEXEC | SFD_NONBLOCK);
}

TerminalSignals::~TerminalSignals() {
  if (fd_ >= 0) ::close(fd_);
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

int TerminalSignals::Take() {
  signalfd_siginfo info{};
  if (fd_ < 0 || ::read(fd_, &info, sizeof info) != ssize_t(sizeof info)) return 0;
  return int(info.ssi_signo);
}

}  // namespace wxowl
