#include "hosts/recorder/video_encoder.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "hosts/recorder/video_fit.h"

namespace wxowl {

namespace {

using Written = ChildProcess::Written;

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

}  // namespace

VideoEncoder::~VideoEncoder() { Abandon(); }

bool VideoEncoder::Open(const std::string& path, const VideoSettings& settings, int sampleRate,
                        std::string& error) {
  const std::optional<VideoKind> kind = CheckRequest(path, settings, error);
  if (!kind) return false;
  OutputFile file;
  if (!file.Open(path, error)) {
    error = "cannot write " + path + ": " + error;
    return false;
  }
  return Start(std::move(file), *kind, settings, sampleRate, error);
}

bool VideoEncoder::Open(OutputFile file, const VideoSettings& settings, int sampleRate, std::string& error) {
  const std::optional<VideoKind> kind = CheckRequest(file.Path(), settings, error);
  return kind && Start(std::move(file), *kind, settings, sampleRate, error);
}

bool VideoEncoder::Start(OutputFile file, VideoKind kind, const VideoSettings& settings, int sampleRate,
                         std::string& error) {
  settings_ = settings;
  kind_ = kind;
  frames_ = 0;
  file_ = std::move(file);
  // The record beside the video, under a hidden name of its own.
  if (settings.MaxBytes && !record_.Open(file_.Path(), error)) {
    error = "cannot write " + file_.Path() + ": " + error;
    Abandon();
    return false;
  }
  if (!StartFfmpeg(kind, sampleRate, error)) {
    Abandon();
    return false;
  }
  StartWriter();
  return true;
}

bool VideoEncoder::StartFfmpeg(VideoKind kind, int sampleRate, std::string& error) {
  sound_ = wxowl::HasSound(kind);
  failed_ = false;
  stalled_ = -1;
  auto ffmpeg = std::make_unique<ChildProcess>();
  const std::vector<int> inputs = sound_ ? std::vector{0, 3} : std::vector{0};
  OutputFile& target = settings_.MaxBytes ? record_ : file_;
  const std::vector<std::string> args = FfmpegArguments(settings_.MaxBytes ? VideoKind::Mkv : kind, settings_,
                                                        sampleRate, sound_, OutputFile::NameForChild(kFileDescriptor));
  if (!ffmpeg->Start(args, inputs, error, {{target.Descriptor(), kFileDescriptor}})) {
    error = "cannot start ffmpeg: " + error;
    return false;
  }
  ffmpeg_ = std::move(ffmpeg);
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
  ++frames_;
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
  bool made = status == 0 && !failed_;
  if (!made) error = WhyFfmpegFailed(status);
  if (made && settings_.MaxBytes) made = Fit(error);
  const bool placed = made && file_.Commit(error);
  Abandon();
  return placed;
}

bool VideoEncoder::Fit(std::string& error) {
  // Enough encodings for a rate control that overshoots again and again, or a picture's steps.
  constexpr int kMostEncodings = 8;
  const double seconds = double(frames_) / settings_.Fps;
  const int64_t limit = *settings_.MaxBytes;
  constexpr double kWellUnder = 0.85;
  std::optional<FitStep> step = FirstFitStep(kind_, settings_, seconds);
  uint64_t bytes = 0;
  bool raised = false;
  std::optional<FitStep> fitted;
  for (int encodings = 0; step && encodings < kMostEncodings; ++encodings) {
    // The record is read by its descriptor's name: whatever its hidden name holds by now, ffmpeg
    // reads the file recorded.
    ffmpeg_ = std::make_unique<ChildProcess>();
    const std::vector<std::string> args = FitArguments(kind_, *step, OutputFile::NameForChild(kRecordDescriptor),
                                                       OutputFile::NameForChild(kFileDescriptor));
    if (!ffmpeg_->Start(args, {}, error,
                        {{file_.Descriptor(), kFileDescriptor}, {record_.Descriptor(), kRecordDescriptor}})) {
      error = "cannot start ffmpeg: " + error;
      return false;
    }
    std::optional<int> status = AwaitEnd();
    if (!status) ffmpeg_->Kill();
    const int ended = ffmpeg_->Wait();
    if (status) status = ended;
    if (status != 0) {
      error = WhyFfmpegFailed(status);
      return false;
    }
    bytes = file_.StoredSize();
    if (bytes <= uint64_t(limit)) {
      // A bit rate may come out well under the limit too: then it is aimed higher once, and
      // if that goes over, the encoding that fitted is made again (the encoders repeat exactly).
      if (step->Codec.VideoBitRate == 0 || raised || double(bytes) >= kWellUnder * double(limit)) return true;
      raised = true;
      fitted = step;
    } else if (fitted) {
      step = std::exchange(fitted, std::nullopt);
      continue;
    }
    step = NextFitStep(kind_, settings_, *step, bytes, seconds);
  }
  error = "the video does not fit in " + std::to_string(limit) + " bytes: " +
          (bytes ? "made as small as it goes, it took " + std::to_string(bytes)
                 : "its " + Seconds(std::chrono::milliseconds(frames_ * 1000 / settings_.Fps)) + " take at least " +
                       std::to_string(int64_t(seconds * kLeastBytesPerSecond / 0.95)));
  return false;
}

void VideoEncoder::Abandon() {
  // ffmpeg goes first: a frame being written then fails at once.
  if (ffmpeg_) ffmpeg_->Kill();
  StopWriter();
  if (ffmpeg_) ffmpeg_->Wait();
  file_.Abandon();
  record_.Abandon();
  ffmpeg_.reset();
}

}  // namespace wxowl
