// The speaker through the sound card: opened at the first tone, closed in silence, and one
// line that says why when there is no sound card.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/sound/speaker_audio.h"
#include "tests/test_support.h"

namespace wxowl {

namespace {

// Waits up to two seconds for `done`.
template <typename Done>
bool Eventually(Done done) {
  for (int i = 0; i < 400 && !done(); ++i) SDL_Delay(5);
  return done();
}

// How many samples of SDL's disk driver's file are sound rather than silence.
size_t SoundedSamples(const std::string& path) {
  const std::string bytes = ReadFile(path);
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return size_t(std::count_if(samples.begin(), samples.end(), [](float s) { return s != 0; }));
}

}  // namespace

TEST(SpeakerAudio, OpensAtATonePlaysItClosesInSilenceOrSaysWhyNot) {
  const char* old = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = old ? old : "";
  {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SpeakerAudio audio;
    SDL_Delay(20);
    EXPECT_EQ(audio.Failure(), "");  // nothing asked of the sound card yet
    audio.SetTone(0, 1000);
    ASSERT_TRUE(Eventually([&] { return !audio.Failure().empty(); }));
    EXPECT_EQ(audio.Failure().find('\n'), std::string::npos);
    audio.SetTone(10, 0);
  }
  // SDL's disk driver pulls samples on its own thread at the sound card's pace and writes them
  // to a file, anew at each opening.
  TempDir dir;
  const std::string file = dir.File("speaker.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  {
    SpeakerAudio audio(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    const auto programMs = [&] {
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    audio.SetTone(programMs(), 0);  // silence asks for nothing
    SDL_Delay(50);
    EXPECT_FALSE(audio.DeviceOpen());
    for (int round = 0; round < 2; ++round) {
      audio.SetTone(programMs(), uint16_t(1000 + 1000 * round));
      EXPECT_TRUE(Eventually([&] { return audio.DeviceOpen(); }));
      SDL_Delay(60);
      audio.SetTone(programMs(), 0);
      // The tone was heard, and the card closes once the speaker has rested a while.
      EXPECT_TRUE(Eventually([&] { return !audio.DeviceOpen(); })) << round;
      EXPECT_GT(SoundedSamples(file), 48000u * 40 / 1000) << round;
    }
    audio.SetTone(programMs(), 3000);  // still sounding when the run ends
    EXPECT_TRUE(Eventually([&] { return audio.DeviceOpen(); }));
    EXPECT_EQ(audio.Failure(), "");
  }
  unsetenv("SDL_DISKAUDIOFILE");
  if (old) setenv("SDL_AUDIODRIVER", saved.c_str(), 1); else unsetenv("SDL_AUDIODRIVER");
}

}  // namespace wxowl
