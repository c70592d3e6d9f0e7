// The program on its own thread while a presenter reads the video hardware, as the
// front-ends run it. Built with ThreadSanitizer too, these tests prove the sharing race-free.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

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

// A presenter as the front-ends have one: after each look it sleeps until the program's next
// change, looking by itself just after a delay or woken when the program settles after a
// change. It keeps the text page of its last look.
class SleepingPresenter {
 public:
  SleepingPresenter(VgaAdapter& video, const ProgramThread& program) : video_(video), program_(program) {
    video.SetWake([this] {
      {
        std::lock_guard lock(mutex_);
        if (!program_.Finished()) ++wakesBeforeEnd_;
        woken_ = true;
      }
      wake_.notify_all();
    });
    thread_ = std::thread([this] { Run(); });
  }
  ~SleepingPresenter() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    video_.SetWake({});
  }
  int Looks() {
    std::lock_guard lock(mutex_);
    return looks_;
  }
  int WakesBeforeEnd() {
    std::lock_guard lock(mutex_);
    return wakesBeforeEnd_;
  }
  std::vector<uint8_t> Page() {
    std::lock_guard lock(mutex_);
    return page_;
  }

 private:
  void Run() {
    const VgaView view(video_);
    std::vector<uint8_t> page(VideoHardware::TextPageBytes);
    std::unique_lock lock(mutex_);
    while (!stop_) {
      lock.unlock();
      view.TakeChanged();
      view.CopyTextPage(page.data());
      // A change during the look is looked at again a refresh later.
      const auto look = view.SleepUntilChanged(std::chrono::steady_clock::now() + 14ms);
      lock.lock();
      page_ = page;
      ++looks_;
      if (look == std::chrono::steady_clock::time_point::max())
        wake_.wait(lock, [this] { return woken_ || stop_; });
      else
        wake_.wait_until(lock, look, [this] { return woken_ || stop_; });
      woken_ = false;
    }
  }

  VgaAdapter& video_;
  const ProgramThread& program_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false, stop_ = false;
  int looks_ = 0, wakesBeforeEnd_ = 0;
  std::vector<uint8_t> page_;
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

TEST(ProgramThread, ASleepingPresenterLooksOnceAFrameOfTheShowAndNotPerWrite) {
  auto video = std::make_unique<VgaAdapter>();
  std::atomic<int> delays{0};
  ProgramThread program(RunProgram, *video, "", std::nullopt, nullptr, [&](const ServiceEvent& event, const Machine&) {
    if (event.Op == EventOp::DelayMs) ++delays;
  });
  SleepingPresenter presenter(*video, program);
  program.Start();
  std::this_thread::sleep_for(500ms);
  program.Abort(255);
  program.Join();
  // Each frame of the glow writes hundreds of colour registers and then waits: a look each (two
  // where the program was late and its change came after the look), never one a write.
  EXPECT_GE(presenter.Looks(), 5);
  EXPECT_LE(presenter.Looks(), 2 * delays.load() + 2);
}

TEST(ProgramThread, ConsoleUtilityRunsToItsEnd) {
  TempDir drive;
  auto video = std::make_unique<VgaAdapter>();
  ProgramThread program(RunProgram, *video, "/?", drive.Path(), nullptr);
  ReaderThread reader(*video);
  SleepingPresenter presenter(*video, program);
  program.Start();
  EXPECT_EQ(program.Join(), 0);
  EXPECT_FALSE(FileExists(drive.File("$$$$$$$$.$$$")));
  // The utility never waits: its disk calls and its end are where a sleeping presenter is
  // woken, so its lines are seen while it works and its last page once it has ended.
  EXPECT_GE(presenter.WakesBeforeEnd(), 1);
  std::vector<uint8_t> page(VideoHardware::TextPageBytes);
  VgaView(*video).CopyTextPage(page.data());
  for (int i = 0; i < 100 && presenter.Page() != page; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(presenter.Page() == page) << "the page the utility leaves";
}

}  // namespace

}  // namespace wxowl
