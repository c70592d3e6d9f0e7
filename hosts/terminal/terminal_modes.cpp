#include "hosts/terminal/terminal_modes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <ctime>

namespace wxowl {

namespace {

// What a signal handler needs, in plain storage: it may touch nothing else.
int gFd = -1;
// The descriptor the program draws through, and the same terminal opened again for writing
// without waiting: an end by signal must not wait for a terminal that reads nothing.
int gDrawn = -1;
int gOut = -1;
termios gSaved{};
std::atomic<bool> gActive{false};
std::atomic<bool> gFullScreen{false};

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
struct sigaction gPrevious[sizeof kFatalSignals / sizeof kFatalSignals[0]];

// The way out of the full screen on this terminal, kept where a handler may read it.
char gLeaveFullScreen[64];
size_t gLeaveFullScreenSize = 0;
constexpr char kResetColours[] = "\x1b[0m";

void WriteAll(const char* bytes, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(gOut, bytes, n);
    if (w <= 0) return;
    bytes += w;
    n -= size_t(w);
  }
}

// Writes the pieces to a terminal that may be full and held by a writer blocked on it: what it
// has not read is dropped until they fit, for a quarter of a second at most.
void WriteThroughFull(std::initializer_list<std::string_view> pieces) {
  ::tcflush(gOut, TCOFLUSH);
  int tries = 0;
  for (std::string_view piece : pieces)
    while (!piece.empty() && tries < 50) {
      const ssize_t w = ::write(gOut, piece.data(), piece.size());
      if (w > 0) {
        piece.remove_prefix(size_t(w));
        continue;
      }
      ++tries;
      const timespec pause{0, 5'000'000};
      ::nanosleep(&pause, nullptr);
      ::tcflush(gOut, TCOFLUSH);
    }
}

// Gives the terminal back, then lets the signal do what it would have done.
void OnFatalSignal(int sig) {
  if (gActive.exchange(false)) {
    if (gFullScreen.load())
      WriteAll(gLeaveFullScreen, gLeaveFullScreenSize);
    else
      WriteAll(kResetColours, sizeof kResetColours - 1);
    ::tcsetattr(gFd, TCSANOW, &gSaved);
  }
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i)
    if (kFatalSignals[i] == sig) ::sigaction(sig, &gPrevious[i], nullptr);
  ::raise(sig);
}

}  // namespace

TerminalModes::TerminalModes(int fd, int drawn, const TerminalControls& controls) : fd_(fd) {
  const std::string leave = LeaveFullScreen(controls);
  gLeaveFullScreenSize = std::min(leave.size(), sizeof gLeaveFullScreen);
  std::memcpy(gLeaveFullScreen, leave.data(), gLeaveFullScreenSize);
  if (::tcgetattr(fd, &saved_) != 0) return;
  gFd = fd;
  gDrawn = drawn;
  const char* name = ::ttyname(fd);
  gOut = name ? ::open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
  if (gOut < 0) gOut = fd;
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
  if (gOut != gFd) ::close(gOut);
  gFd = gOut = gDrawn = -1;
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

void TerminalModes::GiveBackNow() {
  if (!gActive.exchange(false)) return;
  // Nothing more of the program's drawing reaches the terminal: its descriptor now leads
  // nowhere. The frames the terminal has not read are dropped, and the way back goes in.
  if (gDrawn >= 0) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) ::dup2(null, gDrawn);
  }
  // Dropping may cut a sequence short: CAN and ST first end whatever the terminal was reading.
  constexpr std::string_view kEndAnySequence = "\x18\x1b\\";
  WriteThroughFull({kEndAnySequence, gFullScreen.load() ? std::string_view(gLeaveFullScreen, gLeaveFullScreenSize)
                                                        : std::string_view(kResetColours)});
  ::tcsetattr(gFd, TCSANOW, &gSaved);
}

}  // namespace wxowl
