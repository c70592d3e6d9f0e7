// The signals a terminal program answers on its main thread, through a descriptor it polls:
// a resize, a stop and a continue. Made before any other thread starts, so that every thread
// leaves them blocked. (The signals that end the process, SIGINT among them, are the ending
// signals' thread's.)
#pragma once

#include <csignal>

namespace wxowl {

class TerminalSignals {
 public:
  TerminalSignals();
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  int Descriptor() const { return fd_; }
  // The next waiting signal, or 0.
  int Take();

 private:
  sigset_t set_{}, previous_{};
  int fd_ = -1;
};

}  // namespace wxowl
