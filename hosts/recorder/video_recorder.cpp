#include "hosts/recorder/video_recorder.h"

#include <algorithm>
#include <cmath>

#include "machine/wav_recorder.h"

namespace wxowl {

bool VideoRecorder::Open(const std::string& path, const VideoSettings& settings, std::string& error) {
  if (!encoder_.Open(path, settings, SpeakerEngine::kSampleRate, error)) return false;
  Prepare(settings);
  return true;
}

bool VideoRecorder::Open(OutputFile file, const VideoSettings& settings, std::string& error) {
  if (!encoder_.Open(std::move(file), settings, SpeakerEngine::kSampleRate, error)) return false;
  Prepare(settings);
  return true;
}

void VideoRecorder::Prepare(const VideoSettings& settings) {
  frame_.assign(size_t(settings.Width) * size_t(settings.Height), 0);
  block_.resize(4096);
  pcm_.resize(block_.size());
}

void VideoRecorder::StartAt(int64_t ns) {
  startNs_ = ns;
  startSample_ = int64_t(std::ceil(SampleAt(ns)));
}

int64_t VideoRecorder::FrameNs(int64_t frame) const {
  // Frame k stands for the moment k / fps seconds in, rounded up to a whole nanosecond.
  const int64_t fps = encoder_.Settings().Fps;
  return startNs_ + (frame * 1'000'000'000 + fps - 1) / fps;
}

int64_t VideoRecorder::SamplesFor(int64_t frames) const {
  return startSample_ + frames * SpeakerEngine::kSampleRate / encoder_.Settings().Fps;
}

bool VideoRecorder::RenderSoundTo(int64_t sample) {
  while (engine_.Position() < sample) {
    // Before the start the speaker is followed, not recorded.
    const bool before = engine_.Position() < startSample_;
    const int64_t end = before ? std::min(sample, startSample_) : sample;
    const int n = int(std::min<int64_t>(int64_t(block_.size()), end - engine_.Position()));
    engine_.Render(block_.data(), n);
    if (!encoder_.HasSound() || before) continue;
    ToPcm16(block_.data(), pcm_.data(), n);
    if (!encoder_.WriteSamples(pcm_.data(), size_t(n))) return ok_ = false;
  }
  return ok_;
}

void VideoRecorder::SetTone(int64_t ns, uint16_t hz) {
  const double at = SampleAt(ns);
  // Everything up to a step's reach before this change is final already.
  RenderSoundTo(std::min(SamplesFor(frames_), int64_t(std::floor(at)) - SpeakerEngine::kLookahead));
  engine_.SetTone(at, hz);
}

bool VideoRecorder::AdvanceTo(int64_t ns, const PictureAt& picture) {
  const int64_t soundKnown = int64_t(std::floor(SampleAt(ns))) - SpeakerEngine::kLookahead;
  const VideoSettings& settings = encoder_.Settings();
  while (ok_ && FrameNs(frames_) < ns) {
    const RecordedPicture shown = picture(FrameNs(frames_));
    if (shown.Pixels)
      scaler_.Scale(shown.Pixels, shown.Width, shown.Height, frame_.data(), settings.Width, settings.Height);
    // The sound keeps pace with the pictures, so that ffmpeg never waits long for either.
    RenderSoundTo(std::min(SamplesFor(frames_ + 1), soundKnown));
    if (!encoder_.WriteFrame(shown.Pixels || frames_ == 0 ? frame_.data() : nullptr)) ok_ = false;
    ++frames_;
  }
  return ok_;
}

bool VideoRecorder::Finish(std::string& error) {
  RenderSoundTo(SamplesFor(frames_));
  return encoder_.Finish(error);
}

}  // namespace wxowl
