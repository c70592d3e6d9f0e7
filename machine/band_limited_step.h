// A step from 0 to 1 with its spectrum cut off below half the sample rate: the integral of a
// Kaiser-windowed sinc, tabulated finely and read with linear interpolation.
#pragma once

#include <vector>

namespace wxowl {

// The step rises over this many samples either side of its edge.
constexpr int kStepHalfWidth = 16;

class BandLimitedStep {
 public:
  BandLimitedStep();
  // The step's deviation from a sharp edge at distance x (samples) from the edge:
  // its value minus 1 for x >= 0, its value for x < 0; zero for |x| >= kStepHalfWidth.
  // Inline: the speaker asks for it 32 times an edge.
  double Residual(double x) const;

 private:
  static constexpr int kPhases = 1024;  // table entries per sample
  std::vector<double> table_;
};

inline double BandLimitedStep::Residual(double x) const {
  if (x <= -kStepHalfWidth || x >= kStepHalfWidth) return 0;
  const double pos = (x + kStepHalfWidth) * kPhases;
  const int i = int(pos);
  const double frac = pos - i;
  const int centre = kStepHalfWidth * kPhases;
  // Across the edge the residual jumps by 1: interpolate on the continuous step instead.
  if (i == centre - 1) {
    const double a = table_[i], b = table_[i + 1] + 1;
    return a + (b - a) * frac - (x >= 0 ? 1 : 0);
  }
  return table_[i] + (table_[i + 1] - table_[i]) * frac;
}

}  // namespace wxowl
