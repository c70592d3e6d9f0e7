// Programs started through os/child_process.h: a descriptor handed over at the number asked
// for, and the end by signal that ends every program still running without a lock.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "os/child_process.h"
#include "tests/test_support.h"

namespace wxowl {
namespace {

using namespace std::chrono_literals;

// Beside its two input pipes (0 and 3), the program gets an open file as its descriptor 4 and
// writes there what it reads from both.
TEST(ChildProcesses, AGivenDescriptorIsTheProgramsAtItsNumber) {
  TempDir dir;
  const int file = ::open(dir.File("out").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start({"sh", "-c", "cat >&4; cat <&3 >&4"}, {0, 3}, error, {{file, 4}}))
      << error;
  ::close(file);  // the program's copy is its own
  EXPECT_EQ(child.Write(0, "frames,", 7, 10s), ChildProcess::Written::All);
  child.CloseInput(0);
  EXPECT_EQ(child.Write(1, "sound", 5, 10s), ChildProcess::Written::All);
  child.CloseInput(1);
  EXPECT_EQ(child.Wait(), 0) << child.ErrorOutput();
  EXPECT_EQ(ReadFile(dir.File("out")), "frames,sound");
}

// Whether process `pid` has ended: gone, or dead and not yet reaped by its new parent.
bool Ended(const std::string& pid) {
  const std::string stat = ReadFile("/proc/" + pid + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || stat.compare(close, 4, ") Z ") == 0;
}

// An end by signal ends each program at once with what it started; a program waited for
// hands its entry back, so that more programs in turn than the table holds are all ended.
TEST(ChildProcesses, AnEndBySignalEndsEveryProgramAndWhatItStarted) {
  TempDir dir;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const std::string pids = dir.File("pid" + std::to_string(round));
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start({"sh", "-c", "sleep 1000 & echo $! >" + pids + "; wait"}, {}, error)) << error;
    ASSERT_TRUE(WaitFor([&] { return ReadFile(pids).find('\n') != std::string::npos; })) << "it says what it started";
    EndChildProcesses();
    ASSERT_EQ(child.WaitFor(20s), std::optional<int>(-1)) << "ended by its signal";
    const std::string started = ReadFile(pids).substr(0, ReadFile(pids).find('\n'));
    EXPECT_TRUE(WaitFor([&] { return Ended(started); })) << "what it started is ended with it";
  }
}

}  // namespace
}  // namespace wxowl
