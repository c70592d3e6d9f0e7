// A pseudo-terminal of the test's own with wx-owl on it. The terminal reads what wx-owl writes
// only when the test says so, and so can stand for a terminal that has stopped reading.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <optional>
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

  // Fills what the terminal holds unread, for good, so that the next write to it blocks.
  void Fill();

  // The terminal's type and colours as wx-owl is told them (by default xterm-256color with
  // COLORTERM=truecolor); null leaves the variable unset.
  void Describe(const char* term, const char* colorterm);
  // wx-owl with the terminal as its standard output, and as its input unless `input` is false.
  // `ignored`: a signal ignored from the start, as nohup ignores SIGHUP.
  void Start(const std::string& args, const std::string& drive, bool input, const std::string& errors = "/dev/null",
             int ignored = 0);
  // Only while wx-owl has not been waited for: kill(-1, ...) would signal every process.
  void Signal(int sig);
  // Bytes typed at the terminal's keyboard.
  void Type(const std::string& bytes);
  // The names of wx-owl's threads that do not block `sig`.
  std::vector<std::string> ThreadsTaking(int sig) const;
  // Each wait below looks until what it waits for has come, for up to kPatience.
  // Until wx-owl holds the ending signals (SIGTERM among them) for its own answer, as it does
  // from its start, and runs its program thread (the main thread, the signals' and the
  // program's at least).
  bool WaitUntilRunning();
  // Until `sig`, sent, has been taken: it is no longer pending and the thread that waits for
  // the signals waits again. False when wx-owl has ended meanwhile.
  bool WaitUntilTaken(int sig);
  // Until the terminal holds all it can of what wx-owl wrote, for good: its next write waits
  // until the test reads.
  bool WaitUntilFull();
  // Until what wx-owl has written from byte `from` on holds `marker` (reading all of it).
  bool WaitForOutput(const std::string& marker, size_t from = 0);

  // The shell's $? once wx-owl has ended (reading all it writes meanwhile if `reading`), else -1.
  int Status(bool reading);
  // The signal that has stopped wx-owl (reading all it writes meanwhile), else 0.
  int StopSignal();

  // Everything wx-owl has written so far.
  std::string Drain();

  // Whether the terminal's modes are those it had before wx-owl.
  bool ModesKept() const;

 private:
  std::string Proc(const std::string& file) const;
  bool Full() const;

  int master_ = -1, slave_ = -1;
  std::string name_;
  termios start_{};
  pid_t pid_ = -1;
  std::string output_;
  std::optional<std::string> term_ = "xterm-256color", colorterm_ = "truecolor";
};

}  // namespace wxowl
