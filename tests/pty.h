// A pseudo-terminal of the test's own with wx-owl on it. The terminal reads what wx-owl writes
// only when the test says so, and so can stand for a terminal that has stopped reading.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <vector>

namespace wxowl {

class Pty {
 public:
  Pty();
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  bool Ready() const { return slave_ >= 0; }

  // Fills what the terminal holds unread, so that the next write to it blocks.
  void Fill();

  // wx-owl with the terminal as its standard output, and as its input unless `input` is false.
  // `ignored`: a signal ignored from the start, as nohup ignores SIGHUP.
  void Start(const std::string& args, const std::string& drive, bool input, const std::string& errors = "/dev/null",
             int ignored = 0);
  // Only while wx-owl has not been waited for: kill(-1, ...) would signal every process.
  void Signal(int sig);
  // The names of wx-owl's threads that do not block `sig`.
  std::vector<std::string> ThreadsTaking(int sig) const;
  // Waits (up to 5 s) until wx-owl holds SIGINT for its own answer, as it does from its start,
  // and runs its program thread (the main thread, the signals' and the program's at least).
  void WaitUntilRunning();

  // The shell's $? once wx-owl has ended within `limit` (reading all it writes meanwhile if
  // `reading`), else -1.
  int Status(std::chrono::milliseconds limit, bool reading);
  // The signal that stopped wx-owl within `limit` (reading all it writes meanwhile), else 0.
  int StopSignal(std::chrono::milliseconds limit);

  // Everything wx-owl has written so far.
  std::string Drain();

  // Whether the terminal's modes are those it had before wx-owl.
  bool ModesKept() const;

 private:
  int master_ = -1, slave_ = -1;
  std::string name_;
  termios start_{};
  pid_t pid_ = -1;
  std::string output_;
};

}  // namespace wxowl
