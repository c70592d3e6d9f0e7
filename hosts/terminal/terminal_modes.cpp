#include "hosts/terminal/terminal_modes.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace wxowl {

namespace {

// What a signal handler needs, in plain storage: it may touch nothing else.
int gFd = -1;
termios gSaved{};
std::atomic<bool> gActive{false};
std::atomic<bool> gFullScreen{false};

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction gPrevious[sizeof kFatalSignals / sizeof kFatalSignals[0]];

constexpr char kLeaveFullScreen[] = "\x1b[?2026l\x1b[0m\x1b[?1049l\x1b[?7h\x1b[0 q\x1b[?25h";
constexpr char kResetColours[] = "\x1b[0m";

void WriteAll(const char* bytes, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(gFd, bytes, n);
    if (w <= 0) return;
    bytes += w;
    n -= size_t(w);
  }
}

// Gives the terminal back, then lets the signal do what it would have done.
void OnFatalSignal(int sig) {
  if (gActive.exchange(false)) {
    if (gFullScreen.load())
      WriteAll(kLeaveFullScreen, sizeof kLeaveFullScreen - 1);
    else
      WriteAll(kResetColours, sizeof kResetColours - 1);
    ::tcsetattr(gFd, TCSANOW, &gSaved);
  }
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i)
    if (kFatalSignals[i] == sig) ::sigaction(sig, &gPrevious[i], nullptr);
  ::raise(sig);
}

}  // namespace

TerminalModes::TerminalModes(int fd) : fd_(fd) {
  if (::tcgetattr(fd, &saved_) != 0) return;
  gFd = fd;
  gSaved = saved_;
  struct sigaction action {};
  action.sa_handler = &OnFatalSignal;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i)
    ::sigaction(kFatalSignals[i], &action, &gPrevious[i]);
  gActive.store(true);
  Raw();
}

TerminalModes::~TerminalModes() {
  Restore();
  if (gFd < 0) return;
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i)
    ::sigaction(kFatalSignals[i], &gPrevious[i], nullptr);
  gFd = -1;
}

void TerminalModes::Raw() {
  termios raw = saved_;
  raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~tcflag_t(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
  gActive.store(raw_);
}

void TerminalModes::Restore() {
  if (!raw_) return;
  gActive.store(false);
  ::tcsetattr(fd_, TCSAFLUSH, &saved_);
  raw_ = false;
}

void TerminalModes::SetFullScreen(bool on) { gFullScreen.store(on); }

}  // namespace wxowl
