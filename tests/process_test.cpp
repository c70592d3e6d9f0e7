// wx-owl and wx-owl-capture as processes among others: what they do with the descriptors,
// limits, output and displays they are given, seen from the shell that starts them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/test_support.h"

namespace wxowl {
namespace {

namespace fs = std::filesystem;

const std::string kScratch = "$$$$$$$$.$$$";

struct Ended {
  int Status;  // the shell's $?; 124 when it had not ended after 20 s
  std::string Out, Err;
};

// Runs a shell command line in which BIN stands for the folder of the executables; standard
// input is /dev/null unless the line says otherwise.
Ended Shell(const std::string& line) {
  TempDir out;
  const std::string bin = std::getenv("WXOWL_BINARY_DIR");
  std::string command = line;
  for (size_t at; (at = command.find("BIN")) != std::string::npos;) command.replace(at, 3, bin);
  const std::string full = "timeout -s KILL 20 sh -c '" + command + "' </dev/null >" + out.File("out") + " 2>" +
                           out.File("err");
  const int status = std::system(full.c_str());
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return {code == 137 ? 124 : code, ReadFile(out.File("out")), ReadFile(out.File("err"))};
}

bool Skip() { return !std::getenv("WXOWL_BINARY_DIR"); }
// The parts of the build a test needs besides the binaries; wx-owl's console is the terminal's.
enum Needs { kNeedsWindow = 1, kNeedsTerminal = 2, kNeedsVideo = 4 };

// Why a test cannot run here, or "" when it can.
std::string Missing(int needs) {
  if (Skip()) return "needs WXOWL_BINARY_DIR";
  if ((needs & kNeedsWindow) && !kWindowBuilt) return "built without the window";
  if ((needs & kNeedsTerminal) && !kTerminalBuilt) return "built without the terminal";
  if ((needs & kNeedsVideo) && !kVideoBuilt) return "built without video";
  return "";
}

// Every failure of SKEW comes while the cursor waits behind a message; the report still
// stands on a line of its own in what the console writes to standard output.
TEST(PlainConsole, TheFailureReportIsALineOfItsOwn) {
  if (const std::string missing = Missing(kNeedsTerminal); !missing.empty()) GTEST_SKIP() << missing;
  TempDir drive;
  fs::create_directory(drive.File(kScratch));
  const Ended run = Shell("WXOWL_FRONTEND=terminal WXOWL_DRIVE_C=" + drive.Path() + " BIN/wx-owl /?");
  EXPECT_EQ(run.Status, 5) << run.Err;
  const std::string tail = "Initializing a complete refragmentation...\nRuntime error 5\n";
  ASSERT_GE(run.Out.size(), tail.size()) << run.Out;
  EXPECT_EQ(run.Out.substr(run.Out.size() - tail.size()), tail);
}

// What wx-owl says when the show has nowhere to play names the front-end asked for and why it
// cannot play there: a display that is there is never called missing.
TEST(PlainConsole, TheNoteSaysWhichFrontEndWasAskedForAndWhyItCannotPlay) {
  if (const std::string missing = Missing(kNeedsTerminal); !missing.empty()) GTEST_SKIP() << missing;
  const std::pair<const char*, const char*> cases[] = {
      {"env -u DISPLAY -u WAYLAND_DISPLAY BIN/wx-owl",
       "wx-owl: no display and no terminal to show on; use wx-owl-capture to record the show headless\n"},
      {"DISPLAY=:0 WXOWL_FRONTEND=terminal BIN/wx-owl",
       "wx-owl: the show cannot play in a terminal here (WXOWL_FRONTEND=terminal): standard output is no terminal; "
       "use wx-owl-capture to record the show headless\n"},
      {"WXOWL_FRONTEND=$(printf \"\\033[31mx\") BIN/wx-owl",
       "wx-owl: WXOWL_FRONTEND must be window or terminal, not \\x1b[31mx\n"},
  };
  for (const auto& [line, said] : cases) {
    const Ended run = Shell(line);
    EXPECT_EQ(run.Status, 1) << line;
    EXPECT_EQ(run.Err, said) << line;
  }
}

// Both executables keep descriptors 0..2 occupied, ignore SIGXFSZ and check their output at
// the end. What a shell hands them: closed descriptors, a file size limit, a full device.
TEST(Processes, StandardDescriptorsLimitsAndLostOutput) {
  if (Skip()) GTEST_SKIP() << "needs WXOWL_BINARY_DIR";
  struct Case {
    const char* Name;
    const char* Line;  // DRIVE stands for drive C's folder
    int Status;
    const char* Out;  // the last line on standard output; "" for none
    const char* Err;  // what standard error begins with; "" for nothing at all
  };
  const Case cases[] = {
      // Closed, the console text would go into whatever the program opens next: the scratch file.
      {"stdin and stdout closed", "WXOWL_FRONTEND=terminal BIN/wx-owl /? <&- >&-", 0, "", ""},
      {"all three closed, capture", "BIN/wx-owl-capture --drive-c DRIVE -- /? <&- >&- 2>&-", 0, "", ""},
      // 1,024 bytes at most: the 2,000-byte pass of the last churn meets EFBIG, a disk full.
      {"a file size limit", "ulimit -f 1; WXOWL_FRONTEND=terminal BIN/wx-owl /?", 101, "Runtime error 101", ""},
      {"a file size limit, capture", "ulimit -f 1; BIN/wx-owl-capture --drive-c DRIVE -- /?", 101,
       "Runtime error 101", ""},
      {"standard output on a full device", "WXOWL_FRONTEND=terminal BIN/wx-owl /? >/dev/full", 1, "",
       "wx-owl: cannot write standard output"},
      {"the usage on a full device", "BIN/wx-owl-capture --help >/dev/full", 1, "",
       "wx-owl-capture: cannot write standard output"},
      {"the version on a full device", "BIN/wx-owl-capture --version >/dev/full", 1, "",
       "wx-owl-capture: cannot write standard output"},
      {"the report on a full device, capture",
       "mkdir DRIVE/\\$\\$\\$\\$\\$\\$\\$\\$.\\$\\$\\$; BIN/wx-owl-capture --drive-c DRIVE -- /? >/dev/full", 5,
       "", "wx-owl-capture: cannot write standard output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (std::string_view(c.Line).find("BIN/wx-owl ") != std::string_view::npos && !kTerminalBuilt) continue;
    TempDir drive;
    std::string line = c.Line;
    for (size_t at; (at = line.find("DRIVE")) != std::string::npos;) line.replace(at, 5, drive.Path());
    const Ended run = Shell("cd " + drive.Path() + " && " + line);
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    const std::string out = run.Out.empty() ? "" : run.Out.substr(run.Out.rfind('\n', run.Out.size() - 2) + 1);
    EXPECT_EQ(out, *c.Out ? std::string(c.Out) + "\n" : "") << run.Out;
    if (*c.Err) {
      EXPECT_EQ(run.Err.rfind(c.Err, 0), 0u) << run.Err;
      EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    } else {
      EXPECT_EQ(run.Err, "");
    }
  }
}

// wx-owl's own arguments: a first --help or --version, on standard output with status 0 (and
// a failure to write them said as any); a first -- is dropped and what follows it is the
// program's, whatever it is; every other command line is the program's as it stands. Which
// program ran is told by what it did: SKEW writes its screen, the show needs one (here there
// is none, and it says so).
TEST(Processes, WxOwlsOwnArgumentsAndTheProgramsCommandLine) {
  if (const std::string missing = Missing(kNeedsTerminal); !missing.empty()) GTEST_SKIP() << missing;
  const std::string version = Shell("BIN/wx-owl-capture --version").Out;
  ASSERT_EQ(version.rfind("wx-owl-capture ", 0), 0u) << version;
  const std::string show =
      "wx-owl: the show cannot play in a terminal here (WXOWL_FRONTEND=terminal): standard output is no terminal; "
      "use wx-owl-capture to record the show headless\n";
  enum Outcome { kUsage, kVersion, kShow, kSkew, kLostOutput };
  const std::pair<const char*, Outcome> cases[] = {
      {"--help", kUsage},           {"--help /?", kUsage},        {"--version", kVersion},
      {"-- --help", kShow},         {"-- --version", kShow},      {"--", kShow},
      {"--helpx", kShow},           {"-h", kShow},                {"/? --help", kSkew},
      {"-- /?", kSkew},             {"--help >/dev/full", kLostOutput},
  };
  for (const auto& [arguments, outcome] : cases) {
    SCOPED_TRACE(arguments);
    TempDir drive;
    const Ended run = Shell("WXOWL_FRONTEND=terminal WXOWL_DRIVE_C=" + drive.Path() + " BIN/wx-owl " + arguments);
    switch (outcome) {
      case kUsage:
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Out.rfind("Usage: wx-owl [ARG...]", 0), 0u) << run.Out;
        for (const char* said : {"/?", "WXOWL_SOUND", "Ctrl+Z", "man 6 wx-owl\n"})
          EXPECT_NE(run.Out.find(said), std::string::npos) << said;
        EXPECT_EQ(run.Err, "");
        break;
      case kVersion:
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Out, "wx-owl " + version.substr(15));
        EXPECT_EQ(run.Err, "");
        break;
      case kShow:
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, show);
        break;
      case kSkew:
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_NE(run.Out.find("C:\\$$$$$$$$.$$$ over and over.\n"), std::string::npos) << run.Out;
        break;
      case kLostOutput:
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err.rfind("wx-owl: cannot write standard output", 0), 0u) << run.Err;
        break;
    }
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Too little address space for the threads it needs: one line, not an abort.
TEST(Processes, TooLittleMemoryIsOneLine) {
  if (const std::string missing = Missing(kNeedsTerminal); !missing.empty()) GTEST_SKIP() << missing;
  for (const int kb : {30000, 35000, 40000}) {
    SCOPED_TRACE(std::to_string(kb) + " KB");
    TempDir drive;
    const Ended run =
        Shell("ulimit -v " + std::to_string(kb) + "; WXOWL_FRONTEND=terminal WXOWL_DRIVE_C=" + drive.Path() + " BIN/wx-owl /?");
    if (run.Status == 0) continue;  // it fitted after all
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_EQ(run.Err.rfind("wx-owl: cannot run: ", 0), 0u) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }
}
#endif

// A recording ended by a signal (a Ctrl+C, a logout, a kill) takes its unfinished video with
// it: neither the name asked for nor ffmpeg's hidden file stays in the folder.
TEST(Processes, ARecordingEndedByASignalLeavesNoFile) {
  if (const std::string missing = Missing(kNeedsVideo); !missing.empty()) GTEST_SKIP() << missing;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    TempDir folder;
    const Ended run = Shell("cd " + folder.Path() + " && timeout --preserve-status -s " + std::to_string(sig) +
                            " 1 BIN/wx-owl-capture --seed 1 --key 9000 --video show.mp4");
    EXPECT_EQ(run.Status, 128 + sig) << run.Err;
    EXPECT_TRUE(fs::is_empty(folder.Path()));
  }
}

// A DISPLAY where no X server answers: SDL would fall back to a driver that draws nowhere,
// and the show would wait for a key nobody can press. There is no window then.
TEST(Processes, ADisplayThatDoesNotAnswerIsNoWindow) {
  if (const std::string missing = Missing(kNeedsWindow | kNeedsTerminal); !missing.empty()) GTEST_SKIP() << missing;
  TempDir drive;
  const std::string env = "env -u WAYLAND_DISPLAY DISPLAY=:" + std::to_string(900 + getpid() % 90) +
                          " WXOWL_DRIVE_C=" + drive.Path() + " ";
  // Without a choice, /? falls back to the console.
  const Ended utility = Shell(env + "BIN/wx-owl /?");
  EXPECT_EQ(utility.Status, 0) << utility.Err;
  EXPECT_NE(utility.Out.find("C:\\$$$$$$$$.$$$ over and over.\n"), std::string::npos) << utility.Out;
  // Asked for a window, one line says why there is none.
  const Ended window = Shell(env + "WXOWL_FRONTEND=window BIN/wx-owl");
  EXPECT_EQ(window.Status, 1);
  const size_t at = window.Err.find("wx-owl: no window can open here");
  ASSERT_NE(at, std::string::npos) << window.Err;
  EXPECT_NE(window.Err.find("no display answers", at), std::string::npos) << window.Err;
}

// A part left out of the build (WXOWL_WINDOW, WXOWL_TERMINAL, WXOWL_VIDEO off) is refused in
// one line where it is asked for.
TEST(Processes, APartLeftOutOfTheBuildIsRefusedInOneLine) {
  if (Skip()) GTEST_SKIP() << "needs WXOWL_BINARY_DIR";
  if (kWindowBuilt && kTerminalBuilt && kVideoBuilt) GTEST_SKIP() << "nothing is left out of this build";
  struct Case {
    bool Applies;  // the part asked for is left out, and what asks for it is built
    const char* Line;
    int Status;
    const char* Err;
  };
  const Case cases[] = {
      {!kWindowBuilt && kTerminalBuilt, "WXOWL_FRONTEND=window BIN/wx-owl", 1,
       "wx-owl: no window can open here (WXOWL_FRONTEND=window): this wx-owl is built without the window "
       "(WXOWL_WINDOW=OFF)\n"},
      {!kTerminalBuilt && kWindowBuilt, "WXOWL_FRONTEND=terminal BIN/wx-owl /?", 1,
       "wx-owl: the show cannot play in a terminal here (WXOWL_FRONTEND=terminal): this wx-owl is built without the "
       "terminal (WXOWL_TERMINAL=OFF)\n"},
      {!kVideoBuilt, "BIN/wx-owl-capture --key 8000 --video v.mp4", 2,
       "wx-owl-capture: this build records no video (configured with WXOWL_VIDEO=OFF)\n"},
  };
  for (const Case& c : cases) {
    if (!c.Applies) continue;
    SCOPED_TRACE(c.Line);
    TempDir folder;
    const Ended run = Shell("cd " + folder.Path() + " && " + c.Line);
    EXPECT_EQ(run.Status, c.Status);
    EXPECT_EQ(run.Err, c.Err);
    EXPECT_TRUE(fs::is_empty(folder.Path()));
  }
}

}  // namespace
}  // namespace wxowl
