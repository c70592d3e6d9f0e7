// Whole runs of wx-owl in a real terminal, a private tmux server: the show to its end, its
// interruptions, and the utility.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "show/assets.h"
#include "tests/test_support.h"

namespace wxowl {

namespace {

using namespace std::chrono_literals;

using Clock = std::chrono::steady_clock;

// A private tmux server with one 80x25 pane running a plain shell.
class TmuxPane {
 public:
  explicit TmuxPane(const TempDir& dir) : dir_(dir) {
    static int count = 0;
    socket_ = "wxowl-test-" + std::to_string(getpid()) + "-" + std::to_string(++count);
    std::ofstream(dir_.File("tmux.conf")) << "set -g status off\nset -g history-limit 2000\n";
    Tmux("-f " + dir_.File("tmux.conf") + " new-session -d -x 80 -y 25 \"env PS1='$ ' LANG=C.UTF-8 bash --norc --noprofile\"");
    // Typing starts once the shell has shown its prompt.
    ready_ = WaitFor([this] { return Rows()[0] == "$"; });
  }
  ~TmuxPane() { Tmux("kill-server"); }
  bool Ready() const { return ready_; }

  // Types a line into the shell.
  void Type(const std::string& line) { Tmux("send-keys -l '" + line + "' \\; send-keys Enter"); }
  void Keys(const std::string& keys) { Tmux("send-keys " + keys); }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    std::istringstream in(Output("capture-pane -p"));
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    rows.resize(25);
    return rows;
  }
  // Whether the pane shows its alternate screen, as a full-screen program has it.
  bool AlternateScreen() { return Output("display -p '#{alternate_on}'") == "1\n"; }

 private:
  void Tmux(const std::string& args) {
    const std::string command = "tmux -u -L " + socket_ + " " + args + " 2>/dev/null";
    [[maybe_unused]] const int status = std::system(command.c_str());
  }
  std::string Output(const std::string& args) {
    const std::string path = dir_.File("tmux.out");
    Tmux(args + " > " + path);
    return ReadFile(path);
  }
  const TempDir& dir_;
  std::string socket_;
  bool ready_ = false;
};

// Whether a row is the shell's prompt. A key typed as wx-owl ends, before the shell reads the
// terminal again, is echoed by the terminal itself ahead of the prompt.
bool IsPrompt(const std::string& row) {
  const size_t first = row.find_first_not_of(' ');
  return first != std::string::npos && row.substr(first) == "$";
}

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
  }

  // Waits until the show has taken the screen (wx-owl runs, its answers to keys and signals
  // in place); whether it did.
  bool WaitForScreen() { return WaitFor([this] { return pane_.AlternateScreen(); }); }
  // Whether wx-owl has ended.
  bool Ended() {
    if (ended_ == Clock::time_point{} && FileExists(dir_.File("status"))) ended_ = Clock::now();
    return ended_ != Clock::time_point{};
  }
  // When Ended first saw the end.
  Clock::time_point EndedAt() const { return ended_; }
  // The exit status once the run has ended and the shell shows its prompt below what wx-owl
  // left, or -1 when that has not come.
  int Status() {
    const bool prompt = WaitFor([this] {
      if (!Ended() || ReadFile(dir_.File("after")).empty()) return false;
      std::vector<std::string> rows = pane_.Rows();
      while (!rows.empty() && rows.back().empty()) rows.pop_back();
      return rows.size() > 1 && IsPrompt(rows.back());
    });
    return prompt ? std::atoi(ReadFile(dir_.File("status")).c_str()) : -1;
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
  Clock::time_point ended_{};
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
  ASSERT_TRUE(pane.Ready());
  // Without a sound device the show says so in one line before it takes the screen.
  TerminalRun run(pane, dir, "SDL_AUDIODRIVER=wxowl-none", "");
  ASSERT_TRUE(run.WaitForScreen());
  // A key now and then until the run ends: those during the static stretch are dropped at its
  // end, the first after it ends the glow, the next is the one read after the fade.
  const Clock::time_point giveUp = Clock::now() + kPatience;
  while (!run.Ended() && Clock::now() < giveUp) {
    pane.Keys("Space");
    WaitFor([&run] { return run.Ended(); }, 500ms);
  }
  ASSERT_EQ(run.Status(), 0) << ReadFile(dir.File("stderr"));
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
  EXPECT_TRUE(IsPrompt(rows[13])) << rows[13];
  for (int row = 15; row <= 25; ++row) EXPECT_EQ(rows[row - 1], "") << "row " << row;
}

struct Interruption {
  const char* Name;
  int Status;
  bool AtOnce;  // before the static stretch is over
  bool EchoesBreak;
  bool InTheCredits = false;  // while the letters fly in, when no key is polled
};

void PrintTo(const Interruption& how, std::ostream* out) { *out << how.Name; }

class TerminalInterrupted : public testing::TestWithParam<Interruption> {};

TEST_P(TerminalInterrupted, EndsAndGivesTheTerminalBack) {
  if (Skip()) GTEST_SKIP() << "needs tmux and WXOWL_BINARY_DIR";
  const Interruption& how = GetParam();
  TempDir dir;
  TmuxPane pane(dir);
  ASSERT_TRUE(pane.Ready());
  // Silence chosen by the user needs no word about sound, even where no device is there.
  TerminalRun run(pane, dir, "WXOWL_SOUND=off SDL_AUDIODRIVER=wxowl-none", "");
  ASSERT_TRUE(run.WaitForScreen());
  // At the start of the static stretch, which lasts 7.5 s from here; or once the credits'
  // letters show, keyed on from the glow.
  if (how.InTheCredits) {
    const auto lettered = [&pane] {
      for (const std::string& row : pane.Rows())
        if (std::any_of(row.begin(), row.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
          return true;
      return false;
    };
    const Clock::time_point giveUp = Clock::now() + kPatience;
    while (!lettered() && !run.Ended() && Clock::now() < giveUp) {
      pane.Keys("Space");
      WaitFor(lettered, 500ms);
    }
    ASSERT_TRUE(lettered()) << "no credits";
  }
  const Clock::time_point taken = Clock::now();
  const std::string name = how.Name;
  if (name == "CtrlC") {
    pane.Keys("C-c");
  } else if (name.rfind("DoubleCtrlC", 0) == 0) {
    pane.Keys("C-c");
    pane.Keys("C-c");
  } else {
    ASSERT_GT(run.Pid(), 0);
    ::kill(run.Pid(), SIGTERM);
  }
  EXPECT_EQ(run.Status(), how.Status) << ReadFile(dir.File("stderr"));
  if (how.AtOnce) {
    EXPECT_LT(run.EndedAt() - taken, 7500ms) << "not before the static stretch was over";
  }
  EXPECT_TRUE(run.ModesKept());
  // Back on the shell's own screen, below the command, the prompt on a line of its own.
  const std::vector<std::string> rows = pane.Rows();
  EXPECT_EQ(rows[0].substr(0, 7), "$ bash ");
  EXPECT_EQ(rows[1], how.EchoesBreak ? "^C" : "$");
  EXPECT_EQ(ReadFile(dir.File("stderr")), "");
}

// A single Ctrl-C acts at the program's next key poll, once the static stretch is over; a
// second one, or SIGTERM, ends the run at once, in the graphics mode and in the text mode alike:
// a page cut off in the middle of the credits is no screen the program left.
INSTANTIATE_TEST_SUITE_P(Ends, TerminalInterrupted,
                         testing::Values(Interruption{"CtrlC", 255, false, true},
                                         Interruption{"DoubleCtrlC", 255, true, true},
                                         Interruption{"Sigterm", 128 + SIGTERM, true, false},
                                         Interruption{"DoubleCtrlCInTheCredits", 255, true, true, true},
                                         Interruption{"SigtermInTheCredits", 128 + SIGTERM, true, false, true}),
                         [](const auto& param) { return std::string(param.param.Name); });

// Ctrl+Z in a shell with job control: the job (here the script that runs wx-owl, and wx-owl)
// stops, the shell says so at its prompt on its own screen, and fg brings the show back.
TEST(TerminalShow, CtrlZStopsTheJobAndFgBringsTheShowBack) {
  if (Skip()) GTEST_SKIP() << "needs tmux and WXOWL_BINARY_DIR";
  TempDir dir;
  TmuxPane pane(dir);
  ASSERT_TRUE(pane.Ready());
  TerminalRun run(pane, dir, "WXOWL_SOUND=off", "");
  ASSERT_TRUE(run.WaitForScreen());
  pane.Keys("C-z");
  EXPECT_TRUE(WaitFor([&pane] {
    if (pane.AlternateScreen()) return false;
    std::string screen;  // the rows run together, as a long line wraps
    for (const std::string& row : pane.Rows()) screen += row;
    const size_t stopped = screen.find("Stopped");
    return stopped != std::string::npos && screen.find("run.sh", stopped) != std::string::npos;
  })) << "the job was not stopped";
  pane.Type("fg");
  EXPECT_TRUE(run.WaitForScreen()) << "the show did not come back";
  ASSERT_GT(run.Pid(), 0);
  ::kill(run.Pid(), SIGTERM);
  EXPECT_EQ(run.Status(), 128 + SIGTERM) << ReadFile(dir.File("stderr"));
  EXPECT_TRUE(run.ModesKept());
}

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
  ASSERT_TRUE(pane.Ready());
  TerminalRun run(pane, dir, "WXOWL_DRIVE_C=" + drive.Path(), "/?");
  ASSERT_EQ(run.Status(), 0) << ReadFile(dir.File("stderr"));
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
