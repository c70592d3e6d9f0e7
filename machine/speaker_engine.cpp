#include "machine/speaker_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wxowl {

namespace {

constexpr double kSamplesPerTick = double(SpeakerEngine::kSampleRate) / SpeakerEngine::kTimerHz;
constexpr int kChunk = 2048;
constexpr int kRing = 4096;  // holds a chunk and the steps reaching past it
static_assert(kChunk + 2 * kStepHalfWidth + 2 <= kRing);

// The cone: a paper speaker a few centimetres across passes little below 120 Hz or above 4.5 kHz.
constexpr double kHighPassHz = 120;
constexpr double kLowPassHz = 4500;
constexpr double kQ = std::numbers::sqrt2 / 2;
// The output stage's coupling capacitor: a first-order high-pass near 5 Hz.
constexpr double kDcPole = 1 - 2 * std::numbers::pi * 5.0 / SpeakerEngine::kSampleRate;
// A held tone swings the timer's output between 0 and 1; this puts it near -12 dBFS, leaving
// room for the overshoot of the filters at the gate's on and off steps.
constexpr double kGain = 0.5;
// Filter state below this (-120 dB) is far below hearing and below the last bit of a 16-bit
// sample; it is set to zero so that silence is exact.
constexpr double kRest = 1e-6;

}  // namespace

double SpeakerEngine::Biquad::Step(double x) {
  const double y = B0 * x + B1 * X1 + B2 * X2 - A1 * Y1 - A2 * Y2;
  X2 = X1;
  X1 = x;
  Y2 = Y1;
  Y1 = y;
  return y;
}

SpeakerEngine::SpeakerEngine() : residual_(kRing, 0.0) {
  // Second-order Butterworth sections by the bilinear transform.
  const auto design = [](Biquad& f, double hz, bool highPass) {
    const double w = 2 * std::numbers::pi * hz / kSampleRate;
    const double alpha = std::sin(w) / (2 * kQ);
    const double c = std::cos(w);
    const double a0 = 1 + alpha;
    if (highPass) {
      f.B0 = (1 + c) / 2 / a0;
      f.B1 = -(1 + c) / a0;
    } else {
      f.B0 = (1 - c) / 2 / a0;
      f.B1 = (1 - c) / a0;
    }
    f.B2 = f.B0;
    f.A1 = -2 * c / a0;
    f.A2 = (1 - alpha) / a0;
  };
  design(highPass_, kHighPassHz, true);
  design(lowPass_, kLowPassHz, false);
}

void SpeakerEngine::SetTone(double at, uint16_t hz) {
  at = std::max({at, double(position_), lastChangeAt_});
  lastChangeAt_ = at;
  changes_.push_back({at, hz});
}

bool SpeakerEngine::AtRest() const {
  return !running_ && level_ == 0 && edges_.empty() && position_ >= residualEnd_ && highPass_.AtRest() &&
         lowPass_.AtRest() && dcIn_ == 0 && dcOut_ == 0;
}

void SpeakerEngine::Render(float* out, int count) {
  while (count > 0) {
    const int n = std::min(count, kChunk);
    RenderChunk(out, n);
    out += n;
    count -= n;
  }
}

double SpeakerEngine::NextEdgeAt() const { return phaseStart_ + double(nextEdgeTick_) * kSamplesPerTick; }

void SpeakerEngine::AddEdge(double at, int delta) {
  generatedLevel_ += delta;
  edges_.push_back({at, delta});
  const int64_t first = int64_t(std::floor(at)) - kStepHalfWidth + 1;
  residualEnd_ = std::max(residualEnd_, first + 2 * kStepHalfWidth);
  double row[2 * kStepHalfWidth];
  step_.Row(at, row);
  for (int64_t n = std::max(first, position_); n < first + 2 * kStepHalfWidth; ++n)
    residual_[size_t(n) % kRing] += delta * row[n - first];
}

void SpeakerEngine::ApplyChange(const Change& change) {
  if (change.Hz == 0) {
    // The gate closes: the speaker falls to rest at once, whatever the timer was doing.
    if (generatedLevel_ == 1) AddEdge(change.At, -1);
    running_ = false;
    return;
  }
  // Programming the channel restarts its count with the output high.
  divisor_ = std::clamp<uint32_t>(kTimerHz / change.Hz, 2, 65536);
  if (generatedLevel_ == 0) AddEdge(change.At, +1);
  running_ = true;
  high_ = true;
  phaseStart_ = change.At;
  nextEdgeTick_ = (divisor_ + 1) / 2;
}

void SpeakerEngine::GenerateEdges(double until) {
  for (;;) {
    const double changeAt = changes_.empty() ? INFINITY : changes_.front().At;
    const double edgeAt = running_ ? NextEdgeAt() : INFINITY;
    if (std::min(changeAt, edgeAt) >= until) return;
    if (changeAt <= edgeAt) {
      ApplyChange(changes_.front());
      changes_.pop_front();
      continue;
    }
    // Square-wave mode: high for the larger half of an odd count, low for the smaller.
    AddEdge(edgeAt, high_ ? -1 : +1);
    high_ = !high_;
    nextEdgeTick_ += high_ ? (divisor_ + 1) / 2 : divisor_ / 2;
  }
}

void SpeakerEngine::RenderChunk(float* out, int count) {
  GenerateEdges(double(position_ + count + kStepHalfWidth));
  // Most of the time the speaker is off and the cone at rest: nothing to work out.
  if (AtRest()) {
    std::fill(out, out + count, 0.0f);
    position_ += count;
    return;
  }
  for (int i = 0; i < count; ++i, ++position_) {
    while (!edges_.empty() && edges_.front().At <= double(position_)) {
      level_ += edges_.front().Delta;
      edges_.pop_front();
    }
    double& residual = residual_[size_t(position_ % kRing)];
    const double cone = lowPass_.Step(highPass_.Step(level_ + residual));
    residual = 0;
    dcOut_ = cone - dcIn_ + kDcPole * dcOut_;
    dcIn_ = cone;
    out[i] = float(kGain * dcOut_);
  }
  if (!running_ && level_ == 0 && edges_.empty() && std::abs(highPass_.Y1) < kRest &&
      std::abs(highPass_.Y2) < kRest && std::abs(lowPass_.Y1) < kRest && std::abs(lowPass_.Y2) < kRest &&
      std::abs(dcOut_) < kRest) {
    highPass_.Rest();
    lowPass_.Rest();
    dcIn_ = dcOut_ = 0;
  }
}

}  // namespace wxowl
