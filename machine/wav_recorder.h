// The speaker's sound as a WAV file (16-bit PCM, mono, 48 kHz), rendered as the tone changes
// arrive; sample n stands for the moment n / 48000 s after the start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/speaker_engine.h"
#include "os/output_file.h"

namespace wxowl {

// The file is written under a hidden name and takes its own name when Finish completes it; one
// never finished leaves nothing behind.
class WavRecorder {
 public:
  // False with a reason when the file cannot be created.
  bool Open(const std::string& path, std::string& error);
  // A change at `ns` nanoseconds of program time; hz 0 is off. In time order.
  void SetTone(int64_t ns, uint16_t hz);
  // Renders up to `endNs` and completes the file.
  bool Finish(int64_t endNs, std::string& error);

 private:
  void RenderTo(int64_t sample);

  OutputFile file_;
  SpeakerEngine engine_;
  // Made once: a tone change comes every few samples in the credits, and each renders.
  std::vector<float> block_ = std::vector<float>(4096);
  std::vector<int16_t> pcm_ = std::vector<int16_t>(4096);
};

// Rendered samples as 16-bit PCM, clipped to full scale.
void ToPcm16(const float* in, int16_t* out, int count);

// Sample position of a moment in nanoseconds: 48 samples a millisecond.
constexpr double SampleAt(int64_t ns) { return double(ns) * SpeakerEngine::kSampleRate / 1e9; }

}  // namespace wxowl
