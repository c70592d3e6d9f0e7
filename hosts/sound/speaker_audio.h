// The PC speaker through the sound card: the system's sound device (sound_device.h) pulls the
// program's tone changes and renders them with the speaker engine at 48 kHz, about 20 ms
// behind the program.
//
// The sound card is opened at the first tone and closed again after a while of silence, so
// that the long silent stretches cost no audio thread waking 188 times a second. Opening and
// closing happen on a thread of this class's own, which sleeps in between: the program never
// waits for the sound card, and start-up never waits for the system's search for one. The
// sound plays behind the program by more than a device takes to open, so a first tone is on time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "machine/speaker_engine.h"
#include "machine/speaker_output.h"

namespace wxowl {

class SpeakerAudio final : public SpeakerOutput {
 public:
  // The sound card closes once the speaker has been silent for `idle`.
  explicit SpeakerAudio(std::chrono::milliseconds idle = std::chrono::seconds(2));
  ~SpeakerAudio();
  SpeakerAudio(const SpeakerAudio&) = delete;
  SpeakerAudio& operator=(const SpeakerAudio&) = delete;

  // From the program thread; never waits for the sound card.
  void SetTone(double programMs, uint16_t hz) override;
  // Empty while the sound card works or has not been needed; else the system's one-line
  // reason why it could not be opened (the tones are then dropped).
  std::string Failure() const;
  // Whether the sound card is open (and its thread running) now.
  bool DeviceOpen() const { return open_.load(); }
  // From any thread: the loudness, 1 as the speaker engine renders it, 0 silent.
  void SetGain(float gain) { gain_.store(gain); }

 private:
  struct Change {
    int64_t SteadyNs;  // the change's moment on the monotonic clock
    uint16_t Hz;
  };

  void Control();
  void Fill(float* out, int count);

  const std::chrono::milliseconds idle_;
  std::atomic<bool> open_{false};  // a sound device is open
  int64_t delayNs_ = 0;  // how far behind the program the sound card plays
  std::atomic<float> gain_{1.0f};

  mutable std::mutex mutex_;  // guards what follows up to the audio thread's own state
  std::condition_variable wake_;
  std::vector<Change> pending_;
  int64_t programOriginNs_ = INT64_MAX;  // the program clock's zero on the monotonic clock
  int64_t lastChangeNs_ = 0;
  bool toneOn_ = false, wanted_ = false, stopping_ = false;  // wanted_: a tone waits for the card
  std::string failure_;

  // The audio thread's own state; a closed device hands it over to the next one opened. The
  // engine is made on the speaker's own thread (its step table takes milliseconds), before
  // any device opens, so that start-up does not wait for it.
  std::vector<Change> taken_;
  std::optional<SpeakerEngine> engine_;
  bool anchored_ = false;
  double blockStartNs_ = 0;  // the monotonic moment the next block stands for
  std::atomic<bool> silent_{true};  // the engine has come to rest

  std::thread control_;
};

}  // namespace wxowl
