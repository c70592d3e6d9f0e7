/*
 * Runs wx-owl on a pseudo-terminal so that a test can type at it, signal it and read what it
 * shows. The constructor opens both ends, and Describe sets the TERM and COLORTERM that Start
 * gives the child, so it has to come first. Output waits in the terminal until Drain moves it into
 * output_; the other waits poll the child's state or its /proc entries. Status gives up pid_ once
 * the child is reaped, which leaves the destructor nothing to kill.
 */
#include "tests/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "tests/test_support.h"

namespace wxowl {

Pty::Pty() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
  name_ = ::ptsname(master_);
  // Kept open for the object's life: ModesKept reads the modes through it after the child has
  // gone, and on Linux the master reports a hang-up once the last slave descriptor is closed.
  slave_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY);
  const winsize size{25, 80, 0, 0};
  ::ioctl(master_, TIOCSWINSZ, &size);
  ::tcgetattr(slave_, &start_);
}

Pty::~Pty() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    Drain();
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(slave_);
  ::close(master_);
}

void Pty::Fill() {
  // Opening by name gives a file description of its own, so O_NONBLOCK does not spread to slave_
  // or to the child's copies of it.
  const int fd = ::open(name_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
  const std::string filler(4096, '.');
  // Each write up to the first refused, as long as room comes again.
  WaitFor([&] {
    while (::write(fd, filler.data(), filler.size()) > 0) {
    }
    return Full();
  });
  ::close(fd);
}

// A null pointer means the variable is removed from the child's environment, not inherited from
// the test's.
void Pty::Describe(const char* term, const char* colorterm) {
  term_ = term ? std::optional<std::string>(term) : std::nullopt;
  colorterm_ = colorterm ? std::optional<std::string>(colorterm) : std::nullopt;
}

void Pty::Start(const std::string& args, const std::string& drive, bool input, const std::string& errors,
                int ignored) {
  pid_ = fork();
  if (pid_ == 0) {
    // As a shell starts a job: in a process group of its own (a stop by SIGTSTP is then not
    // discarded as it is in an orphaned group), no signal ignored or blocked.
    ::setpgid(0, 0);
    // Ignored signals and the signal mask survive execl, so without these resets the test runner's
    // own would reach wx-owl.
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, sig == ignored ? SIG_IGN : SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(input ? slave_ : ::open("/dev/null", O_RDONLY), 0);
    ::dup2(slave_, 1);
    ::dup2(::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 2);
    ::setenv("WXOWL_FRONTEND", "terminal", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("WXOWL_DRIVE_C", drive.c_str(), 1);
    for (const auto& [name, value] : {std::pair{"TERM", term_}, std::pair{"COLORTERM", colorterm_}})
      if (value)
        ::setenv(name, value->c_str(), 1);
      else
        ::unsetenv(name);
    // All of args becomes one argument, spaces included; when it is empty, the null pointer ends
    // the list right after the program's name.
    const std::string binary = std::string(std::getenv("WXOWL_BINARY_DIR")) + "/wx-owl";
    ::execl(binary.c_str(), "wx-owl", args.empty() ? nullptr : args.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
}

void Pty::Signal(int sig) {
  // After Status has reaped the child pid_ is -1, and kill would take that as every process it may
  // signal.
  if (pid_ > 0) ::kill(pid_, sig);
}

void Pty::Type(const std::string& bytes) {
  [[maybe_unused]] const ssize_t n = ::write(master_, bytes.data(), bytes.size());
}

std::vector<std::string> Pty::ThreadsTaking(int sig) const {
  std::vector<std::string> taking;
  const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    const std::string status = ReadFile(task.path() / "status");
    const size_t blocked = status.find("SigBlk:\t");
    // Signal n is bit n - 1 of the mask: SIGTERM, 15, is 0x4000. Threads that block the signal are
    // passed over.
    if (blocked == std::string::npos || std::stoull(status.substr(blocked + 8, 16), nullptr, 16) & (1ull << (sig - 1)))
      continue;
    std::string name = ReadFile(task.path() / "comm");
    name.erase(name.find_last_not_of('\n') + 1);
    taking.push_back(task.path().filename().string() + " " + name);
  }
  return taking;
}

std::string Pty::Proc(const std::string& file) const { return "/proc/" + std::to_string(pid_) + "/" + file; }

namespace {

// A signal mask of /proc's status files, "NAME:\t" followed by hexadecimal digits.
uint64_t Mask(const std::string& status, const std::string& name) {
  const size_t at = status.find(name + ":\t");
  return at == std::string::npos ? 0 : std::stoull(status.substr(at + name.size() + 2, 16), nullptr, 16);
}

uint64_t Bit(int sig) { return 1ull << (sig - 1); }

}  // namespace

bool Pty::WaitUntilRunning() {
  return WaitFor([this] {
    const std::string status = ReadFile(Proc("status"));
    const size_t threads = status.find("Threads:\t");
    // A child fresh from the fork has one thread, so it cannot pass here whatever mask it
    // inherited.
    return threads != std::string::npos && (Mask(status, "SigBlk") & Bit(SIGTERM)) &&
           std::stoi(status.substr(threads + 9)) >= 3;
  });
}

bool Pty::WaitUntilTaken(int sig) {
  bool ended = false;
  // A thread that waits is in the system call, which /proc names; a thread that runs is "running".
  const std::string waiting = std::to_string(SYS_rt_sigtimedwait) + " ";
  WaitFor([&] {
    const std::string status = ReadFile(Proc("status"));
    ended = status.find("State:\tZ") != std::string::npos || status.empty();
    if (ended) return true;
    // ShdPnd holds signals sent to the process that no thread has taken yet. A clear bit is not
    // enough, as the taker may still be acting on it, so a thread must also be waiting again.
    if (Mask(status, "ShdPnd") & Bit(sig)) return false;
    // With an error code, a task folder that has just vanished gives an empty loop instead of an
    // exception.
    std::error_code gone;
    for (const auto& task : std::filesystem::directory_iterator(Proc("task"), gone))
      if (ReadFile(task.path() / "syscall").rfind(waiting, 0) == 0) return true;
    return false;
  });
  return !ended;
}

bool Pty::Full() const {
  // What is written waits in the terminal until the reading side's own buffer takes it, a
  // moment later, which makes room again; once that buffer is full (a Linux line discipline
  // holds 4,095 bytes), no room comes until the test reads.
  constexpr int kReadingSideHolds = 4095;
  int unread = 0;
  pollfd writable{slave_, POLLOUT, 0};
  return ::ioctl(master_, FIONREAD, &unread) == 0 && unread >= kReadingSideHolds && ::poll(&writable, 1, 0) == 0;
}

bool Pty::WaitUntilFull() {
  return WaitFor([this] { return Full(); });
}

bool Pty::WaitForOutput(const std::string& marker, size_t from) {
  return WaitFor([&] {
    const std::string& out = Drain();
    return out.size() >= from && out.find(marker, from) != std::string::npos;
  });
}

int Pty::Status(bool reading) {
  if (pid_ <= 0) return -1;
  int status = 0;
  const bool ended = WaitFor([&] {
    if (reading) Drain();
    return ::waitpid(pid_, &status, WNOHANG) == pid_;
  });
  if (!ended) return -1;
  pid_ = -1;
  // A death by signal reads as in a shell: SIGTERM gives 128 + 15 = 143. No child, or one that has
  // not ended in time, gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int Pty::StopSignal() {
  int status = 0;
  const bool stopped = WaitFor([&] {
    Drain();
    // Without WUNTRACED waitpid would not report a child that is merely stopped.
    return ::waitpid(pid_, &status, WNOHANG | WUNTRACED) == pid_ && WIFSTOPPED(status);
  });
  return stopped ? WSTOPSIG(status) : 0;
}

std::string Pty::Drain() {
  char bytes[65536];
  pollfd p{master_, POLLIN, 0};
  // The zero timeout keeps the read from blocking. The result is all output since the start, so
  // WaitForOutput's from is an offset into the whole.
  while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
    const ssize_t n = ::read(master_, bytes, sizeof bytes);
    if (n <= 0) break;
    output_.append(bytes, size_t(n));
  }
  return output_;
}

bool Pty::ModesKept() const {
  termios now{};
  ::tcgetattr(slave_, &now);
  return now.c_iflag == start_.c_iflag && now.c_oflag == start_.c_oflag && now.c_lflag == start_.c_lflag &&
         now.c_cflag == start_.c_cflag && std::equal(now.c_cc, now.c_cc + NCCS, start_.c_cc);
}

}  // namespace wxowl
