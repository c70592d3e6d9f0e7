#include "machine/band_limited_step.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace wxowl {

namespace {

constexpr double kCutoff = 0.40;       // of the sample rate: 19.2 kHz at 48 kHz
constexpr double kKaiserBeta = 10.0;   // stop band about 100 dB down

double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
    // Once the terms shrink (2k > x) and one is below half the sum's last bit, every later
    // one leaves the sum as it is: the rest of the forty are skipped, the same bits.
    if (2 * k > x && term < sum * 0x1p-54) break;
  }
  return sum;
}

// The impulse whose integral is the step: a windowed sinc of unit area.
double Impulse(double x, double windowPeak) {
  const double r = x / kStepHalfWidth;
  if (std::abs(r) >= 1) return 0;
  const double window = BesselI0(kKaiserBeta * std::sqrt(1 - r * r)) / windowPeak;
  const double arg = 2 * kCutoff * x;
  const double sinc = arg == 0 ? 1 : std::sin(std::numbers::pi * arg) / (std::numbers::pi * arg);
  return 2 * kCutoff * sinc * window;
}

}  // namespace

BandLimitedStep::BandLimitedStep() {
  const int n = 2 * kStepHalfWidth * kPhases;
  std::vector<double> step(n + 1);
  const double peak = BesselI0(kKaiserBeta);  // the window's value at its centre
  // Integrate with the midpoint rule at the table's spacing, then scale the end to exactly 1.
  double sum = 0;
  step[0] = 0;
  for (int i = 1; i <= n; ++i) {
    const double x = -kStepHalfWidth + (i - 0.5) / kPhases;
    sum += Impulse(x, peak) / kPhases;
    step[i] = sum;
  }
  // From the edge itself on, the sharp edge counts as risen.
  std::vector<double> table(n + 1);
  for (int i = 0; i <= n; ++i) table[i] = step[i] / sum - (i >= kStepHalfWidth * kPhases ? 1 : 0);
  pairs_.resize(size_t(n));
  for (int i = 0; i < n; ++i) pairs_[Place(i)] = {table[i], table[i + 1]};
}

void BandLimitedStep::Row(double at, double* out) const {
  const int64_t first = int64_t(std::floor(at)) - kStepHalfWidth + 1;
  // From sample 32 on, s - at, its place in the table and its fraction are exact for every s
  // the step reaches (the difference of two doubles within a factor of two of each other is
  // exact, and so are the small sums and powers of two after it). The readings are then a
  // sample apart in the table, one row of it, with one fraction; earlier, each is worked out
  // on its own.
  if (at < 2 * kStepHalfWidth) {
    for (int k = 0; k < kTaps; ++k) out[k] = Residual(double(first + k) - at);
    return;
  }
  const double pos = (double(first) - at + kStepHalfWidth) * kPhases;
  const int i = int(pos);
  const double frac = pos - i;
  const Pair* row = &pairs_[Place(i % kPhases)];
  const int whole = i / kPhases;
  for (int k = 0; k < kTaps; ++k) {
    const int w = whole + k;
    // Past the table's end (the step has risen), and across the edge: as one reading alone.
    if (w >= kTaps || (w == kStepHalfWidth - 1 && i % kPhases == kPhases - 1)) {
      out[k] = Residual(double(first + k) - at);
      continue;
    }
    out[k] = row[w].At + (row[w].Next - row[w].At) * frac;
  }
}

}  // namespace wxowl
