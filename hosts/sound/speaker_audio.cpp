#include "hosts/sound/speaker_audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <type_traits>
#include <cmath>

#include "os/threads.h"

namespace wxowl {

namespace {

// The header keeps SDL's types to itself as the plain integers they are.
static_assert(std::is_same_v<SDL_AudioDeviceID, uint32_t> && std::is_same_v<Uint8, uint8_t>);

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

constexpr double kNsPerSample = 1e9 / SpeakerEngine::kSampleRate;
// Past this much disagreement between the sound card's pace and the clock (an underrun, a
// suspended machine) the sound is lined up with the clock afresh.
constexpr double kResyncNs = 50e6;

extern "C" void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA's library prints its own complaints when there is no sound card; SDL's one-line
// reason says it all, so the library's are kept quiet. SDL loads the same library later.
void SilenceAlsaLibrary() {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&QuietAlsa);
}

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
    const bool closed = device_.load() == 0;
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
  // SDL's search for a sound card (about 100 ms when there is none) runs here, off the path
  // to the first frame.
  SilenceAlsaLibrary();
  // Sound alone (the terminal) must leave Ctrl+C to the host: SDL would turn SIGINT into an
  // event nobody reads.
  if (!SDL_WasInit(SDL_INIT_EVENTS)) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const bool initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  std::unique_lock lock(mutex_);
  std::string why = initialised ? "" : SDL_GetError();
  while (!stopping_) {
    if (device_.load() == 0) {
      wake_.wait(lock, [this] { return stopping_ || wanted_; });
      if (stopping_) break;
      lock.unlock();
      const bool opened = initialised && OpenDevice(why);
      lock.lock();
      wanted_ = false;
      if (!opened) {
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
      const SDL_AudioDeviceID device = device_.exchange(0);
      lock.unlock();
      SDL_CloseAudioDevice(device);
      lock.lock();
    } else {
      wake_.wait_until(lock, std::max(quietAt, now + idle_ / 8));
    }
  }
  lock.unlock();
  if (const SDL_AudioDeviceID device = device_.exchange(0)) SDL_CloseAudioDevice(device);
  if (initialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // SDL keeps its error text per thread; a thread it did not start must free it itself.
  SDL_TLSCleanup();
}

bool SpeakerAudio::OpenDevice(std::string& why) {
  SDL_AudioSpec want{};
  want.freq = SpeakerEngine::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  // Blocks of 21.3 ms: the callback's thread wakes 47 times a second while the card is open,
  // and each wake of a thread costs more than the block's samples do to work out. The sound
  // trails the program by about 40 ms, inside the lag at which it is heard to trail the picture.
  want.samples = 1024;
  want.callback = &SpeakerAudio::Callback;
  want.userdata = this;
  SDL_AudioSpec got{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device == 0) {
    why = SDL_GetError();
    return false;
  }
  // A change must be known a block and a step ahead of the samples it shapes; the rest is
  // room for the callback's own unevenness.
  const int aheadSamples = got.samples + SpeakerEngine::kLookahead;
  delayNs_ = int64_t(aheadSamples * kNsPerSample) + 8'000'000;
  anchored_ = false;
  device_.store(device);
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void SpeakerAudio::Callback(void* self, uint8_t* stream, int bytes) {
  static_cast<SpeakerAudio*>(self)->Fill(reinterpret_cast<float*>(stream), bytes / int(sizeof(float)));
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
