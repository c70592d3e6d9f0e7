#include "hosts/recorder/video_encoder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string_view>
#include <vector>

extern char** environ;

namespace wxowl {

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A pipe whose ends sit above the descriptors the child is given (0 to 3) and close on exec,
// so that ffmpeg holds only the reading ends it is handed and sees the end of each stream.
bool HighPipe(int& readEnd, int& writeEnd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  readEnd = fcntl(fds[0], F_DUPFD_CLOEXEC, 10);
  writeEnd = fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
  close(fds[0]);
  close(fds[1]);
  if (readEnd < 0 || writeEnd < 0) {
    if (readEnd >= 0) close(readEnd);
    if (writeEnd >= 0) close(writeEnd);
    return false;
  }
  // Room for a whole frame's worth of writing between ffmpeg's reads, where the system allows.
  fcntl(writeEnd, F_SETPIPE_SZ, 1 << 20);
  return true;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// An unnamed file above the child's descriptors, for what ffmpeg says.
int HighTempFile() {
  FILE* file = std::tmpfile();
  if (!file) return -1;
  const int fd = fcntl(fileno(file), F_DUPFD_CLOEXEC, 10);
  std::fclose(file);
  return fd;
}

// A new empty file beside `path` under a hidden name of its own (".NAME.XXXXXX"), with the mode
// any new file gets: made with every permission, so that the file mode mask takes away what it
// takes away, without this process's mask being changed under its other threads. Empty, with
// the reason, when it cannot be made.
std::string MakeHiddenFile(const std::string& path, std::string& why) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = FolderOf(path) + "/." + NameOf(path) + ".";
    for (int i = 0; i < 6; ++i) temp += kLetters[letter(random)];
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      return temp;
    }
    if (errno != EEXIST) break;
  }
  why = std::strerror(errno);
  return {};
}

// The kind of video asked for, once the request is one that can be made.
std::optional<VideoKind> CheckRequest(const std::string& path, const VideoSettings& settings, std::string& error) {
  const std::optional<VideoKind> kind = VideoKindFor(path);
  if (!kind) {
    error = "not a kind of video this makes (.mp4, .webm, .mkv, .gif or .webp): " + path;
    return std::nullopt;
  }
  if (error = CheckVideoSettings(*kind, settings); !error.empty()) return std::nullopt;
  if (!FfmpegAvailable()) {
    error = "the ffmpeg program is not installed (Debian's package ffmpeg)";
    return std::nullopt;
  }
  return kind;
}

// The recordings under way, for an end by signal: ffmpeg, while it is still to be waited
// for, and the hidden file.
struct Unfinished {
  const void* Owner;
  pid_t Pid;
  std::string Temp;
};
std::mutex gUnfinishedMutex;
// Never destroyed: a signal may come while the process exits.
std::vector<Unfinished>& gUnfinished = *new std::vector<Unfinished>;

// What `owner` has under way from now on; no hidden file: nothing.
void NoteUnfinished(const void* owner, pid_t pid, const std::string& temp) {
  std::lock_guard lock(gUnfinishedMutex);
  std::erase_if(gUnfinished, [&](const Unfinished& u) { return u.Owner == owner; });
  if (!temp.empty()) gUnfinished.push_back({owner, pid, temp});
}

}  // namespace

void RemoveUnfinishedVideos() {
  std::lock_guard lock(gUnfinishedMutex);
  for (const Unfinished& u : gUnfinished) {
    // ffmpeg first, so that it cannot make the file again.
    if (u.Pid > 0) kill(u.Pid, SIGKILL);
    unlink(u.Temp.c_str());
  }
}

bool FfmpegAvailable() {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/bin:/bin";
  while (true) {
    const size_t colon = dirs.find(':');
    // Appended in place: GCC 12 at -O3 warns falsely (-Wrestrict) inside libstdc++ for dir + "/ffmpeg".
    const std::string_view dir = dirs.substr(0, colon);
    std::string candidate(dir.empty() ? std::string_view(".") : dir);
    candidate.append("/ffmpeg");
    struct stat st{};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return true;
    if (colon == std::string_view::npos) return false;
    dirs.remove_prefix(colon + 1);
  }
}

std::string CheckVideoPath(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (access(path.c_str(), W_OK) != 0) return std::strerror(errno);
  }
  const std::string folder = FolderOf(path);
  if (stat(folder.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  if (access(folder.c_str(), W_OK) != 0) return std::strerror(errno);
  return {};
}

VideoEncoder::~VideoEncoder() { Abandon(); }

bool VideoEncoder::Open(const std::string& path, const VideoSettings& settings, int sampleRate,
                        std::string& error) {
  const std::optional<VideoKind> kind = CheckRequest(path, settings, error);
  if (!kind) return false;
  settings_ = settings;
  if (!PrepareOutput(path, error)) return false;
  if (!StartFfmpeg(*kind, sampleRate, error)) {
    Abandon();
    return false;
  }
  StartWriter();
  return true;
}

// The name checked, and the hidden file that ffmpeg writes made beside it.
bool VideoEncoder::PrepareOutput(const std::string& path, std::string& error) {
  std::string why = CheckVideoPath(path);
  const std::string temp = why.empty() ? MakeHiddenFile(path, why) : "";
  if (temp.empty()) {
    error = "cannot write " + path + ": " + why;
    return false;
  }
  NoteUnfinished(this, -1, temp);
  path_ = path;
  temp_ = temp;
  return true;
}

bool VideoEncoder::StartFfmpeg(VideoKind kind, int sampleRate, std::string& error) {
  failed_ = false;
  int videoRead = -1, audioRead = -1;
  log_ = HighTempFile();
  const bool sound = wxowl::HasSound(kind);
  if (log_ < 0 || !HighPipe(videoRead, video_) || (sound && !HighPipe(audioRead, audio_))) {
    error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
    CloseFd(videoRead);
    return false;
  }
  const std::vector<std::string> args = FfmpegArguments(kind, settings_, sampleRate, temp_);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, videoRead, 0);
  if (sound) posix_spawn_file_actions_adddup2(&actions, audioRead, 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, log_, 2);
  // Its own process group, so that a Ctrl+C meant for us does not end the file early; the
  // signals as a fresh program has them, but for SIGXFSZ: ignored here, it stays ignored, so
  // that a file size limit is a failed write that ffmpeg reports, as it does a full disk.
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
  const int spawned = posix_spawnp(&pid_, "ffmpeg", &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  CloseFd(videoRead);
  CloseFd(audioRead);
  if (spawned != 0) {
    pid_ = -1;
    error = std::string("cannot start ffmpeg: ") + std::strerror(spawned);
    return false;
  }
  NoteUnfinished(this, pid_, temp_);
  return true;
}

void VideoEncoder::StartWriter() {
  closing_ = false;
  writer_ = std::thread(&VideoEncoder::WriteFrames, this);
}

// A write to a pipe that ffmpeg has closed fails with EPIPE instead of ending this program.
bool VideoEncoder::WriteAll(int fd, const void* data, size_t bytes) {
  sigset_t pipeSignal, old;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  const char* p = static_cast<const char*>(data);
  bool ok = true;
  while (bytes > 0) {
    const ssize_t n = write(fd, p, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    bytes -= size_t(n);
  }
  if (!ok && errno == EPIPE) {
    const timespec now{};
    sigtimedwait(&pipeSignal, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

void VideoEncoder::WriteFrames() {
  std::vector<uint32_t> last;
  while (true) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !queue_.empty() || closing_; });
    if (queue_.empty()) break;
    std::vector<uint32_t> next = std::move(queue_.front());
    queue_.pop_front();
    if (!next.empty()) {
      if (!last.empty()) spare_.push_back(std::move(last));
      last = std::move(next);
    }
    changed_.notify_all();
    lock.unlock();
    if (!WriteAll(video_, last.data(), last.size() * 4)) {
      failed_ = true;
      lock.lock();
      queue_.clear();
      changed_.notify_all();
      break;
    }
  }
  // The end of the frames, for ffmpeg.
  CloseFd(video_);
}

bool VideoEncoder::FfmpegComplained() const {
  struct stat st{};
  return log_ >= 0 && fstat(log_, &st) == 0 && st.st_size > 0;
}

// While the queue is full, looks every tenth of a second whether ffmpeg has given up. After a
// failed write of its own (a full disk) ffmpeg says why, takes no more frames and waits for
// the sound to end, which this side, held up by the frames, would never give it: so the sound
// is ended here, ffmpeg exits, and the frame being written fails.
bool VideoEncoder::WriteFrame(const uint32_t* pixels) {
  constexpr size_t kQueued = 12;
  constexpr std::chrono::milliseconds kLook{100};
  std::unique_lock lock(mutex_);
  while (!changed_.wait_for(lock, kLook, [&] { return queue_.size() < kQueued || failed_; })) {
    if (FfmpegComplained()) {
      failed_ = true;
      CloseFd(audio_);
    }
  }
  if (failed_ || !writer_.joinable()) return false;
  std::vector<uint32_t> frame;
  if (pixels) {
    if (!spare_.empty()) {
      frame = std::move(spare_.back());
      spare_.pop_back();
    }
    lock.unlock();
    frame.assign(pixels, pixels + size_t(settings_.Width) * size_t(settings_.Height));
    lock.lock();
  }
  queue_.push_back(std::move(frame));
  changed_.notify_all();
  return true;
}

bool VideoEncoder::WriteSamples(const int16_t* samples, size_t count) {
  if (failed_ || audio_ < 0) return false;
  if (!WriteAll(audio_, samples, count * sizeof(int16_t))) failed_ = true;
  return !failed_;
}

void VideoEncoder::StopWriter() {
  if (!writer_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

int VideoEncoder::Wait() {
  // Once waited for, its process number may go to another process.
  NoteUnfinished(this, -1, temp_);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string VideoEncoder::FfmpegSaid() {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while (log_ >= 0 && (n = pread(log_, buffer, sizeof buffer, off_t(text.size()))) > 0)
    text.append(buffer, size_t(n));
  // The last line that says something.
  const size_t end = text.find_last_not_of("\r\n \t");
  if (end == std::string::npos) return {};
  const size_t newline = text.find_last_of("\r\n", end);
  const size_t start = newline == std::string::npos ? 0 : newline + 1;
  return text.substr(start, end + 1 - start);
}

bool VideoEncoder::Finish(std::string& error) {
  if (pid_ < 0) {
    error = "the video was not started";
    return false;
  }
  // The sound ends first: the writer may be held up by an ffmpeg that waits for it.
  CloseFd(audio_);
  StopWriter();
  const int status = Wait();
  if (status == 0 && !failed_ && std::rename(temp_.c_str(), path_.c_str()) == 0) {
    temp_.clear();
    Abandon();
    return true;
  }
  const std::string said = FfmpegSaid();
  if (status == 0 && !failed_)
    error = "cannot name the video " + path_ + ": " + std::strerror(errno);
  else if (!said.empty())
    error = "ffmpeg: " + said;
  else if (status < 0)
    error = "ffmpeg was stopped";
  else if (status > 0)
    error = "ffmpeg failed (status " + std::to_string(status) + ")";
  else
    error = "ffmpeg stopped reading";
  Abandon();
  return false;
}

void VideoEncoder::Abandon() {
  // ffmpeg goes first: a frame being written then fails at once.
  if (pid_ >= 0) kill(pid_, SIGKILL);
  StopWriter();
  CloseFd(video_);
  CloseFd(audio_);
  if (pid_ >= 0) Wait();
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
  NoteUnfinished(this, -1, temp_);
  CloseFd(log_);
}

}  // namespace wxowl
