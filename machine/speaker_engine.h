// The PC speaker as sound: the timer's channel 2 in square-wave mode driving a small cone.
//
// Every edge of the timer's output is drawn as a band-limited step, so the square wave has
// no aliases; the cone's response (a high-pass near 120 Hz, a low-pass near 4.5 kHz) and a
// DC blocker follow. One engine serves every host: the sound card's callback and the
// capture host's WAV file render with it alike.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "machine/band_limited_step.h"

namespace wxowl {

class SpeakerEngine {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr uint32_t kTimerHz = 1193181;
  // How far past the end of a block tone changes must already be known: the steps are
  // centred on their edges and begin this many samples before them.
  static constexpr int kLookahead = kStepHalfWidth;

  SpeakerEngine();

  // A tone change at sample position `at` (samples since the start, fractional); hz 0 switches
  // the speaker off. Changes come in time order; one that falls before what has been
  // rendered already takes effect at once.
  void SetTone(double at, uint16_t hz);
  // Renders the next `count` samples, about -12 dBFS for a held tone.
  void Render(float* out, int count);
  int64_t Position() const { return position_; }
  // True when the speaker is off and every filter has come to rest at exactly zero.
  bool Silent() const { return changes_.empty() && AtRest(); }

 private:
  struct Change {
    double At;
    uint16_t Hz;
  };
  struct Biquad {
    double B0 = 0, B1 = 0, B2 = 0, A1 = 0, A2 = 0;
    double X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
    double Step(double x);
    void Rest() { X1 = X2 = Y1 = Y2 = 0; }
    bool AtRest() const { return X1 == 0 && X2 == 0 && Y1 == 0 && Y2 == 0; }
  };
  struct Edge {
    double At;
    int Delta;
  };

  void RenderChunk(float* out, int count);
  // Off, every step rendered, every filter at zero: the output is zero until the next change.
  bool AtRest() const;
  // Works out the timer's edges up to sample position `until`.
  void GenerateEdges(double until);
  void ApplyChange(const Change& change);
  void AddEdge(double at, int delta);
  double NextEdgeAt() const;

  BandLimitedStep step_;
  std::deque<Change> changes_;
  std::deque<Edge> edges_;        // edges worked out but not yet reached by rendering
  std::vector<double> residual_;  // ring: the steps' deviations from a sharp edge, per sample
  int64_t residualEnd_ = 0;       // the ring holds nothing from here on
  int64_t position_ = 0;
  double lastChangeAt_ = 0;

  // The timer and the speaker gate as of the last edge worked out.
  bool running_ = false;
  int generatedLevel_ = 0;
  uint32_t divisor_ = 0;
  double phaseStart_ = 0;     // sample position where the current count began
  int64_t nextEdgeTick_ = 0;  // timer clocks from phaseStart_ to the next edge
  bool high_ = false;

  // The output level as seen by rendering, and the cone.
  int level_ = 0;
  Biquad highPass_, lowPass_;
  double dcIn_ = 0, dcOut_ = 0;
};

}  // namespace wxowl
