// The speaker's sound: exact timer pitches, no aliases, silence that is silent, and the
// credits of a whole run as the WAV of the capture host holds them.
#include <gtest/gtest.h>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "app/program.h"
#include "machine/band_limited_step.h"
#include "machine/speaker_engine.h"
#include "machine/wav_recorder.h"
#include "tests/test_support.h"

namespace wxowl {

namespace {

constexpr double kRate = SpeakerEngine::kSampleRate;

double TimerTone(uint16_t hz) { return double(SpeakerEngine::kTimerHz) / (SpeakerEngine::kTimerHz / hz); }

// Power spectrum of the samples under a 4-term Blackman-Harris window (side lobes 92 dB
// down), zero-padded to `size` points; bin k is k * kRate / size Hz.
std::vector<double> PowerSpectrum(const std::vector<float>& samples, size_t size) {
  std::vector<double> in(size, 0.0);
  const size_t n = samples.size();
  for (size_t i = 0; i < n; ++i) {
    const double p = 2 * std::numbers::pi * double(i) / double(n - 1);
    const double w = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
    in[i] = samples[i] * w;
  }
  std::vector<fftw_complex> out(size / 2 + 1);
  fftw_plan plan = fftw_plan_dft_r2c_1d(int(size), in.data(), out.data(), FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  std::vector<double> power(out.size());
  for (size_t k = 0; k < out.size(); ++k) power[k] = out[k][0] * out[k][0] + out[k][1] * out[k][1];
  return power;
}

double PeakHz(const std::vector<float>& samples, size_t size, double fromHz = 0, double toHz = kRate / 2) {
  const std::vector<double> power = PowerSpectrum(samples, size);
  size_t best = size_t(fromHz * double(size) / kRate);
  for (size_t k = best; k < power.size() && double(k) * kRate / double(size) <= toHz; ++k)
    if (power[k] > power[best]) best = k;
  return double(best) * kRate / double(size);
}

std::vector<float> Render(SpeakerEngine& engine, double seconds) {
  std::vector<float> out(size_t(seconds * kRate));
  engine.Render(out.data(), int(out.size()));
  return out;
}

// A tone switched on at a fraction of a sample, as an event stamped in program time lands.
std::vector<float> HeldTone(uint16_t hz, double seconds) {
  SpeakerEngine engine;
  engine.SetTone(10.37, hz);
  return Render(engine, seconds);
}

}  // namespace

TEST(SpeakerEngine, TonesAreTheTimersDivisionsWithoutAliases) {
  // Even and odd divisors, low and high pitches, the credits' range and beyond it.
  for (const uint16_t hz : {150, 440, 1000, 1193, 2222, 3579, 4000, 5000, 5999, 7000, 9000}) {
    SCOPED_TRACE(hz);
    const std::vector<float> all = HeldTone(hz, 3.0);
    // The cone's filters have long settled after the first second.
    const std::vector<float> steady(all.begin() + long(kRate), all.end());
    const double expected = TimerTone(hz);

    EXPECT_NEAR(PeakHz(steady, size_t(1) << 22), expected, 0.1);

    const size_t size = steady.size();
    const std::vector<double> power = PowerSpectrum(steady, size);
    const double binHz = kRate / double(size);
    double harmonic = 0, other = 0;
    for (size_t k = 1; k < power.size(); ++k) {
      const double f = double(k) * binHz;
      const double nearest = std::round(f / expected) * expected;
      // The window's main lobe is four bins either side of each line.
      (nearest > 0 && std::abs(f - nearest) <= 6 * binHz ? harmonic : other) += power[k];
    }
    EXPECT_LT(10 * std::log10(other / harmonic), -60.0);
  }
}

TEST(SpeakerEngine, LevelLeavesHeadroomAtEverySwitch) {
  // Switching on and off and retuning every few milliseconds: each is a physical step of
  // the cone, and none may come near full scale.
  SpeakerEngine engine;
  double at = 0;
  for (int i = 0; i < 60; ++i) {
    engine.SetTone(at, uint16_t(1000 + 83 * i));
    engine.SetTone(at + 137.5, uint16_t(5999 - 71 * i));
    engine.SetTone(at + 400.25, 0);
    at += 700;
  }
  float peak = 0;
  for (const float s : Render(engine, at / kRate + 0.2)) peak = std::max(peak, std::abs(s));
  EXPECT_LT(peak, 0.6f);
  EXPECT_GT(peak, 0.1f);
  // A held tone sits near -12 dBFS.
  double sum = 0;
  const std::vector<float> tone = HeldTone(2000, 1.0);
  for (size_t i = tone.size() / 2; i < tone.size(); ++i) sum += double(tone[i]) * tone[i];
  const double rmsDb = 10 * std::log10(sum / double(tone.size() / 2));
  EXPECT_GT(rmsDb, -20.0);
  EXPECT_LT(rmsDb, -8.0);
}

TEST(SpeakerEngine, SilenceAfterSpeakerOffSettlesToZero) {
  SpeakerEngine engine;
  engine.SetTone(100.5, 2500);
  engine.SetTone(24000.25, 0);
  const std::vector<float> out = Render(engine, 1.5);
  // Before the first change there is nothing at all, not even the step's lead-in.
  for (size_t i = 0; i + kStepHalfWidth < 100; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  EXPECT_NE(out[24000], 0.0f);
  // Within a few tenths of a second of the off step the cone is at rest, exactly.
  for (size_t i = size_t(0.9 * kRate); i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
  EXPECT_TRUE(engine.Silent());
}

TEST(SpeakerEngine, RenderingInAnyBlockSizeGivesTheSameSound) {
  const auto run = [](int block) {
    SpeakerEngine engine;
    engine.SetTone(33.3, 1777);
    engine.SetTone(5000.9, 4321);
    engine.SetTone(9000.1, 0);
    std::vector<float> out(12000);
    for (size_t at = 0; at < out.size(); at += size_t(block))
      engine.Render(out.data() + at, int(std::min<size_t>(size_t(block), out.size() - at)));
    return out;
  };
  const std::vector<float> whole = run(12000);
  EXPECT_EQ(run(1), whole);
  EXPECT_EQ(run(256), whole);
  EXPECT_EQ(run(4999), whole);
}

// A step's readings worked out together are the readings one by one, to the bit: before
// sample 32 and after, on whole samples, at the edge's own table entry and beside it.
TEST(BandLimitedStep, RowIsEachResidualToTheBit) {
  const BandLimitedStep step;
  const double kEntry = 1.0 / 1024;
  for (const double at : {0.0, 0.37, 15.999, 31.75, 32.0, 100.0, 100.0 + kEntry / 2, 100.0 + kEntry,
                          100.0 + 1 - kEntry / 3, 1234567.8125, 1234567.0 + 1 - kEntry / 2, 9.87654321e6}) {
    double row[2 * kStepHalfWidth];
    step.Row(at, row);
    const double first = std::floor(at) - kStepHalfWidth + 1;
    for (int k = 0; k < 2 * kStepHalfWidth; ++k) {
      const double one = step.Residual(first + k - at);
      EXPECT_EQ(std::memcmp(&row[k], &one, sizeof one), 0) << "at " << at << " sample " << k;
    }
  }
}

TEST(SpeakerWav, CreditsOfAWholeRunHoldTonesOfTheirRangeOnly) {
  TempDir dir;
  CaptureOptions options;
  options.Seed = 1;
  options.Keys.push_back({12000, 13, 0});
  options.WavPath = dir.File("show.wav");
  options.DriveC = dir.Path();
  struct Change {
    int64_t Ns;
    uint16_t Hz;
  };
  std::vector<Change> changes;
  const CaptureResult result =
      RunCapture(options, RunProgram, [&](int64_t ns, bool on, uint16_t hz) { changes.push_back({ns, on ? hz : uint16_t(0)}); });
  ASSERT_EQ(result.Status, 0) << result.Error;
  ASSERT_GT(changes.size(), 1000u);

  const std::string wav = ReadFile(options.WavPath);
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  uint32_t rate = 0, dataBytes = 0;
  std::memcpy(&rate, wav.data() + 24, 4);
  std::memcpy(&dataBytes, wav.data() + 40, 4);
  EXPECT_EQ(rate, 48000u);
  ASSERT_EQ(dataBytes, wav.size() - 44);
  std::vector<float> samples(dataBytes / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    int16_t s;
    std::memcpy(&s, wav.data() + 44 + 2 * i, 2);
    samples[i] = float(s) / 32767.0f;
  }
  // The file lasts as long as the run, to the sample.
  EXPECT_EQ(double(samples.size()), std::floor(result.VirtualMs * 48) + 1);

  // Sample-exact: nothing before the first tone's step begins, sound right at it.
  const double first = SampleAt(changes.front().Ns);
  for (size_t i = 0; double(i) < first - kStepHalfWidth; ++i) ASSERT_EQ(samples[i], 0.0f) << i;
  double nearFirst = 0;
  for (int i = 0; i < 24; ++i) nearFirst = std::max(nearFirst, double(std::abs(samples[size_t(first) + size_t(i)])));
  EXPECT_GT(nearFirst, 0.05);

  // Every pause of a sweep holds one tone: its pitch is the timer's division of the last one set.
  int checked = 0;
  for (size_t i = 0; i + 1 < changes.size(); ++i) {
    if (changes[i].Hz == 0 || changes[i + 1].Hz != 0) continue;
    const size_t from = size_t(SampleAt(changes[i].Ns)) + 48, to = size_t(SampleAt(changes[i + 1].Ns));
    if (to < from + 480) continue;  // at least 10 ms of held tone
    const std::vector<float> held(samples.begin() + long(from), samples.begin() + long(to));
    const double peak = PeakHz(held, size_t(1) << 18, 200, 20000);
    ASSERT_GE(peak, 1000 - 30.0);
    ASSERT_LE(peak, 6000 + 30.0);
    ASSERT_NEAR(peak, TimerTone(changes[i].Hz), 30.0) << "at sample " << from;
    ++checked;
  }
  EXPECT_GT(checked, 200);
  // After the last SpeakerOff the file ends in exact silence.
  for (size_t i = samples.size() - 4800; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0.0f) << i;
}

}  // namespace wxowl
