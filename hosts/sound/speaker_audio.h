// The PC speaker through the sound card: SDL's audio callback pulls the program's tone
// changes and renders them with the speaker engine at 48 kHz, about 20 ms behind the program.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "machine/speaker_engine.h"
#include "machine/speaker_output.h"

namespace wxowl {

class SpeakerAudio final : public SpeakerOutput {
 public:
  ~SpeakerAudio();
  SpeakerAudio(const SpeakerAudio&) = delete;
  SpeakerAudio& operator=(const SpeakerAudio&) = delete;

  // From the program thread; never waits for the sound card.
  void SetTone(double programMs, uint16_t hz) override;
  // From any thread: the loudness, 1 as the speaker engine renders it, 0 silent.
  void SetGain(float gain) { gain_.store(gain); }

 private:
  friend std::unique_ptr<SpeakerAudio> OpenSpeakerAudio(std::string& why);
  struct Change {
    int64_t SteadyNs;  // the change's moment on the monotonic clock
    uint16_t Hz;
  };

  SpeakerAudio() = default;
  static void Callback(void* self, Uint8* stream, int bytes);
  void Fill(float* out, int count);

  SDL_AudioDeviceID device_ = 0;
  int blockSamples_ = 0;
  int64_t delayNs_ = 0;  // how far behind the program the sound card plays
  std::atomic<float> gain_{1.0f};

  std::mutex mutex_;  // guards pending_ only, and only for a push or a swap
  std::vector<Change> pending_;
  int64_t programOriginNs_ = INT64_MAX;  // the program clock's zero on the monotonic clock

  // The audio thread's own state.
  std::vector<Change> taken_;
  SpeakerEngine engine_;
  bool anchored_ = false;
  double blockStartNs_ = 0;  // the monotonic moment the next block stands for
};

// Null, with a one-line reason in `why`, when there is no sound device.
std::unique_ptr<SpeakerAudio> OpenSpeakerAudio(std::string& why);

}  // namespace wxowl
