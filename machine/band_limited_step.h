// A step from 0 to 1 with its spectrum cut off below half the sample rate: the integral of a
// Kaiser-windowed sinc, tabulated finely and read with linear interpolation.
#pragma once

#include <cstddef>
#include <vector>

namespace wxowl {

// The step rises over this many samples either side of its edge.
constexpr int kStepHalfWidth = 16;

class BandLimitedStep {
 public:
  BandLimitedStep();
  // The step's deviation from a sharp edge at distance x (samples) from the edge:
  // its value minus 1 for x >= 0, its value for x < 0; zero for |x| >= kStepHalfWidth.
  double Residual(double x) const;
  // Residual(s - at) for the 2 * kStepHalfWidth samples s from floor(at) - kStepHalfWidth + 1
  // on, the ones a step at `at` reaches, into `out`: the same values, worked out together.
  void Row(double at, double* out) const;

 private:
  static constexpr int kPhases = 1024;  // table entries per sample
  static constexpr int kTaps = 2 * kStepHalfWidth;
  // Entry i of the step (i / kPhases samples from its start, the sharp edge already taken
  // off) and entry i + 1, the two that a reading between them interpolates.
  struct Pair {
    double At, Next;
  };
  // Stored by the fraction of a sample first and the whole samples second, so that the 32
  // readings of one edge, a sample apart, lie side by side in memory instead of 8 KB apart.
  static std::size_t Place(int i) { return std::size_t(i % kPhases) * kTaps + std::size_t(i / kPhases); }
  const Pair& Entry(int i) const { return pairs_[Place(i)]; }
  std::vector<Pair> pairs_;
};

inline double BandLimitedStep::Residual(double x) const {
  if (x <= -kStepHalfWidth || x >= kStepHalfWidth) return 0;
  const double pos = (x + kStepHalfWidth) * kPhases;
  const int i = int(pos);
  const double frac = pos - i;
  const int centre = kStepHalfWidth * kPhases;
  // Across the edge the residual jumps by 1: interpolate on the continuous step instead.
  const Pair& e = Entry(i);
  if (i == centre - 1) {
    const double a = e.At, b = e.Next + 1;
    return a + (b - a) * frac - (x >= 0 ? 1 : 0);
  }
  return e.At + (e.Next - e.At) * frac;
}

}  // namespace wxowl
