// Where a real host sends the speaker: each change stamped with its program time.
#pragma once

#include <cstdint>

namespace wxowl {

class SpeakerOutput {
 public:
  // `programMs` is the program clock's time of the change; hz 0 means off.
  virtual void SetTone(double programMs, uint16_t hz) = 0;

 protected:
  ~SpeakerOutput() = default;
};

}  // namespace wxowl
