// Windows has no signals: the console's events stand for them. Ctrl+C and Ctrl+Break in the
// console that started the program are SIGINT; the console closed, the user logging off or the
// system shutting down end the process at once, as SIGHUP and SIGTERM would, with the same
// statuses (128 plus the number those signals have on POSIX systems).
#include "os/ending_signals.h"

#include <windows.h>

#include "os/ending_actions.h"

namespace wxowl {

namespace {

constexpr int kInterrupted = 128 + 2, kHungUp = 128 + 1, kTerminated = 128 + 15;

// On a thread the system starts for each event.
BOOL WINAPI Answer(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (Interrupted()) return TRUE;
      EndProcess(kInterrupted);
    case CTRL_CLOSE_EVENT:
      EndProcess(kHungUp);
    default:
      EndProcess(kTerminated);
  }
}

}  // namespace

void StartEndingSignals() { SetConsoleCtrlHandler(&Answer, TRUE); }

}  // namespace wxowl
