// The video recorder: the sharp-bilinear frames, the files ffmpeg makes of them with their
// sound in step, and the refusals and failures that must leave no file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "hosts/recorder/sharp_scaler.h"
#include "hosts/recorder/video_recorder.h"
#include "tests/test_support.h"
#include "tests/video_probe.h"

// Every change of the file mode mask in the test program, counted on the way to the system.
std::atomic<int> gMaskChanges{0};
extern "C" mode_t umask(mode_t mask) noexcept {
  ++gMaskChanges;
  return mode_t(syscall(SYS_umask, mask));
}

namespace wxowl {
namespace {

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

// PATH for the length of a scope.
class PathFor {
 public:
  explicit PathFor(const std::string& path) : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    setenv("PATH", path.c_str(), 1);
  }
  ~PathFor() { setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

// A lone white dot on black, in either mode's picture, becomes a solid block of whole pixels
// with a ring at most two pixels wide of blended ones: the picture stays sharp.
TEST(SharpScaler, ADotBecomesASolidBlockWithAtMostTwoBlendedPixelsAtEachEdge) {
  struct Case {
    int Width, Height, OutWidth, OutHeight;
    int BoxLeft;  // where the 4:3 box starts across
    double DotWidth, DotHeight;
  };
  const Case cases[] = {
      {320, 200, 1440, 1080, 0, 4.5, 5.4},
      {720, 400, 1440, 1080, 0, 2.0, 2.7},
      {320, 200, 1920, 1080, 240, 4.5, 5.4},
      {720, 400, 640, 480, 0, 640.0 / 720, 1.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + " to " + std::to_string(c.OutWidth) + "x" + std::to_string(c.OutHeight));
    for (const int dotX : {0, 101, c.Width - 1}) {
      const int dotY = 77;
      std::vector<uint32_t> picture(size_t(c.Width) * size_t(c.Height), 0);
      picture[size_t(dotY * c.Width + dotX)] = 0xFFFFFF;
      std::vector<uint32_t> out(size_t(c.OutWidth) * size_t(c.OutHeight), 0x123456);
      SharpScaler scaler;
      scaler.Scale(picture.data(), c.Width, c.Height, out.data(), c.OutWidth, c.OutHeight);
      int fullLeft = INT32_MAX, fullRight = -1, fullTop = INT32_MAX, fullBottom = -1;
      int litLeft = INT32_MAX, litRight = -1, litTop = INT32_MAX, litBottom = -1;
      long full = 0, lit = 0;
      for (int y = 0; y < c.OutHeight; ++y)
        for (int x = 0; x < c.OutWidth; ++x) {
          const uint32_t p = out[size_t(y) * size_t(c.OutWidth) + size_t(x)];
          ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF) << "grey stays grey";
          if (p == 0) continue;
          ++lit;
          litLeft = std::min(litLeft, x), litRight = std::max(litRight, x);
          litTop = std::min(litTop, y), litBottom = std::max(litBottom, y);
          if (p != 0xFFFFFF) continue;
          ++full;
          fullLeft = std::min(fullLeft, x), fullRight = std::max(fullRight, x);
          fullTop = std::min(fullTop, y), fullBottom = std::max(fullBottom, y);
        }
      if (c.DotWidth < 1) {
        // Shrunk: the dot's light is spread over the one or two pixels it covers.
        EXPECT_EQ(full, 0);
        EXPECT_LE(litRight - litLeft, 1);
        continue;
      }
      ASSERT_GT(full, 0);
      EXPECT_EQ(full, long(fullRight - fullLeft + 1) * (fullBottom - fullTop + 1)) << "the full pixels are a block";
      EXPECT_GE(fullRight - fullLeft + 1, int(c.DotWidth) - 1);
      EXPECT_GE(fullBottom - fullTop + 1, int(c.DotHeight) - 1);
      EXPECT_LE(fullLeft - litLeft, 2);
      EXPECT_LE(litRight - fullRight, 2);
      EXPECT_LE(fullTop - litTop, 2);
      EXPECT_LE(litBottom - fullBottom, 2);
      // Where the dot is: its place in the picture, scaled into the box.
      EXPECT_NEAR(litLeft, c.BoxLeft + dotX * c.DotWidth, 1.0);
      EXPECT_NEAR(litTop, dotY * c.DotHeight, 1.0);
    }
  }
}

// The picture fills the 4:3 box exactly, whatever the frame; the rest is black.
TEST(SharpScaler, AnEvenPictureFillsTheFourThreeBoxOnBlack) {
  struct Case {
    int OutWidth, OutHeight, BoxLeft, BoxTop, BoxWidth, BoxHeight;
  };
  const Case cases[] = {
      {1440, 1080, 0, 0, 1440, 1080}, {1920, 1080, 240, 0, 1440, 1080}, {640, 720, 0, 120, 640, 480},
      {322, 240, 1, 0, 320, 240},     {300, 200, 17, 0, 266, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.OutWidth) + "x" + std::to_string(c.OutHeight));
    for (const auto& [w, h] : {std::pair{320, 200}, std::pair{720, 400}}) {
      std::vector<uint32_t> picture(size_t(w) * size_t(h), 0x3C2814);
      std::vector<uint32_t> out(size_t(c.OutWidth) * size_t(c.OutHeight), 0x123456);
      SharpScaler scaler;
      scaler.Scale(picture.data(), w, h, out.data(), c.OutWidth, c.OutHeight);
      long inBox = 0, wrong = 0;
      for (int y = 0; y < c.OutHeight; ++y)
        for (int x = 0; x < c.OutWidth; ++x) {
          const bool box = x >= c.BoxLeft && x < c.BoxLeft + c.BoxWidth && y >= c.BoxTop && y < c.BoxTop + c.BoxHeight;
          const uint32_t p = out[size_t(y) * size_t(c.OutWidth) + size_t(x)];
          inBox += box;
          wrong += p != (box ? 0x3C2814u : 0u);
        }
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(inBox, long(c.BoxWidth) * c.BoxHeight);
    }
  }
}

// Two seconds made as a host makes them: red, then blue from 1 s; a 1 kHz tone from 0.5 s
// to 1.5 s. Each kind of file holds its streams, every frame at its moment, and the sound in
// step within a frame.
TEST(VideoRecorder, EachKindHoldsEveryFrameAndItsSoundInStep) {
  struct Case {
    const char* Name;
    std::vector<std::string> Streams;
    bool Lossless;
  };
  const Case cases[] = {
      {"show.mp4", {"video h264", "audio aac"}, false},
      {"show.WEBM", {"video vp9", "audio opus"}, false},
      {"show.mkv", {"video ffv1", "audio flac"}, true},
      {"show.gif", {"video gif"}, false},
      {"show.webp", {"video webp"}, false},
  };
  constexpr int kFps = 20, kWidth = 320, kHeight = 240;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const std::string path = dir.File(c.Name);
    VideoRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open(path, {kWidth, kHeight, kFps, {}, {}}, error)) << error;
    const std::vector<uint32_t> red(320 * 200, 0xFF0000), blue(320 * 200, 0x0000FF);
    int pictures = 0;
    const auto picture = [&](int64_t ns) {
      ++pictures;
      return RecordedPicture{ns < 1'000'000'000 ? red.data() : blue.data(), 320, 200};
    };
    ASSERT_TRUE(recorder.AdvanceTo(500'000'000, picture));
    recorder.SetTone(500'000'000, 1000);
    ASSERT_TRUE(recorder.AdvanceTo(1'500'000'000, picture));
    recorder.SetTone(1'500'000'000, 0);
    ASSERT_TRUE(recorder.AdvanceTo(2'000'000'000, picture));
    ASSERT_TRUE(recorder.Finish(error)) << error;
    EXPECT_EQ(pictures, 2 * kFps);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{c.Name}) << "no temporary file is left";

    EXPECT_EQ(VideoStreams(path), c.Streams);
    if (c.Streams[0] == "video webp") {
      // Its identical frames are merged: a second of red, then a second of blue.
      const std::vector<AnimationSpan> spans = AnimationSpans(path);
      ASSERT_EQ(spans.size(), 2u);
      EXPECT_EQ(spans[0].Centiseconds, 100);
      EXPECT_EQ(spans[1].Centiseconds, 100);
      EXPECT_GT(spans[0].Centre >> 16, 240u);
      EXPECT_GT(spans[1].Centre & 0xFF, 240u);
      continue;
    }
    const std::vector<uint8_t> frames = DecodedFrames(path, kWidth, kHeight);
    const size_t frameBytes = size_t(kWidth) * kHeight * 3;
    ASSERT_EQ(frames.size(), 2 * kFps * frameBytes);
    for (int f = 0; f < 2 * kFps; ++f) {
      const uint8_t* centre = &frames[size_t(f) * frameBytes + (size_t(kHeight / 2) * kWidth + kWidth / 2) * 3];
      const int r = centre[0], b = centre[2];
      const bool shouldBeRed = f < kFps;
      EXPECT_NEAR(r, shouldBeRed ? 255 : 0, c.Lossless ? 0 : 12) << "frame " << f;
      EXPECT_NEAR(b, shouldBeRed ? 0 : 255, c.Lossless ? 0 : 12) << "frame " << f;
    }
    if (c.Streams.size() < 2) continue;
    const std::vector<int16_t> sound = DecodedSound(path);
    const long frameSamples = 48000 / kFps;
    EXPECT_NEAR(double(sound.size()), 96000, c.Lossless ? 0 : frameSamples);
    EXPECT_NEAR(double(SoundOnset(sound)), 24000, c.Lossless ? 8 : frameSamples);
  }
}

TEST(VideoRecorder, WhatCannotWorkIsRefusedInOneLineBeforeAnyFile) {
  TempDir dir;
  TempDir noPrograms;
  std::filesystem::create_directory(dir.File("taken.mp4"));
  struct Case {
    std::string Path;
    VideoSettings Settings;
    std::string Path_;
    const char* Says;
  };
  const std::string path = std::getenv("PATH");
  const Case cases[] = {
      {dir.File("show.avi"), {}, path, "not a kind of video this makes (.mp4, .webm, .mkv, .gif or .webp)"},
      {dir.File("show"), {}, path, "not a kind of video"},
      {dir.File("no/such/folder/show.mp4"), {}, path, "No such file or directory"},
      {dir.File("taken.mp4"), {}, path, "it is a folder"},
      {dir.File("show.gif"), {1440, 1080, 70, {}, {}}, path, "a GIF's rate must divide 100"},
      {dir.File("show.mp4"), {641, 480, 70, {}, {}}, path, "size must be even"},
      {dir.File("show.mp4"), {640, 480, 0, {}, {}}, path, "rate must be 1 to 240"},
      {dir.File("show.mp4"), {}, noPrograms.Path(), "the ffmpeg program is not installed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    PathFor searched(c.Path_);
    VideoRecorder recorder;
    std::string error;
    EXPECT_FALSE(recorder.Open(c.Path, c.Settings, error));
    EXPECT_NE(error.find(c.Says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"taken.mp4"});
  }
}

// Someone who can write in the folder swaps ffmpeg's hidden file for a link during the run.
// ffmpeg writes the file it was handed whatever the name then holds, and the video lands under
// its name only if that file is still at the hidden name; a link is never put in its place.
TEST(VideoRecorder, AHiddenFileSwappedForALinkNeverEndsAsTheVideo) {
  namespace fs = std::filesystem;
  struct Attack {
    const char* Name;
    std::function<void(const std::string& hidden, const std::string& dir, const std::string& outside)> During;
    bool Made;                      // the video is under its name
    std::vector<std::string> Left;  // the folder's names at the end
  };
  const Attack attacks[] = {
      {"the hidden name made a link to a file outside",
       [](const std::string& hidden, const std::string& dir, const std::string& outside) {
         fs::rename(hidden, dir + "/moved");
         fs::create_symlink(outside + "/precious", hidden);
       },
       false, {"moved", "hidden"}},
      {"the hidden name made a link to nothing yet outside",
       [](const std::string& hidden, const std::string&, const std::string& outside) {
         fs::remove(hidden);
         fs::create_symlink(outside + "/made", hidden);
       },
       false, {"hidden"}},
      {"the hidden file moved away and back",
       [](const std::string& hidden, const std::string& dir, const std::string&) {
         fs::rename(hidden, dir + "/moved");
         fs::rename(dir + "/moved", hidden);
       },
       true, {"show.mp4"}},
  };
  const std::vector<uint32_t> grey(320 * 200, 0x808080);
  const auto picture = [&](int64_t) { return RecordedPicture{grey.data(), 320, 200}; };
  for (const Attack& attack : attacks) {
    SCOPED_TRACE(attack.Name);
    TempDir dir, outside;
    std::ofstream(outside.File("precious")) << "precious";
    VideoRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open(dir.File("show.mp4"), {64, 48, 5, {}, {}}, error)) << error;
    std::vector<std::string> names = FilesIn(dir.Path());
    ASSERT_EQ(names.size(), 1u) << "one hidden file, and nothing at the name yet";
    ASSERT_EQ(names[0].rfind(".show.mp4.", 0), 0u) << names[0];
    const std::string hidden = dir.File(names[0]);
    ASSERT_TRUE(recorder.AdvanceTo(1'000'000'000, picture));
    attack.During(hidden, dir.Path(), outside.Path());
    ASSERT_TRUE(recorder.AdvanceTo(2'000'000'000, picture));
    EXPECT_EQ(recorder.Finish(error), attack.Made) << error;
    // What the attacker left at the hidden name stays; nothing of the recorder's.
    names = FilesIn(dir.Path());
    for (std::string& name : names)
      if (name.starts_with(".show.mp4.")) name = "hidden";
    std::sort(names.begin(), names.end());
    std::vector<std::string> left = attack.Left;
    std::sort(left.begin(), left.end());
    EXPECT_EQ(names, left);
    EXPECT_EQ(ReadFile(outside.File("precious")), "precious");
    EXPECT_EQ(FilesIn(outside.Path()), std::vector<std::string>{"precious"});
    if (attack.Made) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.File("show.mp4"))));
      EXPECT_EQ(VideoStreams(dir.File("show.mp4")), (std::vector<std::string>{"video h264", "audio aac"}));
    } else {
      EXPECT_NE(error.find("was replaced while it was written"), std::string::npos) << error;
    }
  }
}

// ffmpeg giving up halfway (a full disc, say): the run hears of it, and neither the file
// nor its temporary stays. An encoder may end at once, or, as ffmpeg itself does after a
// failed write, say why, take no more frames and wait for its other input to end: the
// recorder must not wait for it to take the next frame.
TEST(VideoRecorder, AnEncoderThatFailsHalfwayLeavesNoFile) {
  const char* const fakes[] = {
      "head -c 3000000 >/dev/null\necho 'show.mp4: No space left on device' >&2\nexit 1\n",
      "head -c 3000000 >/dev/null\necho 'show.mp4: No space left on device' >&2\n"
      "timeout 20 cat <&3 >/dev/null || echo 'the recorder never ended the sound' >&2\nexit 1\n",
  };
  for (const char* fake : fakes) {
    SCOPED_TRACE(fake);
    TempDir dir, programs;
    std::ofstream(programs.File("ffmpeg")) << "#!/bin/sh\n" << fake;
    chmod(programs.File("ffmpeg").c_str(), 0755);
    PathFor searched(programs.Path() + ":/usr/bin:/bin");
    VideoRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open(dir.File("show.mp4"), {}, error)) << error;
    const std::vector<uint32_t> grey(320 * 200, 0x808080);
    const bool advanced =
        recorder.AdvanceTo(10'000'000'000, [&](int64_t) { return RecordedPicture{grey.data(), 320, 200}; });
    EXPECT_FALSE(advanced);
    EXPECT_LT(recorder.Frames(), 20);
    EXPECT_FALSE(recorder.Finish(error));
    EXPECT_EQ(error, "ffmpeg: show.mp4: No space left on device");
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
  }
}

// The video gets the mode the file mode mask gives any new file, and making it leaves the
// process's mask alone: a change is seen by every thread at once, so that a file another
// thread made meanwhile would get every permission.
TEST(VideoRecorder, TheVideoHasTheModeOfAnyNewFileAndTheMaskIsNeverChanged) {
  TempDir dir, programs;
  std::ofstream(programs.File("ffmpeg")) << "#!/bin/sh\nexit 0\n";
  chmod(programs.File("ffmpeg").c_str(), 0755);
  PathFor searched(programs.Path() + ":/usr/bin:/bin");
  const mode_t old = umask(027);
  const int changes = gMaskChanges;
  VideoRecorder recorder;
  std::string error;
  const bool made = recorder.Open(dir.File("show.mp4"), {64, 48, 5, {}, {}}, error) && recorder.Finish(error);
  EXPECT_EQ(gMaskChanges, changes);
  umask(old);
  ASSERT_TRUE(made) << error;
  struct stat st{};
  ASSERT_EQ(stat(dir.File("show.mp4").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Whether process `pid` has ended: gone, or dead and not yet reaped by its new parent.
bool Ended(const std::string& pid) {
  const std::string stat = ReadFile("/proc/" + pid + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || stat.compare(close, 4, ") Z ") == 0;
}

// An ffmpeg that stops answering ends the recording within the encoder's patience, lowered
// here: never reading, saying an error and staying, reading the frames but not the sound,
// closing both streams and never ending. Each fake writes to PIDS the process of it that
// would outlive it, which must be ended with it. One that works on long after its input ends
// is let finish.
struct Unanswering {
  const char* Name;
  const char* Script;
  const char* Says;  // empty: the video is made
};

void PrintTo(const Unanswering& c, std::ostream* out) { *out << c.Name; }

class EncoderWatch : public testing::TestWithParam<Unanswering> {};

TEST_P(EncoderWatch, EndsOnlyAnEncoderThatStopsAnsweringAndLeavesNoFile) {
  const Unanswering& c = GetParam();
  TempDir dir, programs;
  std::string script = c.Script;
  for (size_t at; (at = script.find("PIDS")) != std::string::npos;) script.replace(at, 4, programs.File("pids"));
  std::ofstream(programs.File("ffmpeg")) << "#!/bin/sh\n" << script << "\n";
  chmod(programs.File("ffmpeg").c_str(), 0755);
  PathFor searched(programs.Path() + ":/usr/bin:/bin");

  const auto start = std::chrono::steady_clock::now();
  VideoRecorder recorder({std::chrono::milliseconds(2000), std::chrono::milliseconds(1000)});
  std::string error;
  ASSERT_TRUE(recorder.Open(dir.File("show.mp4"), {64, 48, 5, {}, {}}, error)) << error;
  const std::vector<uint32_t> grey(320 * 200, 0x808080);
  // A minute: more of the frames and of the sound than the pipes hold.
  const bool advanced =
      recorder.AdvanceTo(60'000'000'000, [&](int64_t) { return RecordedPicture{grey.data(), 320, 200}; });
  const bool finished = recorder.Finish(error);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

  if (*c.Says) {
    EXPECT_FALSE(advanced);
    EXPECT_FALSE(finished);
    EXPECT_NE(error.find(c.Says), std::string::npos) << error;
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
  } else {
    EXPECT_TRUE(advanced);
    EXPECT_TRUE(finished) << error;
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"show.mp4"});
    EXPECT_EQ(ReadFile(dir.File("show.mp4")), "video");
  }
  EXPECT_LT(took.count(), 30) << "seconds, for a patience of two and one";
  std::string pid = ReadFile(programs.File("pids"));
  pid = pid.substr(0, pid.find('\n'));
  ASSERT_FALSE(pid.empty());
  EXPECT_TRUE(WaitFor([&] { return Ended(pid); })) << "what ffmpeg started is ended with it";
  if (!Ended(pid)) kill(std::stoi(pid), SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(
    Fakes, EncoderWatch,
    testing::Values(
        Unanswering{"NeverReads", "sleep 1000 & echo $! >PIDS; wait", "ffmpeg stopped answering: it took none of the"},
        Unanswering{"SaysAnErrorAndStays", "echo stuck >&2; sleep 1000 & echo $! >PIDS; wait",
                    "ffmpeg stopped answering: it took none of the sound for 2 s (it said: stuck)"},
        Unanswering{"ReadsOnlyTheFrames", "echo $$ >PIDS; exec cat >/dev/null",
                    "ffmpeg stopped answering: it took none of the sound for 2 s"},
        Unanswering{"ClosesItsInputsAndNeverEnds", "exec 0<&- 3<&-; sleep 1000 & echo $! >PIDS; wait",
                    "ffmpeg stopped answering: its input ended, and it sat idle for 1 s without ending"},
        // Three seconds and more at work once its input has ended, then the file, in the last argument.
        Unanswering{"WorksLongAfterItsInputEnds",
                    "cat <&3 >/dev/null & cat >/dev/null; wait; echo $$ >PIDS; "
                    "exec perl -e '$t = time + 4; 1 while time < $t; open F, \">\", $ARGV[-1]; print F \"video\"' -- \"$@\"",
                    ""}),
    [](const testing::TestParamInfo<Unanswering>& each) { return std::string(each.param.Name); });

}  // namespace
}  // namespace wxowl
