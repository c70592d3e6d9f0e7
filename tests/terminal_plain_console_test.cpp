// The plain console of the terminal front-end: wx-owl with its output on a terminal and its input
// from elsewhere.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "tests/pty.h"
#include "tests/test_support.h"

namespace wxowl {

namespace {

// In the plain console (standard input no terminal, output a terminal) Ctrl-C is Ctrl-Break,
// as everywhere: "^C" at the next console output and status 255. The terminal holds its
// output back until the signal has been taken, so that the utility cannot finish first.
TEST(PlainConsole, CtrlCIsCtrlBreak) {
  if (!std::getenv("WXOWL_BINARY_DIR")) GTEST_SKIP() << "needs WXOWL_BINARY_DIR";
  TempDir drive;
  Pty pty;
  ASSERT_TRUE(pty.Ready());
  pty.Fill();
  pty.Start("/?", drive.Path(), false);
  ASSERT_TRUE(pty.WaitUntilRunning());
  pty.Signal(SIGINT);
  ASSERT_TRUE(pty.WaitUntilTaken(SIGINT));
  EXPECT_EQ(pty.Status(true), 255);
  const std::string out = pty.Drain();
  EXPECT_NE(out.find("^C"), std::string::npos) << out.substr(out.find_first_not_of('.'));
  EXPECT_EQ(out.find("over and over."), std::string::npos);
}

// Output on a terminal but input from elsewhere: the show, which needs keys, says so.
TEST(PlainConsole, WithoutATerminalForKeysTheShowSaysWhy) {
  if (!std::getenv("WXOWL_BINARY_DIR")) GTEST_SKIP() << "needs WXOWL_BINARY_DIR";
  TempDir drive;
  Pty pty;
  ASSERT_TRUE(pty.Ready());
  pty.Start("", drive.Path(), false, drive.File("stderr"));
  EXPECT_EQ(pty.Status(true), 1);
  EXPECT_EQ(ReadFile(drive.File("stderr")),
            "wx-owl: the show cannot play in a terminal here (WXOWL_FRONTEND=terminal): standard input is no "
            "terminal, and the show needs one for its keys; use wx-owl-capture to record the show headless\n");
}

}  // namespace

}  // namespace wxowl
