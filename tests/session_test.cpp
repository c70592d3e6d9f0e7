// The real-time session's one rule for Ctrl-C, which every front-end of wx-owl follows.
#include <gtest/gtest.h>

#include <atomic>

#include "hosts/session/real_time_session.h"

namespace wxowl {

namespace {

// Delays until the run is ended from outside; it never polls a key nor writes, so a
// Ctrl-Break stays pending.
void Waits(MachineServices& services, VideoHardware&) {
  for (;;) services.DelayMs(10);
}

void EndsAtOnce(MachineServices& services, VideoHardware&) { services.ExitProgram(3); }

}  // namespace

TEST(RealTimeSession, CtrlCBreaksThenEndsTheRunThenTheFrontEnd) {
  FrontEndArgs args;
  args.Volume = 0;
  std::atomic<int> frontEndEnds{0};
  {
    args.Entry = Waits;
    RealTimeSession session(args);
    EXPECT_EQ(session.Speaker(), nullptr) << "silence chosen opens no sound card";
    session.Start({}, session.Speaker(), [&] { ++frontEndEnds; });
    session.CtrlC();
    EXPECT_TRUE(session.Program().BreakPending());
    EXPECT_EQ(frontEndEnds.load(), 0);
    // A second while the first is pending ends the run at once, and the front-end with it.
    session.CtrlC();
    EXPECT_TRUE(session.EndedByCtrlC());
    EXPECT_EQ(frontEndEnds.load(), 1);
    EXPECT_EQ(session.Finish(), 255);
  }
  // After the program's own end, Ctrl-C ends the front-end and leaves the program's status.
  frontEndEnds = 0;
  args.Entry = EndsAtOnce;
  RealTimeSession session(args);
  session.Start({}, nullptr, [&] { ++frontEndEnds; });
  EXPECT_EQ(session.Finish(), 3);
  session.CtrlC();
  EXPECT_EQ(frontEndEnds.load(), 1);
  EXPECT_FALSE(session.EndedByCtrlC());
}

}  // namespace wxowl
