#include "tests/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/test_support.h"

namespace wxowl {

using namespace std::chrono_literals;

Pty::Pty() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
  name_ = ::ptsname(master_);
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
  const int fd = ::open(name_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
  const std::string filler(4096, '.');
  while (::write(fd, filler.data(), filler.size()) > 0) {
  }
  ::close(fd);
}

void Pty::Start(const std::string& args, const std::string& drive, bool input, const std::string& errors,
                int ignored) {
  pid_ = fork();
  if (pid_ == 0) {
    // As a shell starts a command in the foreground: no signal ignored or blocked.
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
    const std::string binary = std::string(std::getenv("WXOWL_BINARY_DIR")) + "/wx-owl";
    ::execl(binary.c_str(), "wx-owl", args.empty() ? nullptr : args.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
}

void Pty::Signal(int sig) {
  if (pid_ > 0) ::kill(pid_, sig);
}

std::vector<std::string> Pty::ThreadsTaking(int sig) const {
  std::vector<std::string> taking;
  const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    const std::string status = ReadFile(task.path() / "status");
    const size_t blocked = status.find("SigBlk:\t");
    if (blocked == std::string::npos || std::stoull(status.substr(blocked + 8, 16), nullptr, 16) & (1ull << (sig - 1)))
      continue;
    std::string name = ReadFile(task.path() / "comm");
    name.erase(name.find_last_not_of('\n') + 1);
    taking.push_back(task.path().filename().string() + " " + name);
  }
  return taking;
}

void Pty::WaitUntilRunning() {
  for (int i = 0; i < 500; ++i, std::this_thread::sleep_for(10ms)) {
    const std::string status = ReadFile("/proc/" + std::to_string(pid_) + "/status");
    const size_t blocked = status.find("SigBlk:\t"), threads = status.find("Threads:\t");
    if (blocked == std::string::npos || threads == std::string::npos) continue;
    if (std::stoull(status.substr(blocked + 8, 16), nullptr, 16) & (1ull << (SIGINT - 1)) &&
        std::stoi(status.substr(threads + 9)) >= 3)
      return;
  }
}

int Pty::Status(std::chrono::milliseconds limit, bool reading) {
  const auto end = std::chrono::steady_clock::now() + limit;
  do {
    if (reading) Drain();
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < end);
  return -1;
}

int Pty::StopSignal(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  do {
    Drain();
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG | WUNTRACED) == pid_ && WIFSTOPPED(status)) return WSTOPSIG(status);
    std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < end);
  return 0;
}

std::string Pty::Drain() {
  char bytes[65536];
  pollfd p{master_, POLLIN, 0};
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
