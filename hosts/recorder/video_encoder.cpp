#include "hosts/recorder/video_encoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

namespace wxowl {

namespace {

using Written = ChildProcess::Written;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder-and-name checks: empty when `path` can take a new file.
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
  if (!ProgramOnPath("ffmpeg")) {
    error = "the ffmpeg program is not installed (Debian's package ffmpeg)";
    return std::nullopt;
  }
  return kind;
}

// "10 s", "0.5 s".
std::string Seconds(std::chrono::milliseconds time) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", double(time.count()) / 1000);
  return text;
}

// The recordings under way, for an end by signal: ffmpeg, once started, and the hidden file.
struct Unfinished {
  const void* Owner;
  ChildProcess* Ffmpeg;
  std::string Temp;
};
std::mutex gUnfinishedMutex;
// Never destroyed: a signal may come while the process exits.
std::vector<Unfinished>& gUnfinished = *new std::vector<Unfinished>;

// What `owner` has under way from now on; no hidden file: nothing.
void NoteUnfinished(const void* owner, ChildProcess* ffmpeg, const std::string& temp) {
  std::lock_guard lock(gUnfinishedMutex);
  std::erase_if(gUnfinished, [&](const Unfinished& u) { return u.Owner == owner; });
  if (!temp.empty()) gUnfinished.push_back({owner, ffmpeg, temp});
}

}  // namespace

void RemoveUnfinishedVideos() {
  std::lock_guard lock(gUnfinishedMutex);
  for (const Unfinished& u : gUnfinished) {
    // ffmpeg first, so that it cannot make the file again.
    if (u.Ffmpeg) u.Ffmpeg->Kill();
    std::remove(u.Temp.c_str());
  }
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
  NoteUnfinished(this, nullptr, temp);
  path_ = path;
  temp_ = temp;
  return true;
}

bool VideoEncoder::StartFfmpeg(VideoKind kind, int sampleRate, std::string& error) {
  sound_ = wxowl::HasSound(kind);
  failed_ = false;
  stalled_ = -1;
  auto ffmpeg = std::make_unique<ChildProcess>();
  const std::vector<int> inputs = sound_ ? std::vector{0, 3} : std::vector{0};
  if (!ffmpeg->Start(FfmpegArguments(kind, settings_, sampleRate, temp_), inputs, error)) {
    error = "cannot start ffmpeg: " + error;
    return false;
  }
  ffmpeg_ = std::move(ffmpeg);
  NoteUnfinished(this, ffmpeg_.get(), temp_);
  return true;
}

void VideoEncoder::StartWriter() {
  closing_ = false;
  writer_ = std::thread(&VideoEncoder::WriteFrames, this);
}

bool VideoEncoder::Write(size_t input, const void* data, size_t bytes) {
  const Written written = ffmpeg_->Write(input, data, bytes, patience_.Reading);
  if (written == Written::Stalled) stalled_ = int(input);
  if (written != Written::All) failed_ = true;
  return written == Written::All;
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
    if (!Write(kFrames, last.data(), last.size() * 4)) {
      lock.lock();
      queue_.clear();
      changed_.notify_all();
      break;
    }
  }
  // The end of the frames, for ffmpeg.
  ffmpeg_->CloseInput(kFrames);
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
    if (ffmpeg_->HasErrorOutput() || !ffmpeg_->Running()) {
      failed_ = true;
      ffmpeg_->CloseInput(kSound);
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
  return !failed_ && sound_ && Write(kSound, samples, count * sizeof(int16_t));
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

std::optional<int> VideoEncoder::EndFfmpeg() {
  // The sound ends first: the writer may be held up by an ffmpeg that waits for it.
  ffmpeg_->CloseInput(kSound);
  // The frames still queued, and their end; after a failure the writer may be held up by an
  // ffmpeg that takes no more, and ffmpeg's end, or its ending here, sets it free.
  if (!failed_) StopWriter();
  std::optional<int> status;
  if (stalled_ < 0) status = AwaitEnd();
  if (!status) ffmpeg_->Kill();
  StopWriter();
  const int ended = ffmpeg_->Wait();
  return status ? std::optional(ended) : std::nullopt;
}

std::optional<int> VideoEncoder::AwaitEnd() {
  // At work: a hundredth of the time looked at spent on the processor, or more.
  constexpr std::chrono::milliseconds kLook{250};
  using Clock = std::chrono::steady_clock;
  Clock::time_point idleSince = Clock::now();
  std::optional<std::chrono::nanoseconds> worked = ffmpeg_->ProcessorTime();
  while (true) {
    const Clock::time_point looked = Clock::now();
    if (const std::optional<int> status = ffmpeg_->WaitFor(std::min(kLook, patience_.Ending))) return status;
    const std::optional<std::chrono::nanoseconds> working = ffmpeg_->ProcessorTime();
    const Clock::time_point now = Clock::now();
    if (working && worked && *working - *worked >= (now - looked) / 100) idleSince = now;
    worked = working;
    if (now - idleSince >= patience_.Ending) return std::nullopt;
  }
}

std::string VideoEncoder::WhyFfmpegFailed(std::optional<int> status) const {
  // The last line it said that says something.
  const std::string text = ffmpeg_->ErrorOutput();
  std::string said;
  if (const size_t end = text.find_last_not_of("\r\n \t"); end != std::string::npos) {
    const size_t newline = text.find_last_of("\r\n", end);
    const size_t start = newline == std::string::npos ? 0 : newline + 1;
    said = text.substr(start, end + 1 - start);
  }
  if (!status) {
    std::string why = "ffmpeg stopped answering: ";
    if (stalled_ >= 0)
      why += std::string("it took none of the ") + (stalled_ == kSound ? "sound" : "frames") + " for " +
             Seconds(patience_.Reading);
    else
      why += "its input ended, and it sat idle for " + Seconds(patience_.Ending) + " without ending";
    return said.empty() ? why : why + " (it said: " + said + ")";
  }
  if (!said.empty()) return "ffmpeg: " + said;
  if (*status < 0) return "ffmpeg was stopped";
  if (*status > 0) return "ffmpeg failed (status " + std::to_string(*status) + ")";
  return "ffmpeg stopped reading";
}

bool VideoEncoder::Finish(std::string& error) {
  if (!ffmpeg_) {
    error = "the video was not started";
    return false;
  }
  const std::optional<int> status = EndFfmpeg();
  if (status == 0 && !failed_ && std::rename(temp_.c_str(), path_.c_str()) == 0) {
    temp_.clear();
    Abandon();
    return true;
  }
  if (status == 0 && !failed_)
    error = "cannot name the video " + path_ + ": " + std::strerror(errno);
  else
    error = WhyFfmpegFailed(status);
  Abandon();
  return false;
}

void VideoEncoder::Abandon() {
  // ffmpeg goes first: a frame being written then fails at once.
  if (ffmpeg_) ffmpeg_->Kill();
  StopWriter();
  if (ffmpeg_) ffmpeg_->Wait();
  if (!temp_.empty()) std::remove(temp_.c_str());
  temp_.clear();
  NoteUnfinished(this, nullptr, temp_);
  ffmpeg_.reset();
}

}  // namespace wxowl
