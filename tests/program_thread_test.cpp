// The program on its own thread while a presenter reads the video hardware, as the
// front-ends run it. Built with ThreadSanitizer too, these tests prove the sharing race-free.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/program.h"
#include "machine/program_thread.h"
#include "display/screen_image.h"
#include "vga/vga_view.h"
#include "tests/test_support.h"

namespace wxowl {

namespace {

using namespace std::chrono_literals;

// Reads everything a presenter reads, as fast as it can, until told to stop.
class ReaderThread {
 public:
  explicit ReaderThread(VgaView video)
      : thread_([this, video] {
          while (!stop_.load()) {
            CaptureScreen(video);
            ++frames_;
          }
        }) {}
  ~ReaderThread() {
    stop_.store(true);
    thread_.join();
  }
  int Frames() const { return frames_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> frames_{0};
  std::thread thread_;
};

TEST(ProgramThread, ShowRunsWhileAPresenterReadsAndAbortEndsItAtOnce) {
  auto video = std::make_unique<VgaAdapter>();
  ProgramThread program(RunProgram, *video, "", std::nullopt, nullptr);
  ReaderThread presenter(*video);
  program.Start();
  std::this_thread::sleep_for(400ms);
  EXPECT_FALSE(program.Finished());
  EXPECT_EQ(VgaView(*video).Mode(), VideoHardware::GraphicsMode);
  const auto asked = std::chrono::steady_clock::now();
  program.Abort(255);
  EXPECT_EQ(program.Join(), 255);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 200ms);
  EXPECT_GT(presenter.Frames(), 2);
}

TEST(ProgramThread, ConsoleUtilityRunsToItsEnd) {
  TempDir drive;
  auto video = std::make_unique<VgaAdapter>();
  ProgramThread program(RunProgram, *video, "/?", drive.Path(), nullptr);
  ReaderThread presenter(*video);
  program.Start();
  EXPECT_EQ(program.Join(), 0);
  EXPECT_FALSE(FileExists(drive.File("$$$$$$$$.$$$")));
}

}  // namespace

}  // namespace wxowl
