// The ending signals and a stop from outside, with wx-owl on a pseudo-terminal of the test's
// own that reads only when the test says so.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/pty.h"
#include "tests/test_support.h"

namespace wxowl {

namespace {

// Whether the terminal was told `setting` last, after any `opposite`.
bool LastSays(const std::string& out, const std::string& setting, const std::string& opposite) {
  const size_t last = out.rfind(setting), against = out.rfind(opposite);
  return last != std::string::npos && (against == std::string::npos || last > against);
}

// Whatever the signal, and though the terminal reads nothing (the presenter waits for it to
// take more), the end is at once: the terminal gets its modes, its screen and its cursor back,
// and the status is 128 plus the signal's number.
TEST(TerminalSignals, EveryEndingSignalGivesTheTerminalBackAtOnce) {
  if (!std::getenv("WXOWL_BINARY_DIR")) GTEST_SKIP() << "needs WXOWL_BINARY_DIR";
  for (const int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGPIPE, SIGRTMIN}) {
    SCOPED_TRACE(std::string("signal ") + std::to_string(sig) + " " + (sig < SIGRTMIN ? strsignal(sig) : "RTMIN"));
    TempDir drive;
    Pty pty;
    ASSERT_TRUE(pty.Ready());
    pty.Start("", drive.Path(), true);
    ASSERT_TRUE(pty.WaitUntilRunning());
    ASSERT_TRUE(pty.WaitForOutput("\x1b[?1049h")) << "the show never took the screen";
    // The show, written to a terminal that has stopped reading, until it holds all it can.
    ASSERT_TRUE(pty.WaitUntilFull());
    pty.Signal(sig);
    EXPECT_EQ(pty.Status(false), 128 + sig);
    EXPECT_TRUE(pty.ModesKept());
    const std::string out = pty.Drain();
    EXPECT_TRUE(LastSays(out, "\x1b[?1049l", "\x1b[?1049h")) << "left on the alternate screen";
    EXPECT_TRUE(LastSays(out, "\x1b[?25h", "\x1b[?25l")) << "the cursor left hidden";
  }
}

// A signal ignored from the start stays ignored (nohup wx-owl &: the terminal may close).
TEST(TerminalSignals, ASignalIgnoredFromTheStartStaysIgnored) {
  if (!std::getenv("WXOWL_BINARY_DIR")) GTEST_SKIP() << "needs WXOWL_BINARY_DIR";
  for (const int sig : {SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir drive;
    Pty pty;
    ASSERT_TRUE(pty.Ready());
    pty.Start("", drive.Path(), true, "/dev/null", sig);
    ASSERT_TRUE(pty.WaitUntilRunning());
    pty.Signal(sig);
    ASSERT_TRUE(pty.WaitUntilTaken(sig)) << "ended by an ignored signal";
    pty.Signal(SIGTERM);
    EXPECT_EQ(pty.Status(true), 128 + SIGTERM);
    EXPECT_TRUE(pty.ModesKept());
  }
}

// A show stopped by SIGTSTP has given the terminal back first: its modes, the main screen, the
// cursor shown. Gives what it wrote up to the stop.
std::string ExpectStoppedWithTheTerminalBack(Pty& pty) {
  EXPECT_EQ(pty.StopSignal(), SIGTSTP) << "not stopped";
  EXPECT_TRUE(pty.ModesKept());
  const std::string stopped = pty.Drain();
  EXPECT_TRUE(LastSays(stopped, "\x1b[?1049l", "\x1b[?1049h")) << "stopped on the alternate screen";
  EXPECT_TRUE(LastSays(stopped, "\x1b[?25h", "\x1b[?25l")) << "stopped with the cursor hidden";
  return stopped;
}

// A stop from outside (SIGTSTP) gives the shell its terminal back before the process stops,
// whichever of its threads the signal comes to, and SIGCONT takes the screen again. Every
// thread leaves the stop to the main thread; one that did not would stop the process at
// once, on the show's screen with its cursor hidden, whenever the signal came to it.
TEST(TerminalSignals, AStopGivesTheTerminalBackUntilTheShowGoesOn) {
  if (!std::getenv("WXOWL_BINARY_DIR")) GTEST_SKIP() << "needs WXOWL_BINARY_DIR";
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir drive;
    Pty pty;
    ASSERT_TRUE(pty.Ready());
    pty.Start("", drive.Path(), true);
    ASSERT_TRUE(pty.WaitUntilRunning());
    ASSERT_TRUE(pty.WaitForOutput("\x1b[?1049h")) << "the show never took the screen";
    for (const int sig : {SIGTSTP, SIGWINCH})
      EXPECT_EQ(pty.ThreadsTaking(sig), std::vector<std::string>{}) << "signal " << sig;
    pty.Signal(SIGTSTP);
    const std::string stopped = ExpectStoppedWithTheTerminalBack(pty);
    pty.Signal(SIGCONT);
    EXPECT_TRUE(pty.WaitForOutput("\x1b[?1049h", stopped.size())) << "the show did not take the screen again";
    EXPECT_FALSE(pty.ModesKept()) << "the show goes on without its own modes";
    pty.Signal(SIGTERM);
    EXPECT_EQ(pty.Status(true), 128 + SIGTERM);
    EXPECT_TRUE(pty.ModesKept());
  }
}

// Ctrl-Z typed while the show runs (its keyboard signals off) stops it as SIGTSTP stops any
// program, the terminal given back first; continued, it takes the screen again and draws all of
// it where it was.
TEST(TerminalSignals, CtrlZSuspendsTheShowAndItGoesOnWhereItWas) {
  if (!std::getenv("WXOWL_BINARY_DIR")) GTEST_SKIP() << "needs WXOWL_BINARY_DIR";
  TempDir drive;
  Pty pty;
  ASSERT_TRUE(pty.Ready());
  pty.Start("", drive.Path(), true);
  ASSERT_TRUE(pty.WaitUntilRunning());
  ASSERT_TRUE(pty.WaitForOutput("\x1b[?2026l")) << "no frame";
  pty.Type("\x1a");
  const std::string stopped = ExpectStoppedWithTheTerminalBack(pty);
  pty.Signal(SIGCONT);
  ASSERT_TRUE(pty.WaitForOutput("\x1b[?2026l", stopped.size())) << "no frame after going on";
  EXPECT_FALSE(pty.ModesKept()) << "the show goes on without its own modes";
  // The first frame after it is the whole screen again, not only what changed since the stop:
  // each of its 80x25 cells written once.
  const std::string resumed = pty.Drain();
  const size_t first = resumed.find("\x1b[?2026h", resumed.find("\x1b[?1049h", stopped.size()));
  const std::string frame = resumed.substr(first, resumed.find("\x1b[?2026l", first) - first);
  int cells = 0;
  for (size_t i = 0; i < frame.size(); ++i) {
    if (frame[i] == '\x1b') {  // CSI, its parameters, its final byte
      for (i += 2; i < frame.size() && !(frame[i] >= 0x40 && frame[i] <= 0x7E);) ++i;
      continue;
    }
    cells += uint8_t(frame[i]) >= 0x20 && (uint8_t(frame[i]) & 0xC0) != 0x80;
  }
  EXPECT_EQ(cells, 80 * 25);
  pty.Signal(SIGTERM);
  EXPECT_EQ(pty.Status(true), 128 + SIGTERM);
  EXPECT_TRUE(pty.ModesKept());
}

}  // namespace

}  // namespace wxowl
