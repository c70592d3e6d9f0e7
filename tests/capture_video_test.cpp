// wx-owl-capture --video: the whole show as one file, each frame the display at its moment
// and the sound the same samples as the WAV file, and bad requests refused before any work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/program.h"
#include "hosts/recorder/sharp_scaler.h"
#include "tests/test_support.h"
#include "tests/video_probe.h"

namespace wxowl {
namespace {

// The picture of a --png file, scaled as the video scales it, as RGB bytes.
std::vector<uint8_t> ScaledPng(const std::string& path, int width, int height, int outWidth, int outHeight) {
  const std::vector<uint8_t> rgb = DecodedFrames(path, width, height);
  std::vector<uint32_t> dots(size_t(width) * size_t(height)), out(size_t(outWidth) * size_t(outHeight));
  for (size_t i = 0; i < dots.size() && 3 * i + 2 < rgb.size(); ++i)
    dots[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  SharpScaler scaler;
  scaler.Scale(dots.data(), width, height, out.data(), outWidth, outHeight);
  std::vector<uint8_t> bytes;
  for (const uint32_t p : out) bytes.insert(bytes.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
  return bytes;
}

// Lossless, so every frame and every sample can be held against the other outputs of the
// same run: the PNGs at the frames' moments and the WAV file.
TEST(CaptureVideo, TheWholeShowFrameForFrameWithTheSoundSampleForSample) {
  constexpr int kFps = 10, kWidth = 640, kHeight = 480;
  TempDir dir;
  CaptureOptions options;
  options.Seed = 7;
  options.Keys = {{10000, 13, 0}};
  options.VideoPath = dir.File("show.mkv");
  options.Fps = kFps;
  options.Size = {kWidth, kHeight};
  options.WavPath = dir.File("show.wav");
  // The static, the glow, the red wash, the credits, the end: each a frame's moment.
  const std::vector<std::pair<int64_t, bool>> moments = {
      {5000, true}, {11000, true}, {16200, true}, {24000, false}, {29000, false}};
  for (const auto& [ms, graphics] : moments) options.Pngs.push_back({ms, dir.File(std::to_string(ms) + ".png")});
  const CaptureResult result = RunCapture(options, RunProgram);
  ASSERT_EQ(result.Status, 0) << result.Error;

  EXPECT_EQ(VideoStreams(options.VideoPath), (std::vector<std::string>{"video ffv1", "audio flac"}));
  // Frames from 0 to the end and two seconds more, the last screen held.
  const auto frames = long(std::ceil((result.VirtualMs + 2000) * kFps / 1000));
  const std::vector<uint8_t> video = DecodedFrames(options.VideoPath, kWidth, kHeight);
  const size_t frameBytes = size_t(kWidth) * kHeight * 3;
  ASSERT_EQ(long(video.size() / frameBytes), frames);

  for (const auto& [ms, graphics] : moments) {
    SCOPED_TRACE(ms);
    const std::string png = dir.File(std::to_string(ms) + ".png");
    const std::vector<uint8_t> expected =
        graphics ? ScaledPng(png, 320, 200, kWidth, kHeight) : ScaledPng(png, 720, 400, kWidth, kHeight);
    const uint8_t* frame = &video[size_t(ms * kFps / 1000) * frameBytes];
    long differing = 0;
    for (size_t i = 0; i < frameBytes; ++i) differing += frame[i] != expected[i];
    // The PNG shows the cursor lit; the video blinks it with the VGA's frames.
    EXPECT_LE(differing, graphics ? 0 : 9 * 2 * 3 * 3) << "bytes that differ";
  }

  const std::vector<int16_t> sound = DecodedSound(options.VideoPath);
  EXPECT_EQ(long(sound.size()), frames * 48000 / kFps);
  const std::string wav = ReadFile(options.WavPath);
  const size_t wavSamples = (wav.size() - 44) / 2;
  ASSERT_GT(wavSamples, 48000u * 20);
  ASSERT_GE(sound.size(), wavSamples);
  long differing = 0;
  for (size_t i = 0; i < wavSamples; ++i)
    differing += sound[i] != int16_t(uint8_t(wav[44 + 2 * i]) | uint8_t(wav[45 + 2 * i]) << 8);
  EXPECT_EQ(differing, 0);
  EXPECT_GT(SoundOnset(sound), 48000 * 20) << "the speaker is heard with the credits, not before";
}

// A run given up at --max-ms (the glow waits for a key that never comes) is a video up to
// that moment.
TEST(CaptureVideo, ARunGivenUpEndsTheVideoAtMaxMs) {
  TempDir dir;
  CaptureOptions options;
  options.Seed = 7;
  options.VideoPath = dir.File("glow.gif");
  options.Fps = 5;
  options.Size = {320, 240};
  options.MaxMs = 9000;
  const CaptureResult result = RunCapture(options, RunProgram);
  EXPECT_EQ(result.Status, 124);
  EXPECT_EQ(VideoStreams(options.VideoPath), std::vector<std::string>{"video gif"});
  EXPECT_EQ(DecodedFrames(options.VideoPath, 32, 24).size(), 9u * 5 * 32 * 24 * 3);
}

// Everything wrong with a request is found before the program runs: one line, status 2, and
// none of the other files is begun.
TEST(CaptureVideo, BadRequestsAreRefusedBeforeAnyWork) {
  TempDir dir, noPrograms;
  struct Case {
    std::string Video;
    std::optional<int> Fps;
    const char* Path;
    const char* Says;
  };
  const std::string path = std::getenv("PATH");
  const Case cases[] = {
      {"show.mov", {}, path.c_str(), "not a kind of video this makes"},
      {"missing/show.mp4", {}, path.c_str(), "cannot write"},
      {"show.gif", 70, path.c_str(), "a GIF's rate must divide 100"},
      {"show.mp4", {}, noPrograms.Path().c_str(), "the ffmpeg program is not installed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Video);
    const std::string old = path;
    setenv("PATH", c.Path, 1);
    CaptureOptions options;
    options.VideoPath = dir.File(c.Video);
    options.Fps = c.Fps;
    options.TracePath = dir.File("trace.jsonl");
    options.WavPath = dir.File("show.wav");
    options.MaxMs = 100;
    const CaptureResult result = RunCapture(options, RunProgram);
    setenv("PATH", old.c_str(), 1);
    EXPECT_EQ(result.Status, 2);
    EXPECT_NE(result.Error.find(c.Says), std::string::npos) << result.Error;
    EXPECT_EQ(result.Error.find('\n'), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  }
}

}  // namespace
}  // namespace wxowl
