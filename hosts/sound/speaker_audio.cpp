#include "hosts/sound/speaker_audio.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>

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

std::unique_ptr<SpeakerAudio> OpenSpeakerAudio(std::string& why) {
  SilenceAlsaLibrary();
  // Sound alone (the terminal) must leave Ctrl+C to the host: SDL would turn SIGINT into an
  // event nobody reads.
  if (!SDL_WasInit(SDL_INIT_EVENTS)) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SpeakerAudio> audio(new SpeakerAudio);
  SDL_AudioSpec want{};
  want.freq = SpeakerEngine::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 256;
  want.callback = &SpeakerAudio::Callback;
  want.userdata = audio.get();
  SDL_AudioSpec got{};
  audio->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (audio->device_ == 0) {
    why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  audio->blockSamples_ = got.samples;
  // A change must be known a block and a step ahead of the samples it shapes; the rest is
  // room for the callback's own unevenness.
  const int aheadSamples = got.samples + SpeakerEngine::kLookahead;
  audio->delayNs_ = int64_t(aheadSamples * kNsPerSample) + 8'000'000;
  audio->pending_.reserve(4096);
  audio->taken_.reserve(4096);
  SDL_PauseAudioDevice(audio->device_, 0);
  return audio;
}

SpeakerAudio::~SpeakerAudio() {
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SpeakerAudio::SetTone(double programMs, uint16_t hz) {
  const int64_t now = SteadyNs();
  std::lock_guard lock(mutex_);
  // The stamp is taken just before this call, so the smallest difference seen is the origin.
  programOriginNs_ = std::min(programOriginNs_, now - int64_t(programMs * 1e6));
  pending_.push_back({programOriginNs_ + int64_t(programMs * 1e6), hz});
}

void SpeakerAudio::Callback(void* self, Uint8* stream, int bytes) {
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
  const double startSample = double(engine_.Position());
  for (const Change& change : taken_)
    engine_.SetTone(startSample + (double(change.SteadyNs) - blockStartNs_) / kNsPerSample, change.Hz);
  taken_.clear();
  engine_.Render(out, count);
  // The engine runs on while muted, so that unmuting picks up the tones where they are.
  if (const float gain = gain_.load(); gain != 1.0f) std::for_each(out, out + count, [gain](float& v) { v *= gain; });
  blockStartNs_ += count * kNsPerSample;
}

}  // namespace wxowl
