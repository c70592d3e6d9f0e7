// Reads video files back through ffprobe and ffmpeg, for the tests of the recorder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wxowl {

// "video h264", "audio aac", ... one entry a stream, in the file's order.
std::vector<std::string> VideoStreams(const std::string& path);
// How long the picture lasts, in seconds.
double VideoSeconds(const std::string& path);
// Every frame decoded as width x height RGB, three bytes a pixel, one after the other.
std::vector<uint8_t> DecodedFrames(const std::string& path, int width, int height);
// The sound decoded as 16-bit mono at 48 kHz.
std::vector<int16_t> DecodedSound(const std::string& path);
// An animated picture read back by ImageMagick (ffmpeg here cannot decode animated WebP),
// runs of identical frames merged: how long each picture stands in hundredths of a second,
// and its centre's colour as 0xRRGGBB.
struct AnimationSpan {
  int Centiseconds;
  uint32_t Centre;
};
std::vector<AnimationSpan> AnimationSpans(const std::string& path);
// The first sample louder than a tenth of full scale, or -1.
long SoundOnset(const std::vector<int16_t>& sound);

}  // namespace wxowl
