// The terminal's presenter on its own thread, fed by an adapter as the program feeds it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "hosts/terminal/terminal_presenter.h"
#include "vga/vga_adapter.h"

namespace wxowl {

namespace {

using namespace std::chrono_literals;

// A terminal made smaller while text mode shows and then made whole again: the note at the
// end names the size that cut the text screen, not the size at the end.
TEST(TerminalPresenter, RemembersTheSizeThatCutTheTextScreen) {
  auto video = std::make_unique<VgaAdapter>();
  video->SetVideoMode(VideoHardware::TextMode);
  const int null = ::open("/dev/null", O_WRONLY);
  TerminalPresenter presenter(null, VgaView(*video), {80, 25}, PresenterOptions{});
  presenter.TakeScreen();
  presenter.Start();
  const auto showFor = [&](TerminalSize size) {
    presenter.Resize(size);
    std::this_thread::sleep_for(100ms);  // several frames at 70 a second
  };
  showFor({80, 25});
  EXPECT_FALSE(presenter.TextCut());
  showFor({60, 20});
  showFor({70, 24});
  showFor({80, 25});
  presenter.Stop();
  ::close(null);
  ASSERT_TRUE(presenter.TextCut());
  EXPECT_EQ(presenter.TextCut()->Columns, 60);
  EXPECT_EQ(presenter.TextCut()->Rows, 20);
}

// ---------------------------------------------------------------------------------------------
// The presenter's thread against the program's (run under ThreadSanitizer too)

TEST(TerminalPresenterThreads, FramesFollowTheAdapterWhileTheMainThreadPausesAndResizes) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string written;
  std::thread reader([&] {
    char buffer[65536];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) written.append(buffer, size_t(n));
  });
  auto video = std::make_unique<VgaAdapter>();
  char* environment[] = {nullptr};
  PresenterOptions options;
  options.Depth = ColourDepth::Direct;
  options.Environment = environment;
  {
    TerminalPresenter presenter(fds[1], VgaView(*video), {80, 25, 0, 0}, options);
    video->SetWake([&presenter] { presenter.Changed(); });
    presenter.Start();
    presenter.Stream("C:\\>");
    std::atomic<bool> done{false};
    // The program's side: graphics, a picture, colours changing as fast as it likes, then text.
    std::thread program([&] {
      video->SetVideoMode(VideoHardware::GraphicsMode);
      presenter.TakeScreen();
      for (uint16_t i = 0; i < 64000; i += 7) video->SetFrame(i, uint8_t(i % 5));
      for (int step = 0; !done.load(); ++step) {
        video->SetDacEntry(uint8_t(step % 5), {uint8_t(step % 64), 10, 20});
        video->Settle();
        std::this_thread::sleep_for(1ms);
      }
      video->SetVideoMode(VideoHardware::TextMode);
      for (uint16_t i = 0; i < 4000; i += 2) video->SetText(i, 'x');
      video->Settle();
    });
    std::this_thread::sleep_for(100ms);
    presenter.Resize({100, 30, 8, 16});
    std::this_thread::sleep_for(50ms);
    presenter.Pause();
    std::this_thread::sleep_for(20ms);
    presenter.Resume();
    std::this_thread::sleep_for(100ms);
    done.store(true);
    program.join();
    std::this_thread::sleep_for(50ms);
    presenter.Stop();
    presenter.Finish(false);
  }
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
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
