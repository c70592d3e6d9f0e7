// The system's sound output for the speaker: the default device, mono 32-bit float samples at
// the speaker engine's rate, pulled a block at a time on a thread of the device's own. SDL's
// on Linux (sdl_sound_device.cpp), waveOut on Windows (waveout_sound_device.cpp).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace wxowl {

class SoundDevice {
 public:
  // Fills `count` samples; called on the device's thread, one block after another.
  using Fill = std::function<void(float* out, int count)>;
  virtual ~SoundDevice() = default;  // stops the pulls and closes the device
  // The samples each pull asks for.
  virtual int BlockSamples() const = 0;
  // The pulls begin.
  virtual void Start() = 0;
};

// The system's sound, set up and put away on the one thread that opens and closes its devices.
class SoundSystem {
 public:
  SoundSystem();
  ~SoundSystem();
  SoundSystem(const SoundSystem&) = delete;
  SoundSystem& operator=(const SoundSystem&) = delete;
  // Opens the default output device, not yet pulling; null with the system's one-line reason.
  std::unique_ptr<SoundDevice> Open(SoundDevice::Fill fill, std::string& why);

 private:
  std::string failure_;  // why the system's sound could not be set up at all
};

}  // namespace wxowl
