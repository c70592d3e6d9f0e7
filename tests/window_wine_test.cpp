// The Windows build under Wine: wx-owl.exe in its window on an X server of the test's own, and
// wx-owl-capture.exe's SKEW on a Wine folder, held to what the Linux programs do. The build
// folder is WXOWL_WINDOWS_DIR, made by tests/windows/run.sh with its one Wine prefix for the
// run; without it these tests are skipped.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_support.h"

// Last, with Xlib: its macros would clash with the names above.
#include "tests/window_run.h"

namespace wxowl {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = WindowClock;

const char* WindowsDir() { return std::getenv("WXOWL_WINDOWS_DIR"); }

// A Unix name as Wine's drive Z: shows it to a Windows program.
std::string OnDriveZ(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

class WineWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!WindowsDir()) GTEST_SKIP() << "WXOWL_WINDOWS_DIR is not set (tests/windows/run.sh sets it)";
    ASSERT_NE(screen_.X(), nullptr) << "no Xvfb";
  }
  void TearDown() override {
    if (pid_ > 0 && Exit(0ms) < 0) {
      kill(pid_, SIGKILL);
      Exit(30000ms);
    }
  }

  // wx-owl.exe with `args` in the test's folder, which is drive C too, its standard error kept.
  // `command` goes before the program: Wine's own, or a Windows program that starts it.
  void Start(const std::vector<std::string>& args = {}, const std::vector<std::string>& settings = {},
             const std::vector<std::string>& command = {"wine", std::string(WindowsDir()) + "/wx-owl.exe"}) {
    std::vector<std::string> argv = {"sh", "-c", "exec \"$@\" 2>\"$WXOWL_TEST_STDERR\"", "sh"};
    argv.insert(argv.end(), command.begin(), command.end());
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = {"DISPLAY=" + screen_.Name(), "WXOWL_DRIVE_C=" + drive_.Path(),
                                    "WXOWL_TEST_STDERR=" + out_.File("stderr")};
    env.insert(env.end(), settings.begin(), settings.end());
    pid_ = Spawn(argv, env, drive_.Path());
    started_ = Clock::now();
    // Wine starts a program in a second or two once its prefix is made.
    for (int i = 0; i < 1200 && !window_ && Exit(0ms) < 0; ++i) {
      std::this_thread::sleep_for(25ms);
      window_ = screen_.Find("WX-OWL");
    }
    ASSERT_NE(window_, 0u) << "no window titled WX-OWL";
  }
  int Exit(std::chrono::milliseconds limit) {
    if (pid_ < 0) return status_;
    status_ = WaitExit(pid_, limit);
    if (status_ >= 0) pid_ = -1;
    return status_;
  }
  // Waits up to `limit` for the window's title to begin with `title`.
  bool TitleBecomes(const std::string& title, std::chrono::milliseconds limit) {
    for (const auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(50ms))
      if (screen_.Title(window_).rfind(title, 0) == 0) return true;
    return false;
  }
  void Key(const std::string& key) { screen_.Key(key); }
  Shot Grab() {
    Shot s;
    s.Pixels = screen_.Grab(window_, s.W, s.H, true);
    return s;
  }
  // A file in drive C that Ctrl+F5 or the program writes, once it is there whole.
  bool AppearsWhole(const std::string& name) {
    for (int i = 0; i < 200; ++i, std::this_thread::sleep_for(25ms))
      if (ReadPng(drive_.File(name)).Width > 0) return true;
    return false;
  }

  TempDir drive_, out_;
  VirtualDisplay screen_;
  pid_t pid_ = -1;
  int status_ = -1;
  Window window_ = 0;
  Clock::time_point started_;
};

// The whole show as on Linux: a 4:3 window, the static and the red wash in the colours of the
// registers, the title's hints, and at the end the very text screen of the golden record,
// which Ctrl+F5 saves with its 4:3 picture beside it; a key, and it ends with 0.
TEST_F(WineWindow, PlaysTheShowToTheFinalTextScreenAndEndsWithZero) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const Clock::time_point staticSeen = ExpectStaticStretch([this] { return Grab(); });
  // Made at one size and given its own before it is shown: 4:3 once it shows.
  int w = 0, h = 0;
  screen_.Grab(window_, w, h, true);
  EXPECT_EQ(w * 3, h * 4) << w << "x" << h;
  std::this_thread::sleep_until(staticSeen + 9000ms);
  EXPECT_EQ(screen_.Title(window_), "WX-OWL - press a key");
  Key("space");
  ExpectRedWash([this] { return Grab(); }, Clock::now());
  EXPECT_EQ(screen_.Title(window_), "WX-OWL");

  ASSERT_TRUE(TitleBecomes("WX-OWL - ended, press a key or close", 120000ms));
  Key("ctrl+F5");
  ASSERT_TRUE(AppearsWhole("wxowl000.png"));
  ASSERT_TRUE(AppearsWhole("wxowl000-4x3.png"));
  EXPECT_EQ(ReadPng(drive_.File("wxowl000-4x3.png")).Width, 1440);
  // The farewell page dot for dot, but for the prompt's cursor (text row 13, column 0), which
  // blinks, and the few letters that some seeds leave out, the program's own (a letter flying
  // in over the place of one already there): no dot of the page's is other than it, no dot lit
  // that the page does not have.
  const Pixels shown = ReadPng(drive_.File("wxowl000.png"));
  const Pixels expected = ReadPng((fs::path(__FILE__).parent_path() / "golden" / "farewell.png").string());
  ASSERT_EQ(shown.Width, expected.Width);
  ASSERT_EQ(shown.Height, expected.Height);
  int missing = 0, wrong = 0;
  for (int y = 0; y < shown.Height; ++y)
    for (int x = 0; x < shown.Width; ++x) {
      const size_t at = 3 * (size_t(y) * size_t(shown.Width) + size_t(x));
      if (std::equal(&shown.Rgb[at], &shown.Rgb[at] + 3, &expected.Rgb[at]) || (y / 16 == 13 && x / 9 == 0)) continue;
      const bool dark = shown.Rgb[at] == 0 && shown.Rgb[at + 1] == 0 && shown.Rgb[at + 2] == 0;
      missing += dark;
      wrong += !dark;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_LT(missing, 100) << "more dots missing than a few letters have";

  Key("Return");
  EXPECT_EQ(Exit(30000ms), 0);
  // The speaker played into Wine's sound (a null device), with nothing to say about it.
  EXPECT_EQ(ReadFile(out_.File("stderr")), "wx-owl: screen saved as wxowl000.png and wxowl000-4x3.png\r\n");
}

TEST_F(WineWindow, ClosingTheWindowMidShowEndsWith255) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(TitleBecomes("WX-OWL", 1000ms));
  std::this_thread::sleep_for(1000ms);
  screen_.Close(window_);
  EXPECT_EQ(Exit(30000ms), 255);
}

// Ctrl+F8 mutes and unmutes, and the title says "muted" while it is muted, as on Linux.
TEST_F(WineWindow, TheTitleSaysMutedWhileCtrlF8HasMutedTheSound) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Key("ctrl+F8");
  EXPECT_TRUE(TitleBecomes("WX-OWL - muted", 30000ms)) << screen_.Title(window_);
  Key("ctrl+F8");
  bool unmuted = false;
  for (const auto end = Clock::now() + 30000ms; !unmuted && Clock::now() < end; std::this_thread::sleep_for(50ms))
    unmuted = screen_.Title(window_).find("muted") == std::string::npos;
  EXPECT_TRUE(unmuted) << screen_.Title(window_);
  screen_.Close(window_);
  EXPECT_EQ(Exit(30000ms), 255);
}

TEST_F(WineWindow, CtrlCIsCtrlBreakAndTheScreenStaysUntilAKey) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Once the static stretch shows, which lasts 7.5 s from there.
  for (int i = 0; i < 200 && LitLettering(Grab()) < 1000; ++i) std::this_thread::sleep_for(50ms);
  Key("ctrl+c");
  // The break acts at the first key poll, after the static stretch.
  ASSERT_TRUE(TitleBecomes("WX-OWL - ended, press a key or close", 120000ms));
  EXPECT_EQ(Exit(0ms), -1) << "the window closed without a key";
  Key("space");
  EXPECT_EQ(Exit(30000ms), 255);
}

// SKEW churns its scratch file in drive C, a folder of Wine's drive Z:, deletes it and ends.
TEST_F(WineWindow, SkewChurnsAndDeletesTheScratchFileAndEndsWithZero) {
  ASSERT_NO_FATAL_FAILURE(Start({"/?"}));
  ASSERT_TRUE(TitleBecomes("WX-OWL - ended, press a key or close", 120000ms));
  EXPECT_TRUE(fs::is_empty(drive_.Path()));
  int lit = 0;
  for (const uint32_t p : Grab().Pixels) lit += p != 0;
  EXPECT_GT(lit, 500);  // the closing text is on screen
  Key("Return");
  EXPECT_EQ(Exit(30000ms), 0);
}

// Started as from Explorer, with no console and no standard streams, what the program says is
// shown in a message box as it ends, and the status is still the program's: a failure with
// the error sign (Wine's is a red disc), a success with something to say (its version) with
// the information sign (a blue one).
TEST_F(WineWindow, WithoutAConsoleWhatIsSaidIsShownInAMessageBoxAFailureAsAnError) {
  struct Case {
    const char* Name;
    std::vector<std::string> Args, Settings;
    int Ending;
    bool Failed;
  };
  const Case cases[] = {
      {"a failure", {}, {"WXOWL_SOUND=loud"}, 1, true},
      {"a success", {"--version"}, {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    window_ = 0;
    ASSERT_NO_FATAL_FAILURE(Start(c.Args, c.Settings,
          {"wine", "cmd", "/c", "start", "", "/wait", OnDriveZ(std::string(WindowsDir()) + "/wx-owl.exe")}));
    // The box's text and its sign, once they are drawn: dots of another colour than its face,
    // and the sign's of a strong red or a strong blue.
    const auto strong = [](const std::vector<uint32_t>& box, int hue, int other, int third) {
      const auto at = [](uint32_t p, int shift) { return int(p >> shift & 0xFF); };
      return std::count_if(box.begin(), box.end(), [&](uint32_t p) {
        return at(p, hue) >= 160 && at(p, other) + 60 < at(p, hue) && at(p, third) + 60 < at(p, hue);
      });
    };
    int w = 0, h = 0;
    size_t text = 0;
    long red = 0, blue = 0;
    for (int i = 0; i < 200 && (text < 200 || red + blue < 50); ++i, std::this_thread::sleep_for(25ms)) {
      const std::vector<uint32_t> box = screen_.Grab(window_, w, h, true);
      text = box.empty() ? 0 : box.size() - size_t(std::count(box.begin(), box.end(), box[box.size() / 2]));
      red = strong(box, 16, 8, 0);
      blue = strong(box, 0, 16, 8);
    }
    EXPECT_GT(text, 200u) << "no text in the box";
    EXPECT_LT(w, 640);  // a message box, not the show's window
    EXPECT_GT(c.Failed ? red : blue, 50) << red << " red dots, " << blue << " blue";
    EXPECT_EQ(c.Failed ? blue : red, 0) << red << " red dots, " << blue << " blue";
    Key("Return");
    EXPECT_EQ(Exit(30000ms), c.Ending);
  }
}

// A Windows program under Wine with `arguments`, its standard output in out's "stdout": its
// status (124 when it has not ended within the backstop).
int UnderWine(const std::string& program, const std::string& arguments, const TempDir& out) {
  const std::string command = "timeout 60 wine '" + std::string(WindowsDir()) + "/" + program + "' " + arguments +
                              " </dev/null >'" + out.File("stdout") + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// wx-owl.exe's own arguments, as wx-owl's: a first --help or --version is said on standard
// output with status 0, and no show starts.
TEST(WineCommandLine, AFirstHelpOrVersionIsWxOwlsOwn) {
  if (!WindowsDir()) GTEST_SKIP() << "WXOWL_WINDOWS_DIR is not set (tests/windows/run.sh sets it)";
  TempDir out;
  ASSERT_EQ(UnderWine("wx-owl-capture.exe", "--version", out), 0);
  const std::string capture = ReadFile(out.File("stdout"));
  ASSERT_EQ(capture.rfind("wx-owl-capture ", 0), 0u) << capture;
  EXPECT_EQ(UnderWine("wx-owl.exe", "--version", out), 0);
  EXPECT_EQ(ReadFile(out.File("stdout")), "wx-owl " + capture.substr(15));
  EXPECT_EQ(UnderWine("wx-owl.exe", "--help /?", out), 0);
  const std::string usage = ReadFile(out.File("stdout"));
  EXPECT_EQ(usage.rfind("Usage: wx-owl.exe [ARG...]", 0), 0u) << usage;
  for (const char* said : {"/?", "WXOWL_SOUND", "Ctrl+F5", "README.txt"})
    EXPECT_NE(usage.find(said), std::string::npos) << said;
}

// wx-owl-capture.exe's SKEW on `drive`: its status, what it said in out's "stdout".
int SkewUnderWine(const std::string& drive, const TempDir& out) {
  const std::string command = "wine '" + std::string(WindowsDir()) + "/wx-owl-capture.exe' --drive-c '" + drive +
                              "' -- '/?' >'" + out.File("stdout") + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What stands at the scratch name is refused with the DOS error Linux gives, and left alone.
// Wine shows a Windows program a Unix link to a folder as a link (a reparse point) but a link
// to a file as that file itself, so the link here leads to a folder; on Windows itself every
// symbolic link and junction is a reparse point, opened as itself and refused.
TEST(WineSkew, ASecondNameOrALinkAtTheScratchNameIsRefusedWithError5) {
  if (!WindowsDir()) GTEST_SKIP() << "WXOWL_WINDOWS_DIR is not set (tests/windows/run.sh sets it)";
  const std::string scratch = "$$$$$$$$.$$$";
  const std::string precious = "precious, not to be lost";
  struct Case {
    const char* Name;
    void (*Make)(const std::string& at, const std::string& outside, const std::string& text);
  };
  const Case cases[] = {
      {"a second name of a file outside",
       [](const std::string& at, const std::string& outside, const std::string& text) {
         std::ofstream(outside + "/precious") << text;
         fs::create_hard_link(outside + "/precious", at);
       }},
      {"a link to a folder",
       [](const std::string& at, const std::string& outside, const std::string&) {
         fs::create_directory_symlink(outside, at);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir drive, outside, out;
    c.Make(drive.File(scratch), outside.Path(), precious);
    EXPECT_EQ(SkewUnderWine(drive.Path(), out), 5);
    EXPECT_EQ(ReadFile(out.File("stdout")), "Runtime error 5\r\n");
    EXPECT_TRUE(fs::exists(fs::symlink_status(drive.File(scratch))));
    if (FileExists(outside.File("precious"))) {
      EXPECT_EQ(ReadFile(outside.File("precious")), precious);
    }
  }
}

// A full drive C: the scratch file is made, and its first full buffer finds no room (error
// 101, as on Linux), rather than the file's emptying being refused. (Wine calls a read-only
// mount access denied, so write-protected media is not tried here.)
TEST(WineSkew, AFullDriveCStopsWithError101AtTheFirstFullBuffer) {
  if (!WindowsDir()) GTEST_SKIP() << "WXOWL_WINDOWS_DIR is not set (tests/windows/run.sh sets it)";
  TempDir drive, out;
  TmpfsMount mount(drive.Path(), "size=4k");
  if (!mount.Skip().empty()) GTEST_SKIP() << mount.Skip() << ": a full drive needs a tmpfs of its own";
  std::ofstream(drive.File("filler")) << std::string(4096, 'f');
  ASSERT_EQ(fs::file_size(drive.File("filler")), 4096u);
  EXPECT_EQ(SkewUnderWine(drive.Path(), out), 101);
  EXPECT_EQ(ReadFile(out.File("stdout")), "Runtime error 101\r\n");
  EXPECT_EQ(fs::file_size(drive.File("$$$$$$$$.$$$")), 0u);
}

}  // namespace

}  // namespace wxowl
