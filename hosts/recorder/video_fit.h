// A video made to a size limit: recorded first without loss, then encoded from that record as
// well as the limit allows, one encoding after another until one fits. MP4 and WebM get a bit
// rate worked out from the length, and when an encoding comes out over, the next one's rate is
// scaled down by as much as it overshot. Where the encoder cannot come down to the rate (the
// static barely compresses), and for GIF and animated WebP, the picture steps down: its size
// and rate, down to 10 frames a second; at the least size, lower rates; then a GIF's palette
// and a WebP's quality. Each step is chosen from the size the encoding before came to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/recorder/video_format.h"

namespace wxowl {

struct FitStep {
  int Width = 0, Height = 0, Fps = 0;
  Encoding Codec;
};

// The first encoding of a record of `seconds` made at `settings` (with its MaxBytes); nothing
// when the limit is below the least a video may take.
std::optional<FitStep> FirstFitStep(VideoKind kind, const VideoSettings& settings, double seconds);
// The next after `last` came to `bytes`, more than the limit; nothing when none is left.
std::optional<FitStep> NextFitStep(VideoKind kind, const VideoSettings& settings, const FitStep& last, uint64_t bytes,
                                   double seconds);
// ffmpeg's command line: the record (an MKV file) read from `inPath`, the video to `outPath`.
std::vector<std::string> FitArguments(VideoKind kind, const FitStep& step, const std::string& inPath,
                                      const std::string& outPath);

}  // namespace wxowl
