// The terminal's presenter on its own thread, fed by an adapter as the program feeds it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "hosts/terminal/terminal_presenter.h"
#include "tests/test_support.h"
#include "vga/vga_adapter.h"

namespace wxowl {

namespace {

using namespace std::chrono_literals;

// What a presenter writes, read from a pipe on a thread of its own, for a test to wait on.
class PresenterOutput {
 public:
  PresenterOutput() {
    if (::pipe(fds_) != 0) return;
    reader_ = std::thread([this] {
      char buffer[65536];
      for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) {
        std::lock_guard lock(mutex_);
        written_.append(buffer, size_t(n));
        grown_.notify_all();
      }
    });
  }
  ~PresenterOutput() { Finish(); }
  int Descriptor() const { return fds_[1]; }

  // Until what has been written satisfies `ready`, for up to kPatience; whether it did.
  bool WaitFor(const std::function<bool(const std::string&)>& ready) {
    std::unique_lock lock(mutex_);
    return grown_.wait_for(lock, kPatience, [&] { return ready(written_); });
  }
  std::string Written() {
    std::lock_guard lock(mutex_);
    return written_;
  }
  // Everything written, once the presenter has done.
  std::string Finish() {
    if (fds_[1] >= 0) ::close(std::exchange(fds_[1], -1));
    if (reader_.joinable()) reader_.join();
    if (fds_[0] >= 0) ::close(std::exchange(fds_[0], -1));
    return written_;
  }

 private:
  int fds_[2] = {-1, -1};
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable grown_;
  std::string written_;
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A terminal made smaller while text mode shows and then made whole again: the note at the
// end names the size that cut the text screen, not the size at the end.
TEST(TerminalPresenter, RemembersTheSizeThatCutTheTextScreen) {
  auto video = std::make_unique<VgaAdapter>();
  video->SetVideoMode(VideoHardware::TextMode);
  // Letters at the start of rows 20, 24 and 25 say how many rows a frame showed.
  video->SetText((19 * 80) * 2, 'T');
  video->SetText((23 * 80) * 2, 'X');
  video->SetText((24 * 80) * 2, 'Y');
  const auto rowsShown = [](const std::string& out) {
    // The last whole frame; nothing changes on the page but the size, so each is a resize's.
    const size_t end = out.rfind("\x1b[?2026l"), start = out.rfind("\x1b[?2026h", end);
    if (end == std::string::npos || start == std::string::npos) return 0;
    const std::string frame = out.substr(start, end - start);
    return frame.find('Y') != std::string::npos ? 25 : frame.find('X') != std::string::npos ? 24
           : frame.find('T') != std::string::npos                                        ? 20
                                                                                         : 0;
  };
  PresenterOutput output;
  TerminalPresenter presenter(output.Descriptor(), VgaView(*video), {80, 25}, PresenterOptions{});
  presenter.TakeScreen();
  presenter.Start();
  const auto show = [&](TerminalSize size) {
    presenter.Resize(size);
    EXPECT_TRUE(output.WaitFor([&](const std::string& out) { return rowsShown(out) == size.Rows; }))
        << "no frame of " << size.Columns << "x" << size.Rows;
  };
  show({80, 25});
  EXPECT_FALSE(presenter.TextCut());
  show({60, 20});
  show({70, 24});
  show({80, 25});
  presenter.Stop();
  ASSERT_TRUE(presenter.TextCut());
  EXPECT_EQ(presenter.TextCut()->Columns, 60);
  EXPECT_EQ(presenter.TextCut()->Rows, 20);
}

// ---------------------------------------------------------------------------------------------
// The presenter's thread against the program's (run under ThreadSanitizer too)

TEST(TerminalPresenterThreads, FramesFollowTheAdapterWhileTheMainThreadPausesAndResizes) {
  PresenterOutput output;
  auto video = std::make_unique<VgaAdapter>();
  char* environment[] = {nullptr};
  PresenterOptions options;
  options.Depth = ColourDepth::Direct;
  options.Environment = environment;
  {
    TerminalPresenter presenter(output.Descriptor(), VgaView(*video), {80, 25, 0, 0}, options);
    video->SetWake([&presenter] { presenter.Changed(); });
    presenter.Start();
    presenter.Stream("C:\\>");
    std::atomic<bool> done{false};
    std::atomic<int> steps{0};
    // The program's side: graphics, a picture, colours changing as fast as it likes, then text.
    std::thread program([&] {
      video->SetVideoMode(VideoHardware::GraphicsMode);
      presenter.TakeScreen();
      for (uint16_t i = 0; i < 64000; i += 7) video->SetFrame(i, uint8_t(i % 5));
      for (int step = 0; !done.load(); ++step) {
        video->SetDacEntry(uint8_t(step % 5), {uint8_t(step % 64), 10, 20});
        video->Settle();
        steps.store(step);
        std::this_thread::sleep_for(1ms);
      }
      video->SetVideoMode(VideoHardware::TextMode);
      for (uint16_t i = 0; i < 4000; i += 2) video->SetText(i, 'x');
      video->Settle();
    });
    // Frames of the picture, then more of them at a new size.
    const auto frames = [](const std::string& out) { return Count(out, "\x1b[?2026l"); };
    EXPECT_TRUE(output.WaitFor([&](const std::string& out) { return frames(out) >= 2; }));
    presenter.Resize({100, 30, 8, 16});
    const size_t before = frames(output.Written());
    EXPECT_TRUE(output.WaitFor([&](const std::string& out) { return frames(out) >= before + 2; }));
    // The program goes on while the screen is the shell's.
    presenter.Pause();
    const int paused = steps.load();
    EXPECT_TRUE(WaitFor([&] { return steps.load() >= paused + 10; }));
    presenter.Resume();
    EXPECT_TRUE(output.WaitFor([](const std::string& out) {
      const size_t left = out.find("\x1b[?1049l"), again = left == std::string::npos ? left : out.find("\x1b[?1049h", left);
      return again != std::string::npos && out.find("\x1b[?2026l", again) != std::string::npos;
    })) << "no frame after the pause";
    done.store(true);
    program.join();
    EXPECT_TRUE(output.WaitFor([](const std::string& out) { return out.find("xxxxxxxx") != std::string::npos; }))
        << "no text page";
    presenter.Stop();
    presenter.Finish(false, true);
  }
  const std::string written = output.Finish();
  const size_t full = written.find("\x1b[?1049h");
  ASSERT_NE(full, std::string::npos);
  EXPECT_LT(written.find("C:\\>"), full) << "the console text before the screen is taken";
  const size_t resumed = written.find("\x1b[?1049h", written.find("\x1b[?1049l"));
  ASSERT_NE(resumed, std::string::npos) << "the full screen again after the pause";
  EXPECT_NE(written.find("\x1b[?2026l", resumed), std::string::npos) << "frames after the pause";
  EXPECT_NE(written.find("xxxxxxxx"), std::string::npos) << "the text page at the end";
}

}  // namespace

}  // namespace wxowl
