#include "hosts/sound/speaker_audio.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "hosts/sound/sound_device.h"
#include "os/threads.h"

namespace wxowl {

namespace {

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

constexpr double kNsPerSample = 1e9 / SpeakerEngine::kSampleRate;
// Past this much disagreement between the sound card's pace and the clock (an underrun, a
// suspended machine) the sound is lined up with the clock afresh.
constexpr double kResyncNs = 50e6;

}  // namespace

SpeakerAudio::SpeakerAudio(std::chrono::milliseconds idle) : idle_(idle) {
  pending_.reserve(4096);
  taken_.reserve(4096);
  control_ = std::thread([this] { Control(); });
}

SpeakerAudio::~SpeakerAudio() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  control_.join();
}

std::string SpeakerAudio::Failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

void SpeakerAudio::SetTone(double programMs, uint16_t hz) {
  const int64_t now = SteadyNs();
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (!failure_.empty()) return;
    // The stamp is taken just before this call, so the smallest difference seen is the origin.
    programOriginNs_ = std::min(programOriginNs_, now - int64_t(programMs * 1e6));
    lastChangeNs_ = now;
    toneOn_ = hz != 0;
    const bool closed = !open_.load();
    // With the card closed the speaker is at rest: only a tone needs it.
    if (closed && !wanted_ && hz == 0) return;
    pending_.push_back({programOriginNs_ + int64_t(programMs * 1e6), hz});
    wake = closed && !wanted_;
    wanted_ = wanted_ || closed;
  }
  if (wake) wake_.notify_one();
}

void SpeakerAudio::Control() {
  NameThisThread("speaker");
  engine_.emplace();
  // The system's search for a sound card (about 100 ms when there is none) runs here, off the
  // path to the first frame.
  SoundSystem system;
  std::unique_ptr<SoundDevice> device;
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!device) {
      wake_.wait(lock, [this] { return stopping_ || wanted_; });
      if (stopping_) break;
      lock.unlock();
      std::string why;
      device = system.Open([this](float* out, int count) { Fill(out, count); }, why);
      if (device) {
        // A change must be known a block and a step ahead of the samples it shapes; the rest
        // is room for the pulls' own unevenness.
        const int aheadSamples = device->BlockSamples() + SpeakerEngine::kLookahead;
        delayNs_ = int64_t(aheadSamples * kNsPerSample) + 8'000'000;
        anchored_ = false;
        open_.store(true);
        device->Start();
      }
      lock.lock();
      wanted_ = false;
      if (!device) {
        // Said once, at the end; the tones go nowhere from now on.
        failure_ = why;
        pending_.clear();
        wake_.wait(lock, [this] { return stopping_; });
      }
      continue;
    }
    // Open: closed again once the speaker has been off, and the sound at rest, for idle_. A
    // tone that comes after the decision finds the card closed and has it opened again.
    const auto now = std::chrono::steady_clock::now();
    const auto quietAt = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(lastChangeNs_)) + idle_;
    if (!toneOn_ && now >= quietAt && silent_.load()) {
      open_.store(false);
      lock.unlock();
      device.reset();
      lock.lock();
    } else {
      wake_.wait_until(lock, std::max(quietAt, now + idle_ / 8));
    }
  }
  lock.unlock();
  open_.store(false);
  device.reset();
}

void SpeakerAudio::Fill(float* out, int count) {
  // The block now asked for plays shortly; it stands for the moment delayNs_ ago, so every
  // change it holds is already queued. The line-up follows the card's pace, nudged gently
  // towards the clock so that the uneven timing of callbacks does not shake the tones.
  const double target = double(SteadyNs() - delayNs_);
  if (!anchored_ || std::abs(target - blockStartNs_) > kResyncNs) {
    blockStartNs_ = target;
    anchored_ = true;
  } else {
    blockStartNs_ += (target - blockStartNs_) / 64;
  }
  {
    std::lock_guard lock(mutex_);
    taken_.swap(pending_);
  }
  const double startSample = double(engine_->Position());
  for (const Change& change : taken_)
    engine_->SetTone(startSample + (double(change.SteadyNs) - blockStartNs_) / kNsPerSample, change.Hz);
  taken_.clear();
  engine_->Render(out, count);
  // The engine runs on while muted, so that unmuting picks up the tones where they are.
  if (const float gain = gain_.load(); gain != 1.0f) std::for_each(out, out + count, [gain](float& v) { v *= gain; });
  blockStartNs_ += count * kNsPerSample;
  silent_.store(engine_->Silent());
}

}  // namespace wxowl
