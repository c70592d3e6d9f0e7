// wx-owl-capture --video: the whole show as one file, each frame the display at its moment
// and the sound the same samples as the WAV file, and bad requests refused before any work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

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

// A clip of the run, lossless: its first frame is the program's picture at --from, it ends on
// the frame before --to, its sound is the very samples the WAV file of the run holds from
// --from on, and the run itself is the one without a clip.
TEST(CaptureVideo, AClipIsThePartOfTheRunFromItsFirstFrameOnWithItsSound) {
  constexpr int kFps = 10, kWidth = 320, kHeight = 240;
  constexpr int64_t kFrom = 16200, kTo = 24550;  // the red wash to the credits' sound
  TempDir dir;
  CaptureOptions whole;
  whole.Seed = 7;
  whole.Keys = {{10000, 13, 0}};
  whole.WavPath = dir.File("whole.wav");
  const CaptureResult plain = RunCapture(whole, RunProgram);
  ASSERT_EQ(plain.Status, 0) << plain.Error;

  CaptureOptions options = whole;
  options.WavPath = dir.File("show.wav");
  options.VideoPath = dir.File("clip.mkv");
  options.Fps = kFps;
  options.Size = {kWidth, kHeight};
  options.FromMs = kFrom;
  options.ToMs = kTo;
  options.Pngs = {{kFrom, dir.File("from.png")}};
  const CaptureResult result = RunCapture(options, RunProgram);
  ASSERT_EQ(result.Status, 0) << result.Error;
  EXPECT_EQ(result.VirtualMs, plain.VirtualMs) << "the run is the same";
  EXPECT_EQ(ReadFile(options.WavPath), ReadFile(whole.WavPath));

  // Frames at 16.2 s, 16.3 s, ... 24.5 s.
  const long frames = (kTo - kFrom + 99) / 100;
  const std::vector<uint8_t> video = DecodedFrames(options.VideoPath, kWidth, kHeight);
  const size_t frameBytes = size_t(kWidth) * kHeight * 3;
  ASSERT_EQ(long(video.size() / frameBytes), frames);
  EXPECT_TRUE(std::equal(video.begin(), video.begin() + long(frameBytes),
                         ScaledPng(options.Pngs[0].Path, 320, 200, kWidth, kHeight).begin()))
      << "the first frame is the picture at --from";

  const std::vector<int16_t> sound = DecodedSound(options.VideoPath);
  ASSERT_EQ(long(sound.size()), frames * 48000 / kFps);
  const std::string wav = ReadFile(options.WavPath);
  long differing = 0;
  for (size_t i = 0; i < sound.size(); ++i) {
    const size_t at = 44 + 2 * (size_t(kFrom) * 48 + i);
    differing += sound[i] != int16_t(uint8_t(wav[at]) | uint8_t(wav[at + 1]) << 8);
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GE(SoundOnset(sound), 0) << "the credits' sound is in the clip";
}

// Under a size limit every kind that takes one comes within it, and near it, as long as ever: a
// short clip of the static, which compresses worst, at settings that would take several times
// as much (the WebM's encoder cannot come down to its rate, and its picture steps down).
TEST(CaptureVideo, ASizeLimitHoldsAndIsUsed) {
  struct Case {
    const char* Name;
    std::optional<std::pair<int, int>> Size;
    int64_t MaxBytes;
  };
  const Case cases[] = {
      {"clip.mp4", std::pair{320, 240}, 150'000},
      {"clip.webm", std::pair{320, 240}, 150'000},
      {"clip.gif", {}, 600'000},
      {"clip.webp", {}, 300'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    CaptureOptions options;
    options.Seed = 7;
    options.Keys = {{10000, 13, 0}};
    options.VideoPath = dir.File(c.Name);
    options.Size = c.Size;
    options.FromMs = 1000;
    options.ToMs = 7000;
    options.MaxBytes = c.MaxBytes;
    const CaptureResult result = RunCapture(options, RunProgram);
    ASSERT_EQ(result.Status, 0) << result.Error;
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{c.Name}) << "the record is gone";
    const auto bytes = int64_t(std::filesystem::file_size(options.VideoPath));
    EXPECT_LE(bytes, c.MaxBytes);
    EXPECT_GE(bytes, c.MaxBytes / 3) << "the limit is spent on the picture";
    EXPECT_NEAR(VideoSeconds(options.VideoPath), 6, 0.1) << "the clip lasts as long";
  }
}

// A limit that not even the least picture reaches: one line, status 2, and no file.
TEST(CaptureVideo, ASizeLimitThatCannotBeReachedLeavesNoFile) {
  TempDir dir;
  CaptureOptions options;
  options.Seed = 7;
  options.Keys = {{10000, 13, 0}};
  options.VideoPath = dir.File("clip.gif");
  options.FromMs = 1000;
  options.ToMs = 9000;
  options.MaxBytes = 64'000;
  const CaptureResult result = RunCapture(options, RunProgram);
  EXPECT_EQ(result.Status, 2);
  EXPECT_NE(result.Error.find("the video does not fit in 64000 bytes"), std::string::npos) << result.Error;
  EXPECT_EQ(result.Error.find('\n'), std::string::npos) << result.Error;
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// Each step of --quality makes an MP4 or a WebM larger than the one below it, and the middle
// of the scale is the video made without it.
TEST(CaptureVideo, TheQualityScaleRunsFromTheSmallestToTheBest) {
  for (const char* name : {"clip.mp4", "clip.webm"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    CaptureOptions options;
    options.Seed = 7;
    options.Keys = {{10000, 13, 0}};
    options.Size = {320, 240};
    options.Fps = 10;
    options.FromMs = 1000;
    options.ToMs = 3000;
    int64_t last = 0;
    for (const std::optional<int> quality : {std::optional(1), std::optional(6), std::optional(10)}) {
      options.Quality = quality;
      options.VideoPath = dir.File(std::to_string(*quality) + name);
      const CaptureResult result = RunCapture(options, RunProgram);
      ASSERT_EQ(result.Status, 0) << result.Error;
      const auto bytes = int64_t(std::filesystem::file_size(options.VideoPath));
      EXPECT_GT(bytes, last * 3 / 2) << "quality " << *quality;
      last = bytes;
    }
    options.Quality.reset();
    options.VideoPath = dir.File(name);
    ASSERT_EQ(RunCapture(options, RunProgram).Status, 0);
    if (std::string(name).ends_with(".mp4")) {
      EXPECT_EQ(ReadFile(options.VideoPath), ReadFile(dir.File(std::string("6") + name)));
    } else {  // a WebM's container holds random numbers of its own
      EXPECT_EQ(DecodedFrames(options.VideoPath, 32, 24), DecodedFrames(dir.File(std::string("6") + name), 32, 24));
    }
  }
}

// A whole show as a GIF or an animated WebP at their defaults can be shared: at most 10 MB, at
// 10 frames a second.
TEST(CaptureVideo, AWholeShowAsAGifOrAWebpAtTheDefaultsFitsTenMegabytes) {
  for (const char* name : {"show.gif", "show.webp"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    CaptureOptions options;
    options.Seed = 1;
    options.Keys = {{12000, 13, 0}};
    options.VideoPath = dir.File(name);
    const CaptureResult result = RunCapture(options, RunProgram);
    ASSERT_EQ(result.Status, 0) << result.Error;
    EXPECT_LE(std::filesystem::file_size(options.VideoPath), 10'000'000u);
    const auto frames = long(std::ceil((result.VirtualMs + 2000) / 100));
    if (std::string(name).ends_with(".gif")) {
      EXPECT_EQ(long(DecodedFrames(options.VideoPath, 32, 24).size() / (32 * 24 * 3)), frames);
      continue;
    }
    // Its identical frames are merged: each picture stands for whole tenths of a second.
    long tenths = 0;
    for (const AnimationSpan& span : AnimationSpans(options.VideoPath)) {
      EXPECT_EQ(span.Centiseconds % 10, 0);
      tenths += span.Centiseconds / 10;
    }
    EXPECT_EQ(tenths, frames);
  }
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

// What the video's own options cannot make is refused the same way: one line, status 2, no
// file begun.
TEST(CaptureVideo, VideoOptionsOutOfReachAreRefusedBeforeAnyWork) {
  struct Case {
    const char* Video;
    std::function<void(CaptureOptions&)> Set;
    const char* Says;
  };
  const Case cases[] = {
      {"show.mp4", [](CaptureOptions& o) { o.FromMs = 50, o.ToMs = 50; },
       "the clip ends (--to 50 ms) before it starts (--from 50 ms)"},
      {"show.mp4", [](CaptureOptions& o) { o.ToMs = 101; }, "the clip ends after the run, which stops at --max-ms 100 ms"},
      {"show.mp4", [](CaptureOptions& o) { o.FromMs = 100; }, "the clip starts after the run"},
      {"show.mp4", [](CaptureOptions& o) { o.Quality = 0; }, "the video's quality must be 1 (the smallest file) to 10"},
      {"show.webm", [](CaptureOptions& o) { o.Quality = 11; }, "the video's quality must be 1"},
      {"show.mkv", [](CaptureOptions& o) { o.Quality = 5; }, "an MKV video is always lossless"},
      {"show.gif", [](CaptureOptions& o) { o.Quality = 5; }, "a quality is for MP4 and WebM videos"},
      {"show.mkv", [](CaptureOptions& o) { o.MaxBytes = 1'000'000; }, "it takes no size limit"},
      {"show.mp4", [](CaptureOptions& o) { o.Quality = 5, o.MaxBytes = 1'000'000; }, "give one of them"},
      {"show.webp", [](CaptureOptions& o) { o.MaxBytes = 7999; }, "no video fits in 7999 bytes"},
      {"show.gif", [](CaptureOptions& o) { o.MaxMs = 60'000, o.ToMs = 60'000, o.MaxBytes = 100'000; },
       "no video of 60000 ms fits in 100000 bytes: it takes at least 480000"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    CaptureOptions options;
    options.VideoPath = dir.File(c.Video);
    options.WavPath = dir.File("show.wav");
    options.MaxMs = 100;
    c.Set(options);
    SCOPED_TRACE(c.Says);
    const CaptureResult result = RunCapture(options, RunProgram);
    EXPECT_EQ(result.Status, 2);
    EXPECT_NE(result.Error.find(c.Says), std::string::npos) << result.Error;
    EXPECT_EQ(result.Error.find('\n'), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  }
}

// A clip that the run does not reach (the program ends sooner than --to, the last screen held
// 2 s): the run is made, and the video is not.
TEST(CaptureVideo, AClipPastTheRunsEndMakesNoVideo) {
  TempDir dir;
  CaptureOptions options;
  options.Seed = 7;
  options.Keys = {{10000, 13, 0}};
  options.VideoPath = dir.File("clip.gif");
  options.WavPath = dir.File("show.wav");
  options.FromMs = 20'000;
  options.ToMs = 60'000;
  options.MaxMs = 60'000;
  const CaptureResult result = RunCapture(options, RunProgram);
  EXPECT_EQ(result.Status, 2);
  EXPECT_NE(result.Error.find("the clip ends after the run: the video of the run ends at "), std::string::npos)
      << result.Error;
  EXPECT_NE(result.Error.find(", before --to 60000 ms"), std::string::npos) << result.Error;
  EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"show.wav"});
}

}  // namespace
}  // namespace wxowl
