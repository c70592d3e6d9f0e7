// Whole runs of wx-owl in a real terminal, a private tmux server: the show to its end, its
// interruptions, and the utility.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "show/assets.h"
#include "tests/test_support.h"

namespace wxowl {

namespace {

using namespace std::chrono_literals;

class TmuxPane {
 public:
  explicit TmuxPane(const TempDir& dir) : dir_(dir) {
    static int count = 0;
    socket_ = "wxowl-test-" + std::to_string(getpid()) + "-" + std::to_string(++count);
    std::ofstream(dir_.File("tmux.conf")) << "set -g status off\nset -g history-limit 2000\n";
    Tmux("-f " + dir_.File("tmux.conf") + " new-session -d -x 80 -y 25 \"env PS1='$ ' LANG=C.UTF-8 bash --norc --noprofile\"");
    // Typing starts once the shell has shown its prompt.
    for (int i = 0; i < 250 && Rows()[0] != "$"; ++i) std::this_thread::sleep_for(20ms);
  }
  ~TmuxPane() { Tmux("kill-server"); }

  // Types a line into the shell.
  void Type(const std::string& line) { Tmux("send-keys -l '" + line + "' \\; send-keys Enter"); }
  void Keys(const std::string& keys) { Tmux("send-keys " + keys); }
  std::vector<std::string> Rows() {
    const std::string path = dir_.File("pane.txt");
    Tmux("capture-pane -p > " + path);
    std::vector<std::string> rows;
    std::ifstream in(path);
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    rows.resize(25);
    return rows;
  }

 private:
  void Tmux(const std::string& args) {
    const std::string command = "tmux -u -L " + socket_ + " " + args + " 2>/dev/null";
    [[maybe_unused]] const int status = std::system(command.c_str());
  }
  const TempDir& dir_;
  std::string socket_;
};

// One run of wx-owl in the pane, with the terminal's modes before and after and its status.
class TerminalRun {
 public:
  TerminalRun(TmuxPane& pane, const TempDir& dir, const std::string& prefix, const std::string& args)
      : pane_(pane), dir_(dir) {
    const char* binary = std::getenv("WXOWL_BINARY_DIR");
    std::ofstream(dir_.File("run.sh")) << "echo $$ > " << dir_.File("shell.pid") << "\n"
                                       << "stty -g > " << dir_.File("before") << "\n"
                                       << prefix << " WXOWL_FRONTEND=terminal " << binary << "/wx-owl " << args
                                       << " 2> " << dir_.File("stderr") << "\n"
                                       << "echo $? > " << dir_.File("status") << "\n"
                                       << "stty -g > " << dir_.File("after") << "\n";
    pane_.Type("bash " + dir_.File("run.sh"));
    start_ = std::chrono::steady_clock::now();
  }

  void WaitUntil(std::chrono::milliseconds sinceStart) {
    std::this_thread::sleep_until(start_ + sinceStart);
  }
  // The exit status once the run has ended, or -1 when it has not within `limit` of its start.
  int Status(std::chrono::seconds limit) {
    while (std::chrono::steady_clock::now() < start_ + limit) {
      if (FileExists(dir_.File("after"))) {
        std::this_thread::sleep_for(300ms);  // the shell's prompt
        return std::atoi(ReadFile(dir_.File("status")).c_str());
      }
      std::this_thread::sleep_for(100ms);
    }
    return -1;
  }
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  bool ModesKept() const { return ReadFile(dir_.File("before")) == ReadFile(dir_.File("after")); }
  // The process id of wx-owl, the shell's one child.
  int Pid() const {
    const std::string shell = ReadFile(dir_.File("shell.pid"));
    const int pid = std::atoi(shell.c_str());
    const std::string children =
        ReadFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    return std::atoi(children.c_str());
  }

 private:
  TmuxPane& pane_;
  const TempDir& dir_;
  std::chrono::steady_clock::time_point start_;
};

bool Skip() { return !std::getenv("WXOWL_BINARY_DIR") || std::system("tmux -V >/dev/null 2>&1") != 0; }

std::string CreditsRow(int row) {
  std::string text(80, ' ');
  for (const CreditRecord& r : CreditsTable)
    if (r.Row == row) text[r.Column - 1] = char(r.Character);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(TerminalShow, AKeyDuringTheGlowPlaysItToTheEndAndThePageStays) {
  if (Skip()) GTEST_SKIP() << "needs tmux and WXOWL_BINARY_DIR";
  TempDir dir;
  TmuxPane pane(dir);
  // Without a sound device the show says so in one line before it takes the screen.
  TerminalRun run(pane, dir, "SDL_AUDIODRIVER=wxowl-none", "");
  // The static stretch lasts 7.5 s; the glow waits for this key.
  run.WaitUntil(10s);
  pane.Keys("Space");
  ASSERT_EQ(run.Status(60s), 0) << ReadFile(dir.File("stderr"));
  EXPECT_TRUE(run.ModesKept());
  const std::string note = ReadFile(dir.File("stderr"));
  EXPECT_EQ(note.rfind("wx-owl: no sound (", 0), 0u) << note;
  EXPECT_EQ(std::count(note.begin(), note.end(), '\n'), 1) << note;

  const std::vector<std::string> rows = pane.Rows();
  for (int row = 1; row <= 7; ++row) {
    // The last sweep may leave a credits cell blank (about one show in sixteen).
    const std::string expected = CreditsRow(row);
    ASSERT_LE(rows[row - 1].size(), expected.size()) << "row " << row;
    int blanks = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      const char shown = i < rows[row - 1].size() ? rows[row - 1][i] : ' ';
      if (shown != expected[i]) {
        EXPECT_EQ(shown, ' ') << "row " << row << " column " << i + 1;
        ++blanks;
      }
    }
    EXPECT_LE(blanks, 2) << "row " << row;
  }
  EXPECT_EQ(rows[7], "");
  EXPECT_EQ(rows[8], "Hey Lamplight, this ending was much more krad than LL-KRAMP's :)");
  EXPECT_EQ(rows[9], "No other greets this time... I greeted enough people in wx-qrn.exe to");
  EXPECT_EQ(rows[10], "last until 1998 :)");
  EXPECT_EQ(rows[11], "");
  EXPECT_EQ(rows[12], "Type WX-OWL /? to check out an elite utility i wrote.");
  EXPECT_EQ(rows[13], "$");
  for (int row = 15; row <= 25; ++row) EXPECT_EQ(rows[row - 1], "") << "row " << row;
}

struct Interruption {
  const char* Name;
  int Status;
  double MaxSeconds;  // from the start of the run
  bool EchoesBreak;
};

void PrintTo(const Interruption& how, std::ostream* out) { *out << how.Name; }

class TerminalInterrupted : public testing::TestWithParam<Interruption> {};

TEST_P(TerminalInterrupted, EndsAndGivesTheTerminalBack) {
  if (Skip()) GTEST_SKIP() << "needs tmux and WXOWL_BINARY_DIR";
  const Interruption& how = GetParam();
  TempDir dir;
  TmuxPane pane(dir);
  // Silence chosen by the user needs no word about sound, even where no device is there.
  TerminalRun run(pane, dir, "WXOWL_SOUND=off SDL_AUDIODRIVER=wxowl-none", "");
  run.WaitUntil(3s);  // in the middle of the static stretch
  const std::string name = how.Name;
  if (name == "CtrlC") {
    pane.Keys("C-c");
  } else if (name == "DoubleCtrlC") {
    pane.Keys("C-c");
    pane.Keys("C-c");
  } else {
    ASSERT_GT(run.Pid(), 0);
    ::kill(run.Pid(), SIGTERM);
  }
  EXPECT_EQ(run.Status(30s), how.Status) << ReadFile(dir.File("stderr"));
  EXPECT_LT(run.Seconds(), how.MaxSeconds);
  EXPECT_TRUE(run.ModesKept());
  // Back on the shell's own screen, below the command, the prompt on a line of its own.
  const std::vector<std::string> rows = pane.Rows();
  EXPECT_EQ(rows[0].substr(0, 7), "$ bash ");
  EXPECT_EQ(rows[1], how.EchoesBreak ? "^C" : "$");
  EXPECT_EQ(ReadFile(dir.File("stderr")), "");
}

// A single Ctrl-C acts at the program's next key poll, when the static stretch is over
// (about 7.5 s in); a second one, or SIGTERM, ends the run at once.
INSTANTIATE_TEST_SUITE_P(Ends, TerminalInterrupted,
                         testing::Values(Interruption{"CtrlC", 255, 10.0, true},
                                         Interruption{"DoubleCtrlC", 255, 5.0, true},
                                         Interruption{"Sigterm", 128 + SIGTERM, 5.0, false}),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST(TerminalUtility, LeavesItsScreenInTheTerminalAndNoScratchFile) {
  if (Skip()) GTEST_SKIP() << "needs tmux and WXOWL_BINARY_DIR";
  TempDir dir, drive;
  // The same utility through the capture host says what its screen must be.
  CaptureOptions options;
  options.DriveC = drive.Path();
  options.ProgramArgs = {"/?"};
  options.ScreenPath = dir.File("screen.json");
  const CaptureRun reference = Capture(options);
  ASSERT_EQ(reference.Result.Status, 0);

  TmuxPane pane(dir);
  TerminalRun run(pane, dir, "WXOWL_DRIVE_C=" + drive.Path(), "/?");
  ASSERT_EQ(run.Status(60s), 0) << ReadFile(dir.File("stderr"));
  EXPECT_TRUE(run.ModesKept());
  const std::vector<std::string> rows = pane.Rows();
  for (int row = 1; row <= 23; ++row) {
    std::string expected = ScreenRow(reference.Screen, "text", row);
    expected = expected.substr(0, expected.find_last_not_of(' ') + 1);
    if (row == 2) {  // the megabytes in use may have moved between the two runs
      EXPECT_EQ(rows[1].substr(0, 9), "Drive C: ");
      EXPECT_EQ(rows[1].substr(rows[1].size() - 19), " megabytes of files");
    } else {
      EXPECT_EQ(rows[row - 1], expected) << "row " << row;
    }
  }
  EXPECT_EQ(rows[23], "$");
  EXPECT_FALSE(FileExists(drive.File("$$$$$$$$.$$$")));
}

}  // namespace

}  // namespace wxowl
