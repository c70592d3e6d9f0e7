// The window front-end: the changed parts of the picture scaled into the window, how keys become
// BIOS codes, the pictures Ctrl+F5 saves, and wx-owl in a real window on a virtual X display,
// its colour registers found on screen.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "display/colour.h"
#include "hosts/window/canvas.h"
#include "hosts/window/window_keys.h"
#include "hosts/recorder/picture_file.h"
#include "hosts/window/x11_canvas.h"
#include "display/screen_fit.h"
#include "display/screen_snapshot.h"
#include "show/assets.h"
#include "tests/test_support.h"
#include "tests/video_probe.h"

// Last: Xlib's macros (Status, Bool, ...) would clash with the program's names.
#include "tests/window_run.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace wxowl {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

TEST(WindowCanvas, ChangedPartsScaledGiveTheWindowAWholeDrawGives) {
  // A picture, then frames that move pixels, recolour registers and both, as the show does:
  // after each, the window drawn in parts over the last is the window drawn whole, at whole
  // and uneven scales. The blocks that change lie in patches, some under blocks of the band
  // above in the same columns (one rectangle) and some not.
  struct Step {
    std::vector<int> Pixels;    // offsets given colour 77
    std::vector<int> Registers;  // registers given a new colour
    size_t Parts;                // the rectangles the frame changes
  };
  const std::vector<Step> steps = {
      {{0, 319, 63999}, {}, 3},
      {{}, {200}, 0},  // no pixel shows register 200
      {{8 * 320 + 40, 20 * 320 + 40, 33 * 320 + 47}, {}, 2},
      {{}, {77}, 5},  // where 77 now stands and where it stood alone in the first frame
      {{100 * 320 + 150}, {5, 250}, 1},  // every block: the whole picture in one
  };
  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{960, 720}, std::pair{598, 449}, std::pair{1000, 750}}) {
    auto video = std::make_unique<VgaAdapter>();
    video->SetVideoMode(VideoHardware::GraphicsMode);
    for (int k = 0; k < 256; ++k) video->SetDacEntry(uint8_t(k), {uint8_t(k % 64), uint8_t(k / 4), uint8_t(63 - k % 64)});
    for (int i = 0; i < 64000; ++i) video->SetFrame(uint16_t(i), uint8_t(i % 311 == 0 ? 5 : i % 7 == 0 ? 250 : i % 13));
    ScreenSnapshot snapshot;
    PictureScaler scaler, wholeScaler;
    std::vector<FitRect> drawn;
    std::vector<uint32_t> parts(size_t(w) * size_t(h)), whole(parts.size());
    ASSERT_TRUE(snapshot.Take(*video, 0));
    EXPECT_TRUE(ScaleSnapshot(scaler, snapshot, false, w, h, parts.data(), w, drawn));
    uint8_t tone = 1;
    for (size_t n = 0; n < steps.size(); ++n) {
      for (const int at : steps[n].Pixels) video->SetFrame(uint16_t(at), 77);
      for (const int r : steps[n].Registers) video->SetDacEntry(uint8_t(r), {tone, 63, tone});
      ++tone;
      const bool changed = snapshot.Take(*video, n + 1);
      EXPECT_EQ(changed ? snapshot.Changes().size() : 0, steps[n].Parts) << w << "x" << h << " step " << n;
      if (!changed) continue;
      EXPECT_FALSE(ScaleSnapshot(scaler, snapshot, false, w, h, parts.data(), w, drawn));
      ScaleSnapshot(wholeScaler, snapshot, true, w, h, whole.data(), w, drawn);
      ASSERT_EQ(parts, whole) << w << "x" << h << " step " << n;
    }
  }
}

TEST(WindowKeys, KeysGiveTheCodesAPcBiosGives) {
  struct Case {
    SDL_Keycode Key;
    uint16_t Mod;
    int Code, Scan;  // -1: no code at all
  };
  const Case cases[] = {
      {SDLK_a, 0, 'a', 0},          {SDLK_a, KMOD_LSHIFT, 'A', 0}, {SDLK_a, KMOD_CAPS, 'A', 0},
      {SDLK_a, KMOD_CAPS | KMOD_RSHIFT, 'a', 0}, {SDLK_1, KMOD_LSHIFT, '!', 0}, {SDLK_SLASH, KMOD_LSHIFT, '?', 0},
      {SDLK_a, KMOD_LCTRL, 1, 0},   {SDLK_z, KMOD_RCTRL, 26, 0},   {SDLK_RETURN, 0, 13, 0},
      {SDLK_ESCAPE, 0, 27, 0},      {SDLK_BACKSPACE, 0, 8, 0},     {SDLK_SPACE, 0, 32, 0},
      {SDLK_F1, 0, 0, 59},          {SDLK_F10, 0, 0, 68},          {SDLK_F1, KMOD_LSHIFT, 0, 84},
      {SDLK_F12, 0, 0, 134},        {SDLK_UP, 0, 0, 72},           {SDLK_LEFT, 0, 0, 75},
      {SDLK_RIGHT, 0, 0, 77},       {SDLK_DOWN, 0, 0, 80},         {SDLK_DELETE, 0, 0, 83},
      {SDLK_x, KMOD_LALT, 0, 45},   {SDLK_KP_8, 0, 0, 72},         {SDLK_KP_8, KMOD_NUM, '8', 0},
      {SDLK_LSHIFT, KMOD_LSHIFT, -1, 0}, {SDLK_RCTRL, KMOD_RCTRL, -1, 0}, {SDLK_LALT, KMOD_LALT, -1, 0},
      {SDLK_CAPSLOCK, 0, -1, 0},
      // The control characters of the top row, the keypad's middle key, Alt on - and =.
      {SDLK_2, KMOD_LCTRL, 0, 3},   {SDLK_6, KMOD_LCTRL, 30, 0},   {SDLK_MINUS, KMOD_RCTRL, 31, 0},
      {SDLK_KP_5, 0, 0, 76},        {SDLK_KP_5, KMOD_NUM, '5', 0}, {SDLK_1, KMOD_LALT, 0, 120},
      {SDLK_0, KMOD_LALT, 0, 129},  {SDLK_MINUS, KMOD_LALT, 0, 130}, {SDLK_EQUALS, KMOD_RALT, 0, 131},
      {SDLK_3, KMOD_LCTRL, -1, 0},
  };
  for (const Case& c : cases) {
    const std::optional<BiosKey> key = ToBiosKey(c.Key, c.Mod);
    SCOPED_TRACE(SDL_GetKeyName(c.Key) + std::string(" mod ") + std::to_string(c.Mod));
    if (c.Code < 0) {
      EXPECT_FALSE(key.has_value());
      continue;
    }
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->Code, c.Code);
    EXPECT_EQ(key->Scan, c.Scan);
  }
}

// Ctrl+F5's pictures, each with its 4:3 enlargement: numbered on, and on a full disk no half
// picture under any name and the disk's own reason.
TEST(PictureFile, NumberedOnAndNoHalfPictureOnAFullDisk) {
  ScreenImage image{720, 400, std::vector<uint32_t>(720 * 400)};
  TempDir plain;
  EXPECT_EQ(SaveNumberedPicture(plain.Path(), image), "wx-owl: screen saved as wxowl000.png and wxowl000-4x3.png");
  EXPECT_EQ(SaveNumberedPicture(plain.Path(), image), "wx-owl: screen saved as wxowl001.png and wxowl001-4x3.png");
  EXPECT_EQ(std::distance(fs::directory_iterator(plain.Path()), fs::directory_iterator()), 4);

  // Noise does not compress: about 860 KB of PNG against 64 KB of disk.
  std::mt19937 random(1);
  for (uint32_t& p : image.Pixels) p = random() & 0xFFFFFF;
  TempDir full;
  TmpfsMount mount(full.Path(), "size=64k");
  if (!mount.Skip().empty()) GTEST_SKIP() << mount.Skip();
  EXPECT_EQ(SaveNumberedPicture(full.Path(), image),
            "wx-owl: cannot save the screen as wxowl000.png: " + std::string(std::strerror(ENOSPC)));
  EXPECT_EQ(std::distance(fs::directory_iterator(full.Path()), fs::directory_iterator()), 0);
}

// No link at a name a picture passes through leads it outside the capture folder: not one at
// the fixed temporary names of before, at a number's own name, or at the 4:3 picture's.
TEST(PictureFile, NoLinkInTheCaptureFolderLeadsAPictureOutsideIt) {
  const ScreenImage image{720, 400, std::vector<uint32_t>(720 * 400)};
  const std::string precious = "precious, not to be lost";
  const char* const first = "wx-owl: screen saved as wxowl000.png and wxowl000-4x3.png";
  const char* const second = "wx-owl: screen saved as wxowl001.png and wxowl001-4x3.png";
  struct Case {
    const char* Name;
    void (*Plant)(const std::string& folder, const std::string& outside);
    const char* Says;
  };
  const Case cases[] = {
      {"a second name of a file outside at wxowl000.png.part",
       [](const std::string& f, const std::string& o) { fs::create_hard_link(o + "/p", f + "/wxowl000.png.part"); },
       first},
      {"a link to a file outside at wxowl000.png.part",
       [](const std::string& f, const std::string& o) { fs::create_symlink(o + "/p", f + "/wxowl000.png.part"); },
       first},
      {"a link to a file outside at wxowl000-4x3.png.part",
       [](const std::string& f, const std::string& o) { fs::create_symlink(o + "/p", f + "/wxowl000-4x3.png.part"); },
       first},
      {"a link to a file outside at wxowl000.png",
       [](const std::string& f, const std::string& o) { fs::create_symlink(o + "/p", f + "/wxowl000.png"); }, second},
      {"a link to nothing yet at wxowl000.png",
       [](const std::string& f, const std::string& o) { fs::create_symlink(o + "/made", f + "/wxowl000.png"); },
       second},
      {"a link to a file outside at wxowl000-4x3.png",
       [](const std::string& f, const std::string& o) { fs::create_symlink(o + "/p", f + "/wxowl000-4x3.png"); },
       first},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir folder, outside;
    std::ofstream(outside.File("p")) << precious;
    c.Plant(folder.Path(), outside.Path());
    EXPECT_EQ(SaveNumberedPicture(folder.Path(), image), c.Says);
    EXPECT_EQ(ReadFile(outside.File("p")), precious);
    EXPECT_EQ(FolderNames(outside.Path()), std::vector<std::string>{"p"});
  }
}

// Pictures saved at the same time never share a number: each takes its own by making it.
TEST(PictureFile, PicturesSavedAtOnceTakeANumberEach) {
  const ScreenImage image{720, 400, std::vector<uint32_t>(720 * 400)};
  TempDir folder;
  std::vector<std::string> notes(8);
  std::vector<std::thread> savers;
  for (std::string& note : notes) savers.emplace_back([&] { note = SaveNumberedPicture(folder.Path(), image); });
  for (std::thread& saver : savers) saver.join();
  EXPECT_EQ(std::set<std::string>(notes.begin(), notes.end()).size(), notes.size());
  for (const std::string& note : notes) EXPECT_EQ(note.rfind("wx-owl: screen saved as wxowl00", 0), 0u) << note;
  EXPECT_EQ(FolderNames(folder.Path()).size(), 2 * notes.size());
}

// ---- wx-owl in a real window ---------------------------------------------------------

// The window the X11 canvas fills, read back from the server, is the window the scaler draws
// whole, dot for dot: in both modes, at whole and uneven scales, with borders beside or above
// the picture, drawn whole and then in the parts that frames change.
TEST(WindowCanvas, TheX11WindowShowsWhatTheScalerDraws) {
  VirtualDisplay screen;
  ASSERT_NE(screen.X(), nullptr) << "no Xvfb";
  setenv("DISPLAY", screen.Name().c_str(), 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1024, 768}, std::pair{598, 449}, std::pair{1000, 700},
                             std::pair{333, 500}, std::pair{3, 2}}) {
    SDL_Window* window = SDL_CreateWindow("canvas", 0, 0, w, h, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SysWMinfo x11;
    SDL_VERSION(&x11.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &x11));
    XSync(x11.info.x11.display, False);
    std::unique_ptr<WindowCanvas> canvas = OpenX11Canvas(window);
    ASSERT_NE(canvas, nullptr) << w << "x" << h;
    auto video = std::make_unique<VgaAdapter>();
    video->SetVideoMode(VideoHardware::GraphicsMode);
    for (int k = 0; k < 256; ++k) video->SetDacEntry(uint8_t(k), {uint8_t(k % 64), uint8_t(k / 4), uint8_t(63 - k % 64)});
    for (int i = 0; i < 64000; ++i) video->SetFrame(uint16_t(i), uint8_t(i % 311 == 0 ? 5 : i % 7 == 0 ? 250 : i % 13));
    ScreenSnapshot snapshot;
    PictureScaler scaler;
    std::vector<FitRect> drawn;
    std::vector<uint32_t> expected(size_t(w) * size_t(h));
    // Each frame: what changes, then the window as the server has it after a round trip on
    // the canvas's own connection.
    const std::vector<std::function<void()>> frames = {
        [] {},
        [&] { video->SetDacEntry(5, {1, 63, 1}); },
        [&] {
          for (const int at : {0, 319, 8 * 320 + 40, 20 * 320 + 47, 63999}) video->SetFrame(uint16_t(at), 77);
          video->SetDacEntry(77, {63, 0, 63});
        },
        [&] { video->SetVideoMode(VideoHardware::TextMode); },
        [&] {
          video->SetText((3 * 80 + 5) * 2, 'A');
          video->SetText((24 * 80 + 79) * 2, 0xDB);
        },
        [&] { video->SetVideoMode(VideoHardware::GraphicsMode); },
    };
    for (size_t n = 0; n < frames.size(); ++n) {
      frames[n]();
      ASSERT_TRUE(snapshot.Take(*video, n)) << n;
      canvas->Show(snapshot, n == 0);
      XSync(x11.info.x11.display, False);
      ScaleSnapshot(scaler, snapshot, true, w, h, expected.data(), w, drawn);
      int gw = 0, gh = 0;
      const std::vector<uint32_t> shown = screen.Grab(x11.info.x11.window, gw, gh);
      ASSERT_EQ(gw, w);
      ASSERT_EQ(shown, expected) << w << "x" << h << " frame " << n;
    }
    canvas.reset();
    SDL_DestroyWindow(window);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

class WindowRun : public ::testing::Test {
 protected:
  void Start(const std::vector<std::string>& args = {}, const std::vector<std::string>& settings = {}) {
    ASSERT_NE(screen_.X(), nullptr) << "no Xvfb";
    std::vector<std::string> argv = {std::string(std::getenv("WXOWL_BINARY_DIR")) + "/wx-owl"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = {"DISPLAY=" + screen_.Name(), "WXOWL_FRONTEND=window", "SDL_AUDIODRIVER=dummy",
                                    "WXOWL_DRIVE_C=" + dir_.Path()};
    env.insert(env.end(), settings.begin(), settings.end());
    pid_ = Spawn(argv, env, dir_.Path());
    started_ = Clock::now();
    for (int i = 0; i < 200 && !window_; ++i) {
      std::this_thread::sleep_for(25ms);
      window_ = screen_.Find("WX-OWL");
    }
    ASSERT_NE(window_, 0u) << "no window titled WX-OWL";
  }
  void TearDown() override {
    if (pid_ > 0 && Exit(0ms) < 0) {
      kill(pid_, SIGKILL);
      Exit(5000ms);
    }
  }
  // wx-owl's exit status once it has ended within `limit`, else -1.
  int Exit(std::chrono::milliseconds limit) {
    const int status = WaitExit(pid_, limit);
    if (status >= 0) pid_ = -1;
    return status;
  }
  void SleepUntil(std::chrono::milliseconds sinceStart) { std::this_thread::sleep_until(started_ + sinceStart); }

  Shot Grab() {
    Shot s;
    s.Pixels = screen_.Grab(window_, s.W, s.H);
    return s;
  }

  TempDir dir_;
  VirtualDisplay screen_;
  pid_t pid_ = -1;
  Window window_ = 0;
  Clock::time_point started_;
};

TEST_F(WindowRun, ShowsTheColourRegistersAndEndsAtOnceWhenClosed) {
  Start();
  // The static stretch: the lettering panels in their green ramp, everything else grey.
  const Clock::time_point staticSeen = ExpectStaticStretch([this] { return Grab(); });

  // A key during the glow, then the red wash: the face's registers turn red from the bottom
  // of the range upward, the panels carry the flash table's colours, the static is black.
  std::this_thread::sleep_until(staticSeen + 9000ms);
  EXPECT_EQ(screen_.Title(window_), "WX-OWL - press a key");
  screen_.Key("space");
  ExpectRedWash([this] { return Grab(); }, Clock::now());
  EXPECT_EQ(screen_.Title(window_), "WX-OWL");
  // Closing the window ends the run at once with status 255.
  screen_.Close(window_);
  EXPECT_EQ(Exit(2000ms), 255);
}

TEST_F(WindowRun, KeepsTheLastScreenAfterTheProgramEndsUntilAKey) {
  // SKEW runs to its end in a moment; the window, at the size asked for, then shows its text
  // until a key, and its title says so.
  Start({"/?"}, {"WXOWL_WINDOW_SIZE=400x300"});
  SleepUntil(3000ms);
  EXPECT_EQ(Exit(0ms), -1) << "the window closed without a key";
  EXPECT_EQ(screen_.Title(window_), "WX-OWL - ended, press a key or close");
  int w = 0, h = 0;
  const std::vector<uint32_t> pixels = screen_.Grab(window_, w, h);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 300);
  int lit = 0;
  for (const uint32_t p : pixels) lit += p != 0;
  EXPECT_GT(lit, 500);  // the closing text is on screen

  // Ctrl+F5 saves the screen as drawn, 720x400 in text mode, and beside it as a 4:3 monitor
  // shows it at 1440x1080; the window stays open.
  screen_.Key("ctrl+F5");
  for (const auto& [name, width, height] :
       {std::tuple{"wxowl000.png", 720u, 400u}, std::tuple{"wxowl000-4x3.png", 1440u, 1080u}}) {
    SCOPED_TRACE(name);
    const std::string png = dir_.File(name);
    for (int i = 0; i < 100 && !FileExists(png); ++i) std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(100ms);
    const std::string bytes = ReadFile(png);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    const auto be32 = [&](size_t at) {
      return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
             uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
    };
    EXPECT_EQ(be32(16), width);
    EXPECT_EQ(be32(20), height);
  }
  // Ctrl+F8 mutes; like Ctrl+F5 it is the window's own key and leaves the window open.
  screen_.Key("ctrl+F8");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(Exit(0ms), -1);

  screen_.Key("Return");
  EXPECT_EQ(Exit(3000ms), 0);
}

// Ctrl+Alt+F5 (or Ctrl+Shift+F5) records what the window shows to the capture folder's next
// number, and the title says so while it lasts.
TEST_F(WindowRun, CtrlAltF5RecordsTheWindowToANumberedVideoInTheCaptureFolder) {
  if (!kVideoBuilt) GTEST_SKIP() << "built without video";
  TempDir folder;
  { std::ofstream(folder.File("wxowl000.mp4")) << "taken"; }
  Start({"/?"}, {"WXOWL_CAPTURE_DIR=" + folder.Path()});
  // An X server keeps Ctrl+Alt+F1..F12 to switch consoles unless told otherwise, as desktops
  // do; on those Ctrl+Shift+F5 does the same.
  const pid_t keymap = Spawn({"setxkbmap", "-option", "srvrkeys:none"}, {"DISPLAY=" + screen_.Name()}, "");
  ASSERT_EQ(WaitExit(keymap, 5000ms), 0);
  SleepUntil(2000ms);
  screen_.Key("ctrl+alt+F5");
  Window titled = 0;
  for (int i = 0; i < 100 && !titled; ++i, std::this_thread::sleep_for(20ms))
    titled = screen_.Find("WX-OWL - recording " + folder.File("wxowl001.mp4"));
  EXPECT_NE(titled, 0u) << "the title says it records";
  // One file is made for it: the number held by an empty file, and the one hidden file that
  // ffmpeg writes.
  std::vector<std::string> names = FolderNames(folder.Path());
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0].rfind(".wxowl001.mp4.", 0), 0u) << names[0];
  EXPECT_EQ(names[1], "wxowl000.mp4");
  EXPECT_EQ(names[2], "wxowl001.mp4");
  std::this_thread::sleep_for(1500ms);
  screen_.Key("ctrl+shift+F5");
  // The number is held by an empty file from the start; the video takes its place whole.
  const std::string video = folder.File("wxowl001.mp4");
  for (int i = 0; i < 250 && !(FileExists(video) && fs::file_size(video) > 0); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(screen_.Find("WX-OWL - recording"), 0u) << "the title says it no longer records";
  ASSERT_TRUE(FileExists(video));
  EXPECT_EQ(VideoStreams(video), (std::vector<std::string>{"video h264", "audio aac"}));
  // About a second and a half at 70 frames a second, each the closing text on black.
  const std::vector<uint8_t> frames = DecodedFrames(video, 144, 108);
  const size_t frameBytes = 144 * 108 * 3;
  EXPECT_GT(frames.size() / frameBytes, 70u);
  EXPECT_LT(frames.size() / frameBytes, 250u);
  for (size_t f = 0; f < frames.size() / frameBytes; f += 20) {
    int lit = 0;
    for (size_t i = f * frameBytes; i < (f + 1) * frameBytes; i += 3) lit += frames[i] > 96;
    EXPECT_GT(lit, 100) << "frame " << f;
  }
  screen_.Key("Return");
  EXPECT_EQ(Exit(3000ms), 0);
}

// The title says "recording" for as long as the window records and "muted" while Ctrl+F8 has
// muted it, through the show's own changes of title (its wait for a key).
TEST_F(WindowRun, TheTitleSaysRecordingAndMutedForAsLongAsTheyLast) {
  if (!kVideoBuilt) GTEST_SKIP() << "built without video";
  TempDir folder;
  Start({}, {"WXOWL_CAPTURE_DIR=" + folder.Path()});
  const pid_t keymap = Spawn({"setxkbmap", "-option", "srvrkeys:none"}, {"DISPLAY=" + screen_.Name()}, "");
  ASSERT_EQ(WaitExit(keymap, 5000ms), 0);
  const auto titled = [&](const std::string& title, std::chrono::milliseconds patience) {
    for (const auto until = Clock::now() + patience; Clock::now() < until; std::this_thread::sleep_for(20ms))
      if (screen_.Title(window_) == title) return true;
    return false;
  };
  const std::string recording = "WX-OWL - recording " + folder.File("wxowl000.mp4");
  SleepUntil(1000ms);
  screen_.Key("ctrl+alt+F5");
  EXPECT_TRUE(titled(recording, 5000ms)) << screen_.Title(window_);
  screen_.Key("ctrl+F8");
  EXPECT_TRUE(titled(recording + " - muted", 5000ms)) << screen_.Title(window_);
  // The static ends at 7.5 s and the glow waits for a key.
  EXPECT_TRUE(titled(recording + " - muted - press a key", 20000ms)) << screen_.Title(window_);
  screen_.Key("ctrl+F8");
  EXPECT_TRUE(titled(recording + " - press a key", 5000ms)) << screen_.Title(window_);
  screen_.Key("ctrl+shift+F5");
  EXPECT_TRUE(titled("WX-OWL - press a key", 5000ms)) << screen_.Title(window_);
}

TEST_F(WindowRun, CtrlCIsCtrlBreakAndTheScreenStaysUntilAKey) {
  Start();
  SleepUntil(1000ms);
  screen_.Key("ctrl+c");
  // The break acts at the first key poll, after the static stretch; the show stops there with
  // status 255 and leaves its screen standing.
  SleepUntil(9500ms);
  EXPECT_EQ(Exit(0ms), -1) << "the window closed without a key";
  EXPECT_EQ(screen_.Title(window_), "WX-OWL - ended, press a key or close");
  screen_.Key("space");
  EXPECT_EQ(Exit(3000ms), 255);
}

// A second Ctrl+C while the first is still pending (the static stretch polls no key) ends
// the run at once, status 255, and the window with it.
TEST_F(WindowRun, ASecondCtrlCWhileTheFirstIsPendingEndsAtOnce) {
  Start();
  screen_.Key("ctrl+c");
  screen_.Key("ctrl+c");
  EXPECT_EQ(Exit(3000ms), 255);
}

// The desktop knows the window by its class, which its entry names as StartupWMClass, and shows
// the window's own icon, the 32-pixel one drawn for its size.
TEST_F(WindowRun, NamesItsClassAsTheDesktopEntryDoesAndCarriesItsIcon) {
  Start();
  Display* x = screen_.X();
  XClassHint hint{};
  ASSERT_NE(XGetClassHint(x, window_, &hint), 0);
  const std::string klass = hint.res_class ? hint.res_class : "";
  XFree(hint.res_name);
  XFree(hint.res_class);
  std::string entryClass;
  for (const auto& file : std::filesystem::directory_iterator(std::string(std::getenv("WXOWL_BINARY_DIR")) + "/dist"))
    if (file.path().extension() == ".desktop") {
      std::ifstream in(file.path());
      for (std::string line; std::getline(in, line);)
        if (line.rfind("StartupWMClass=", 0) == 0) entryClass = line.substr(15);
    }
  EXPECT_EQ(klass, "wx-owl");
  EXPECT_EQ(entryClass, klass);

  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(x, window_, XInternAtom(x, "_NET_WM_ICON", False), 0, 1 << 16, False, XA_CARDINAL,
                               &type, &format, &count, &after, &data),
            Success);
  std::vector<unsigned long> icon(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
  XFree(data);
  ASSERT_EQ(icon.size(), 2u + 32 * 32) << "no 32x32 icon";
  EXPECT_EQ(icon[0], 32u);
  EXPECT_EQ(icon[1], 32u);
  // The eyes are the glow's green, the corners the night around the head; Xlib hands each
  // 32-bit ARGB value over in a long.
  std::set<uint32_t> colours;
  for (size_t i = 2; i < icon.size(); ++i) colours.insert(uint32_t(icon[i]));
  EXPECT_TRUE(colours.count(0xFF3CE03Cu)) << "no green eyes";
  EXPECT_EQ(uint32_t(icon[2]), 0xFF000000u);
}

// One rule for every front-end: a signal whose default is to end the process ends it at once
// with 128 plus its number.
TEST_F(WindowRun, EndingSignalsEndWith128PlusTheirNumber) {
  for (const int sig : {SIGTERM, SIGHUP, SIGUSR1}) {
    SCOPED_TRACE(strsignal(sig));
    window_ = 0;
    Start();
    SleepUntil(1000ms);
    // A start that failed leaves no process: kill(-1, ...) would signal every process.
    ASSERT_GT(pid_, 0);
    ::kill(pid_, sig);
    EXPECT_EQ(Exit(3000ms), 128 + sig);
  }
}

}  // namespace

}  // namespace wxowl
