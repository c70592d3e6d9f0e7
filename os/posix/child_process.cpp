#include "os/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>

extern char** environ;

namespace wxowl {

namespace {

using Clock = std::chrono::steady_clock;

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A pipe whose ends sit at `above` or higher, clear of the descriptors the child is given, and
// close on exec, so that the child holds only the reading end it is handed and sees the end of
// the stream when this side closes. The writing end does not block: Write waits in poll.
bool HighPipe(int above, int& readEnd, int& writeEnd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  readEnd = fcntl(fds[0], F_DUPFD_CLOEXEC, above);
  writeEnd = fcntl(fds[1], F_DUPFD_CLOEXEC, above);
  close(fds[0]);
  close(fds[1]);
  if (readEnd < 0 || writeEnd < 0 || fcntl(writeEnd, F_SETFL, O_WRONLY | O_NONBLOCK) != 0) {
    CloseFd(readEnd);
    CloseFd(writeEnd);
    return false;
  }
#if defined(F_SETPIPE_SZ)
  // Room for a whole frame's worth of writing between the child's reads, where the system allows.
  fcntl(writeEnd, F_SETPIPE_SZ, 1 << 20);
#endif
  return true;
}

// An unnamed file at `above` or higher, for what the child says.
int HighTempFile(int above) {
  FILE* file = std::tmpfile();
  if (!file) return -1;
  const int fd = fcntl(fileno(file), F_DUPFD_CLOEXEC, above);
  std::fclose(file);
  return fd;
}

// ---- the programs not yet waited for, for an end by signal ----
//
// A fixed table of slots, each claimed and handed back through its state alone: the ender
// takes a running slot with one exchange, kills, and never waits; an owner hands its slot back
// once the program has ended but before it is reaped, so that the number killed is never
// another process's, and waits the one call a kill under way takes.
enum SlotState : int { kFree, kFilling, kRunning, kKilling, kKilled };

struct Slot {
  std::atomic<int> State{kFree};
  pid_t Pid = -1;
};

// More programs at once than this run as well, only not ended by a signal's end.
Slot gSlots[16];

int Note(pid_t pid) {
  for (int i = 0; i < int(std::size(gSlots)); ++i) {
    int free = kFree;
    if (!gSlots[i].State.compare_exchange_strong(free, kFilling)) continue;
    gSlots[i].Pid = pid;
    gSlots[i].State.store(kRunning, std::memory_order_release);
    return i;
  }
  return -1;
}

void Release(int index) {
  if (index < 0) return;
  Slot& slot = gSlots[index];
  for (;;) {
    int state = kRunning;
    if (slot.State.compare_exchange_strong(state, kFree)) return;
    if (state == kKilled) {
      slot.State.store(kFree);
      return;
    }
    std::this_thread::yield();  // kKilling: the ender is at work
  }
}

}  // namespace

void EndChildProcesses() {
  for (Slot& slot : gSlots) {
    int running = kRunning;
    if (!slot.State.compare_exchange_strong(running, kKilling, std::memory_order_acquire)) continue;
    // The program leads a process group of its own, and anything it started is in it.
    kill(-slot.Pid, SIGKILL);
    slot.State.store(kKilled, std::memory_order_release);
  }
}

struct ChildProcess::State {
  std::mutex Mutex;  // holds a Kill off while the child is reaped, so that its number is not another's
  pid_t Pid = -1;
  bool Ended = false;
  int Status = -1;
  std::vector<int> Inputs;  // the writing ends, -1 once closed
  int Errors = -1;          // the child's error stream
  int Entry = -1;           // its entry among the programs an end by signal ends

  // The child's status once it has ended, without waiting.
  std::optional<int> Reap() {
    std::lock_guard lock(Mutex);
    if (!Ended) {
      // Seen ended first and reaped after, its slot handed back in between.
      siginfo_t info{};
      const int seen = waitid(P_PID, id_t(Pid), &info, WEXITED | WNOHANG | WNOWAIT);
      if ((seen == 0 && info.si_pid == 0) || (seen != 0 && errno == EINTR)) return std::nullopt;
      Release(Entry);
      Entry = -1;
      int status = 0;
      pid_t got;
      while ((got = waitpid(Pid, &status, 0)) < 0 && errno == EINTR) {
      }
      Ended = true;
      Status = got == Pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return Status;
  }
};

bool ProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/bin:/bin";
  while (true) {
    const size_t colon = dirs.find(':');
    // Appended in place: GCC 12 at -O3 warns falsely (-Wrestrict) inside libstdc++ for dir + "/" + name.
    const std::string_view dir = dirs.substr(0, colon);
    std::string candidate(dir.empty() ? std::string_view(".") : dir);
    candidate.append("/").append(name);
    struct stat st{};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return true;
    if (colon == std::string_view::npos) return false;
    dirs.remove_prefix(colon + 1);
  }
}

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}

ChildProcess::~ChildProcess() {
  if (state_->Pid > 0 && !state_->Ended) {
    Kill();
    Wait();
  }
  for (int& fd : state_->Inputs) CloseFd(fd);
  CloseFd(state_->Errors);
}

bool ChildProcess::Start(const std::vector<std::string>& args, const std::vector<int>& inputs, std::string& error,
                         const std::vector<GivenDescriptor>& given) {
  State& s = *state_;
  int above = 10;
  for (const int input : inputs) above = std::max(above, input + 1);
  for (const GivenDescriptor& each : given) above = std::max(above, each.As + 1);
  std::vector<int> readEnds;
  s.Errors = HighTempFile(above);
  // The given descriptors, copied clear of every number the child's descriptors are given, so
  // that no dup2 below lands on one before it is passed on.
  std::vector<int> highs;
  bool ready = s.Errors >= 0;
  for (size_t i = 0; ready && i < given.size(); ++i) {
    highs.push_back(fcntl(given[i].Descriptor, F_DUPFD_CLOEXEC, above));
    ready = highs.back() >= 0;
  }
  for (size_t i = 0; ready && i < inputs.size(); ++i) {
    int readEnd = -1, writeEnd = -1;
    ready = HighPipe(above, readEnd, writeEnd);
    readEnds.push_back(readEnd);
    s.Inputs.push_back(writeEnd);
  }
  int failure = errno;
  if (ready) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (size_t i = 0; i < inputs.size(); ++i) posix_spawn_file_actions_adddup2(&actions, readEnds[i], inputs[i]);
    for (size_t i = 0; i < given.size(); ++i) posix_spawn_file_actions_adddup2(&actions, highs[i], given[i].As);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, s.Errors, 2);
    // Signals as a fresh program has them, but for those ignored here (SIGXFSZ, so that a file
    // size limit is a failed write the child reports, as it does a full disk), which stay so.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    failure = posix_spawnp(&pid, args[0].c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (failure == 0) {
      s.Pid = pid;
      s.Entry = Note(pid);
    }
  }
  for (int& fd : readEnds) CloseFd(fd);
  for (int& fd : highs) CloseFd(fd);
  if (s.Pid > 0) return true;
  for (int& fd : s.Inputs) CloseFd(fd);
  CloseFd(s.Errors);
  error = std::strerror(failure);
  return false;
}

ChildProcess::Written ChildProcess::Write(size_t input, const void* data, size_t bytes,
                                          std::chrono::milliseconds patience) {
  const int fd = state_->Inputs[input];
  if (fd < 0) return Written::Closed;
  // A write to a pipe whose reader is gone fails with EPIPE instead of ending this program: the
  // signal is held for this thread, and taken back when it came.
  sigset_t pipeSignal, old;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  const char* p = static_cast<const char*>(data);
  Written result = Written::All;
  int failure = 0;
  Clock::time_point deadline = Clock::now() + patience;
  while (bytes > 0) {
    const ssize_t n = write(fd, p, bytes);
    if (n > 0) {
      p += n;
      bytes -= size_t(n);
      deadline = Clock::now() + patience;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) {
        result = Written::Stalled;
        break;
      }
      pollfd room{fd, POLLOUT, 0};
      poll(&room, 1, int(std::min<int64_t>(left.count(), INT32_MAX)));
      continue;
    }
    failure = n < 0 ? errno : 0;
    result = Written::Closed;
    break;
  }
  if (failure == EPIPE) {
    const timespec now{};
    sigtimedwait(&pipeSignal, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return result;
}

void ChildProcess::CloseInput(size_t input) {
  if (input < state_->Inputs.size()) CloseFd(state_->Inputs[input]);
}

bool ChildProcess::Running() { return state_->Pid > 0 && !state_->Reap(); }

std::optional<std::chrono::nanoseconds> ChildProcess::ProcessorTime() {
  std::lock_guard lock(state_->Mutex);
  clockid_t clock;
  timespec used{};
  if (state_->Pid <= 0 || state_->Ended || clock_getcpuclockid(state_->Pid, &clock) != 0 ||
      clock_gettime(clock, &used) != 0)
    return std::nullopt;
  return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds limit) {
  if (state_->Pid <= 0) return -1;
  // Looked at every few milliseconds: a wait with a time limit for one child, that neither
  // takes the process's SIGCHLD nor reaps another child.
  constexpr std::chrono::milliseconds kLook{5};
  const Clock::time_point deadline = Clock::now() + limit;
  while (true) {
    if (const std::optional<int> status = state_->Reap()) return status;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::min<Clock::duration>(kLook, deadline - now));
  }
}

int ChildProcess::Wait() {
  if (state_->Pid <= 0) return -1;
  // Waited for without reaping it, so that a Kill meanwhile cannot reach another process.
  siginfo_t info{};
  while (waitid(P_PID, id_t(state_->Pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  return *state_->Reap();
}

void ChildProcess::Kill() {
  std::lock_guard lock(state_->Mutex);
  // The child leads a process group of its own, and anything it started is in it.
  if (state_->Pid > 0 && !state_->Ended) kill(-state_->Pid, SIGKILL);
}

bool ChildProcess::HasErrorOutput() const {
  struct stat st{};
  return state_->Errors >= 0 && fstat(state_->Errors, &st) == 0 && st.st_size > 0;
}

std::string ChildProcess::ErrorOutput() const {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while (state_->Errors >= 0 && (n = pread(state_->Errors, buffer, sizeof buffer, off_t(text.size()))) > 0)
    text.append(buffer, size_t(n));
  return text;
}

}  // namespace wxowl
