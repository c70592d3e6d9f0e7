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
  double Residual(double x) const;

 private:
  std::vector<double> table_;
};

}  // namespace wxowl
