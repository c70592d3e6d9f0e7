#include "machine/wav_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace wxowl {

namespace {

constexpr size_t kHeaderBytes = 44;

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// The RIFF header of 16-bit mono PCM holding `dataBytes` bytes of samples.
void Header(uint8_t* h, uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, 1);  // mono
  Put32(h + 24, SpeakerEngine::kSampleRate);
  Put32(h + 28, SpeakerEngine::kSampleRate * 2);
  Put16(h + 32, 2);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
}

}  // namespace

void ToPcm16(const float* in, int16_t* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = int16_t(std::lround(std::clamp(in[i], -1.0f, 1.0f) * 32767.0f));
}

bool WavRecorder::Open(const std::string& path, std::string& error) {
  if (!file_.Open(path, error)) return false;
  uint8_t header[kHeaderBytes];
  Header(header, 0);
  file_.Write(header, sizeof header);
  return true;
}

void WavRecorder::RenderTo(int64_t sample) {
  while (engine_.Position() < sample) {
    const int n = int(std::min<int64_t>(int64_t(block_.size()), sample - engine_.Position()));
    engine_.Render(block_.data(), n);
    ToPcm16(block_.data(), pcm_.data(), n);
    file_.Write(pcm_.data(), sizeof(int16_t) * size_t(n));
  }
}

void WavRecorder::SetTone(int64_t ns, uint16_t hz) {
  const double at = SampleAt(ns);
  // Everything up to a step's reach before this change is final already.
  RenderTo(int64_t(std::floor(at)) - SpeakerEngine::kLookahead);
  engine_.SetTone(at, hz);
}

bool WavRecorder::Finish(int64_t endNs, std::string& error) {
  RenderTo(int64_t(std::floor(SampleAt(endNs))) + 1);
  uint8_t header[kHeaderBytes];
  Header(header, uint32_t(file_.Size() - kHeaderBytes));
  file_.WriteAt(0, header, sizeof header);
  return file_.Commit(error);
}

}  // namespace wxowl
