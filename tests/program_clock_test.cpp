// The program clock that paces the program's delays in every host that runs in real time: the
// threaded hosts and the page.
#include <gtest/gtest.h>

#include "machine/program_clock.h"

using namespace wxowl;

TEST(ProgramClock, DeadlinesFollowEachOtherHoweverLateTheWakeUpsAndStartAfreshAfterAStall) {
  ProgramClock clock(1000);
  EXPECT_DOUBLE_EQ(clock.Delay(1000, 25), 1025);
  // Woken 4 ms late: the next deadline is still 25 ms after the last one.
  EXPECT_DOUBLE_EQ(clock.Delay(1029, 25), 1050);
  // 4,000 bytes of video memory cost 1 ms of bus time, added to the next delay.
  EXPECT_FALSE(clock.Owe(2000));
  EXPECT_TRUE(clock.Owe(2000));
  EXPECT_DOUBLE_EQ(clock.Delay(1050, 0), 1051);
  // Far behind (a stopped machine): the deadlines start again from now.
  EXPECT_DOUBLE_EQ(clock.Delay(5000, 10), 5010);
}
