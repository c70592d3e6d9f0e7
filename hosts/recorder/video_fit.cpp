#include "hosts/recorder/video_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace wxowl {

namespace {

// The limit less what a container adds beyond its streams' own bit rates, for the rate to aim at.
constexpr double kAimed = 0.95;
// A video's own bit rate is never below this, nor the sound's below kLeastSound.
constexpr int64_t kLeastVideo = 48'000, kLeastSound = 16'000;
// The smallest picture a size limit steps down to, across.
constexpr int kLeastWidth = 128;

// The sound's share of the rate: a twentieth, within the least and the kind's own.
int64_t SoundRate(VideoKind kind, int64_t total) {
  const int64_t most = kind == VideoKind::Mp4 ? 128'000 : 96'000;
  return std::clamp<int64_t>(total / 20, kLeastSound, most);
}

int Even(double x) { return std::max(2, int(std::lround(x / 2)) * 2); }

// What a step is expected to come to, from what `last` came to. The static changes every
// frame, so the bytes follow the rate; the size counts less than its pixels, for the enlarged
// dots of a large picture compress better; a halved palette or WebP quality saves a tenth.
double Expected(const FitStep& step, const FitStep& last, double bytes) {
  const double pixels = double(step.Width) * step.Height / (double(last.Width) * last.Height);
  const double halvings = std::log2(double(last.Codec.Colours) / step.Codec.Colours) +
                          std::log2(double(last.Codec.WebpQuality) / step.Codec.WebpQuality);
  return bytes * std::pow(pixels, 0.6) * step.Fps / last.Fps * std::pow(0.9, halvings);
}

bool Rated(VideoKind kind) { return kind == VideoKind::Mp4 || kind == VideoKind::Webm; }

// The pictures a size limit may step down to, best first: each size (down by about a sixth at
// a time) at each rate down to 10 a second (halving, and 10; a GIF's dividing 100), the larger
// expected first; then, at the least size, rates below 10 a second; then a GIF's palette or a
// WebP's quality.
std::vector<FitStep> Ladder(VideoKind kind, const VideoSettings& settings) {
  FitStep top;
  top.Width = settings.Width;
  top.Height = settings.Height;
  top.Fps = settings.Fps;
  std::vector<int> rates;
  for (int fps = settings.Fps; fps > 10; fps /= 2) rates.push_back(fps);
  rates.push_back(std::min(10, settings.Fps));
  if (kind == VideoKind::Gif) std::erase_if(rates, [](int fps) { return 100 % fps != 0; });
  std::vector<FitStep> steps;
  FitStep step = top;
  for (double scale = 1; Even(settings.Width * scale) >= std::min(kLeastWidth, settings.Width); scale *= 0.85) {
    step.Width = Even(settings.Width * scale);
    step.Height = Even(settings.Height * scale);
    for (const int fps : rates) {
      step.Fps = fps;
      steps.push_back(step);
    }
  }
  std::stable_sort(steps.begin(), steps.end(),
                   [&](const FitStep& a, const FitStep& b) { return Expected(a, top, 1) > Expected(b, top, 1); });
  for (const int fps : {5, 2, 1})
    if (fps < step.Fps) {
      step.Fps = fps;
      steps.push_back(step);
    }
  for (const int least : {128, 64, 32, 16}) {
    if (kind == VideoKind::Gif) step.Codec.Colours = least;
    if (kind == VideoKind::Webp) step.Codec.WebpQuality = least / 4;  // 32, 16, 8, 4
    if (!Rated(kind)) steps.push_back(step);
  }
  for (FitStep& each : steps) {
    // A record's own size and rate need no filter (and an MP4's or WebM's has its own).
    if (each.Width == top.Width && each.Height == top.Height && each.Fps == top.Fps) continue;
    char filter[64];
    std::snprintf(filter, sizeof filter, "fps=%d,scale=%d:%d:flags=area", each.Fps, each.Width, each.Height);
    each.Codec.Filter = filter;
  }
  return steps;
}

bool Same(const FitStep& a, const FitStep& b) {
  return a.Width == b.Width && a.Height == b.Height && a.Fps == b.Fps && a.Codec.Colours == b.Codec.Colours &&
         a.Codec.WebpQuality == b.Codec.WebpQuality;
}

// The bits a second the limit leaves a video of `seconds`.
int64_t Budget(const VideoSettings& settings, double seconds) {
  return int64_t(double(settings.MaxBytes.value_or(0)) * 8 * kAimed / std::max(seconds, 0.001));
}

// A picture at a total bit rate: the sound's share, the rest the picture's; nothing below the least.
std::optional<FitStep> AtRate(VideoKind kind, FitStep step, int64_t total) {
  step.Codec.SoundBitRate = SoundRate(kind, total);
  step.Codec.VideoBitRate = total - step.Codec.SoundBitRate;
  if (step.Codec.VideoBitRate < kLeastVideo) return std::nullopt;
  return step;
}

}  // namespace

std::optional<FitStep> FirstFitStep(VideoKind kind, const VideoSettings& settings, double seconds) {
  const FitStep top = Ladder(kind, settings).front();
  if (!Rated(kind)) return top;
  return AtRate(kind, top, Budget(settings, seconds));
}

std::optional<FitStep> NextFitStep(VideoKind kind, const VideoSettings& settings, const FitStep& last, uint64_t bytes,
                                   double seconds) {
  const double limit = double(settings.MaxBytes.value_or(0));
  if (Rated(kind)) {
    // Within a quarter of what it was aimed at, the encoder's rate control is followed: the
    // rate scaled down by as much as it overshot, and a twentieth more. Further over, the
    // encoder is at the least it makes of this picture, and the picture steps down.
    const int64_t total = last.Codec.VideoBitRate + last.Codec.SoundBitRate;
    const double overshoot = double(bytes) * 8 / seconds / double(total);
    if (overshoot <= 1.25) return AtRate(kind, last, int64_t(double(total) * limit / double(bytes) * kAimed));
  }
  const std::vector<FitStep> steps = Ladder(kind, settings);
  auto at = std::find_if(steps.begin(), steps.end(), [&](const FitStep& s) { return Same(s, last); });
  if (at == steps.end() || ++at == steps.end()) return std::nullopt;
  // The first step after the last that is expected to fit, else the least of all.
  auto next = std::find_if(at, steps.end(), [&](const FitStep& s) { return Expected(s, last, double(bytes)) <= limit * kAimed; });
  const FitStep chosen = next == steps.end() ? steps.back() : *next;
  return Rated(kind) ? AtRate(kind, chosen, Budget(settings, seconds)) : chosen;
}

std::vector<std::string> FitArguments(VideoKind kind, const FitStep& step, const std::string& inPath,
                                      const std::string& outPath) {
  std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel", "error",
                                   "-i", inPath};
  const std::vector<std::string> codecs = CodecArguments(kind, step.Codec);
  args.insert(args.end(), codecs.begin(), codecs.end());
  args.insert(args.end(), {"-y", outPath});
  return args;
}

}  // namespace wxowl
