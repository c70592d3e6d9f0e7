// The presenter of the terminal front-end, on its own thread: console text as it comes while
// the program keeps to the console, then, from its first mode switch on, the video hardware
// on the alternate screen, each frame as the cells that changed: a frame at each change of the
// program (looked for just after its delays end, or at the adapter's wake, which Changed
// takes), at most one a VGA frame.
//
// It alone writes to the terminal while the program runs. Writing blocks only this thread: a
// slow terminal gets fewer frames (each one the video state of its moment) and never holds
// up the program or the keyboard.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hosts/terminal/cell_screen.h"
#include "hosts/terminal/picture.h"
#include "hosts/terminal/terminal_controls.h"
#include "vga/vga_view.h"

namespace wxowl {

struct TerminalSize {
  int Columns = 80, Rows = 25;
  int CellWidth = 0, CellHeight = 0;  // pixels; 0 when the terminal does not say
};

struct PresenterOptions {
  TerminalControls Controls;
  ColourDepth Depth = ColourDepth::Indexed256;
  PictureKind Picture = PictureKind::Quadrants;
  bool FullRepaint = false;  // send every cell of every frame (for comparison)
  char** Environment = nullptr;
};

class TerminalPresenter {
 public:
  TerminalPresenter(int fd, const VgaView& video, TerminalSize size, const PresenterOptions& options);
  ~TerminalPresenter();
  TerminalPresenter(const TerminalPresenter&) = delete;
  TerminalPresenter& operator=(const TerminalPresenter&) = delete;

  void Start();
  // Writes what is pending and stops the thread.
  void Stop();

  // Any thread. Console text, written as it comes until the screen is taken.
  void Stream(std::string_view bytes);
  // From the first mode switch on the screen shows the video hardware.
  void TakeScreen();
  bool ScreenTaken() const { return taken_.load(); }
  void Resize(TerminalSize size);
  // The adapter's wake, from the program thread: the program has settled after a change.
  void Changed();

  // Main thread: a suspension gives the screen back for a while; Resume repaints it all.
  void Pause();
  void Resume();
  // After Stop: leaves the full screen, and puts the final text page (if the program ended in
  // text mode and `keepPage`) into the terminal's own screen, the cursor where the program's
  // stood. Where no page is left, `echoBreak` says ^C for a run that a Ctrl-C ended.
  // `beforePage` runs once the alternate screen is left and before the page is drawn: for a
  // note that should stand above the page.
  void Finish(bool echoBreak, bool keepPage, const std::function<void()>& beforePage = {});

  // The terminal's size when text mode was shown on fewer than its 80x25 cells (the smallest
  // such size), if it ever was.
  std::optional<TerminalSize> TextCut() const;

 private:
  TerminalSize Size();
  void Run();
  void Frame(std::string& out);
  // The start of the VGA frame at which blinking characters next turn on or off.
  std::chrono::steady_clock::time_point NextTextBlink() const;
  void Write(const std::string& bytes);
  std::string LeaveFullScreen() const;

  const int fd_;
  VgaView video_;
  const PresenterOptions options_;
  std::thread thread_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::string stream_;  // console text not yet written
  std::string out_;     // the presenter thread's bytes of one round
  TerminalSize size_;
  bool resized_ = true;
  bool stop_ = false, paused_ = false, writing_ = false, repaint_ = false, changed_ = false;
  std::atomic<bool> taken_{false};

  // The presenter thread's own while it runs; the main thread's while the presenter is paused
  // (Pause waits until it has stopped writing) and once it has stopped (Finish).
  bool fullScreen_ = false;
  bool dead_ = false;  // the terminal is gone (hung up)
  // How much the terminal was seen to hold at most, and the writer's pause when it is full.
  static constexpr int64_t kShortestPauseNs = 50'000, kLongestPauseNs = 4'000'000;
  size_t holds_ = 0;
  int64_t pauseNs_ = 500'000;
  CellScreen screen_;
  PictureRenderer picture_;
  int shownMode_ = -1;
  uint64_t writesSeen_ = 0;  // the adapter's count of memory writes at the last copy
  std::chrono::steady_clock::time_point start_;  // the VGA's frames count from here
  std::vector<uint8_t> pixels_, page_;
  std::vector<Rgb6> dac_, shownDac_;
  uint32_t colours_[256] = {}, textColours_[16] = {};  // the registers of shownDac_ as 0x00RRGGBB
  bool blinkOn_ = true;

  std::atomic<uint32_t> textCut_{0};  // columns << 16 | rows; 0: never
};

}  // namespace wxowl
