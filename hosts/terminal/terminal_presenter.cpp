#include "hosts/terminal/terminal_presenter.h"

#include <poll.h>
#include <time.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <utility>

#include "display/colour.h"
#include "display/screen_fit.h"
#include "display/text_renderer.h"
#include "display/vga_timing.h"
#include "hosts/terminal/terminal_modes.h"
#include "hosts/terminal/text_cells.h"

namespace wxowl {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFramePeriod = std::chrono::nanoseconds(int64_t(1e9 / kVgaFrameHz));
// What a frame costs the terminal is its bytes (tmux parses one in about 37 ns, and the kernel
// passes each on): the frames come no faster than a budget of bytes a second allows, which
// grows as the 0.4th power of the terminal's cells, so that a large terminal, whose frames
// are large, gets fewer of them (each the video state of its moment), and its cost grows with
// its size more slowly than its bytes do: about 0.84 MB a second at 80x25, 1.7 at 200x60, 3.0
// at 400x120.
constexpr double kBudgetScale = 40'000, kBudgetPower = 0.4;
// The soonest the frame after one of `bytes` may follow it in a terminal of `cells`.
std::chrono::nanoseconds FrameSpacing(size_t bytes, int cells) {
  const double budget = kBudgetScale * std::pow(double(std::max(cells, 1)), kBudgetPower);
  return std::max<std::chrono::nanoseconds>(kFramePeriod, std::chrono::nanoseconds(int64_t(double(bytes) * 1e9 / budget)));
}

// How soon the cells that a frame left near their colours are looked at again while the
// picture stands still: CellScreen::kStillFrames such looks give them their own.
constexpr auto kSettle = std::chrono::milliseconds(40);
// The full screen writes its own carriage returns: the terminal's output processing (a newline
// made a carriage return and a line feed) is off while it is on, which spares the kernel a
// look at every byte. The saved modes give it back at the end, whatever the way out.
void OutputProcessing(int fd, bool on) {
  termios modes{};
  if (::tcgetattr(fd, &modes) != 0) return;
  if (on)
    modes.c_oflag |= OPOST;
  else
    modes.c_oflag &= ~tcflag_t(OPOST);
  ::tcsetattr(fd, TCSANOW, &modes);
}

// Deletes the one kitty image the picture uses.
constexpr char kKittyDelete[] = "\x1b_Ga=d,d=I,i=1,q=2\x1b\\";

}  // namespace

TerminalPresenter::TerminalPresenter(int fd, const VgaView& video, TerminalSize size,
                                     const PresenterOptions& options)
    : fd_(fd),
      video_(video),
      options_(options),
      size_(size),
      screen_(options.Depth, options.Controls),
      picture_(options.Picture, options.Depth, options.Environment),
      pixels_(VideoHardware::ShownPixels),
      page_(VideoHardware::TextPageBytes),
      dac_(256),
      shownDac_(256) {
  screen_.SetFrugal(!options.FullRepaint);
}

TerminalPresenter::~TerminalPresenter() { Stop(); }

void TerminalPresenter::Start() {
  start_ = Clock::now();
  thread_ = std::thread([this] { Run(); });
}

void TerminalPresenter::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TerminalPresenter::Stream(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    stream_ += bytes;
  }
  wake_.notify_all();
}

void TerminalPresenter::TakeScreen() {
  taken_.store(true);
  wake_.notify_all();
}

void TerminalPresenter::Resize(TerminalSize size) {
  {
    std::lock_guard lock(mutex_);
    size_ = size;
    resized_ = true;
  }
  wake_.notify_all();
}

TerminalSize TerminalPresenter::Size() {
  std::lock_guard lock(mutex_);
  return size_;
}

void TerminalPresenter::Pause() {
  std::unique_lock lock(mutex_);
  paused_ = true;
  wake_.wait(lock, [this] { return !writing_; });
  // The thread writes no more until Resume: the terminal may be handed back.
  if (fullScreen_) {
    Write(LeaveFullScreen());
    OutputProcessing(fd_, true);
  }
  TerminalModes::SetFullScreen(false);
}

void TerminalPresenter::Resume() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
    repaint_ = true;
  }
  wake_.notify_all();
}

std::string TerminalPresenter::LeaveFullScreen() const {
  const std::string leave = wxowl::LeaveFullScreen(options_.Controls);
  return picture_.Kind() == PictureKind::Kitty ? kKittyDelete + leave : leave;
}

void TerminalPresenter::Changed() {
  {
    std::lock_guard lock(mutex_);
    changed_ = true;
  }
  wake_.notify_all();
}

void TerminalPresenter::Run() {
  // `next`: the soonest the next frame may come, a VGA frame after the last. `due`: when it is
  // to come; max() while the presenter sleeps until the program settles after a change.
  Clock::time_point next = Clock::now(), due = next;
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto ready = [this] {
      return stop_ ||
             (!paused_ && (changed_ || resized_ || !stream_.empty() || repaint_ || (taken_.load() && !fullScreen_)));
    };
    if (due == Clock::time_point::max())
      wake_.wait(lock, ready);
    else
      wake_.wait_until(lock, due, ready);
    if (paused_ && !stop_) {
      wake_.wait(lock, [this] { return !paused_ || stop_; });
      continue;
    }
    // The bytes of this round, in a buffer kept from round to round for its room.
    std::string& out = out_;
    out.clear();
    out.swap(stream_);
    const bool stopping = stop_;
    const TerminalSize size = size_;
    bool resized = std::exchange(resized_, false);
    const bool repaint = std::exchange(repaint_, false);
    if (std::exchange(changed_, false)) due = std::min(due, next);
    writing_ = true;
    lock.unlock();

    const Clock::time_point now = Clock::now();
    if (taken_.load() && !stopping) {
      if (!fullScreen_ || repaint) {
        TerminalModes::SetFullScreen(true);
        out += EnterFullScreen(options_.Controls);
        OutputProcessing(fd_, false);
        fullScreen_ = true;
        resized = true;
        // The frames count from the taking of the screen, not from the last look before it
        // (up to 100 ms ago), so that the second frame is not held back.
        next = now;
      }
      if (resized) {
        screen_.Resize(size.Columns, size.Rows);
        picture_.Layout(size.Columns, size.Rows, size.CellWidth, size.CellHeight);
        shownMode_ = -1;
      }
      if (now >= due || resized) {
        const size_t before = out.size();
        Frame(out);
        // A slow terminal that took longer than that to read the frame gets the next one at
        // once, with the video state of its own moment: the frames missed are dropped.
        next = now + (options_.FullRepaint ? kFramePeriod : FrameSpacing(out.size() - before, size.Columns * size.Rows));
        // Then the presenter sleeps until the program's next change (just after its delay, or
        // at its wake), in text mode no later than the characters' next blink step; a change
        // during the frame is shown at `next`.
        due = video_.SleepUntilChanged(next);
        // Cells left near their colours while they moved get their own once they stand still.
        if (screen_.Owes()) due = std::min(due, std::max(next, now + kSettle));
        if (shownMode_ == VideoHardware::TextMode) due = std::min(due, NextTextBlink());
      }
    } else {
      due = now + std::chrono::milliseconds(100);
    }
    if (!out.empty()) Write(out);

    lock.lock();
    writing_ = false;
    wake_.notify_all();
    if (stopping) break;
  }
}

Clock::time_point TerminalPresenter::NextTextBlink() const {
  const uint64_t frame = VgaFrameAt((Clock::now() - start_).count());
  return start_ + std::chrono::nanoseconds(VgaFrameStartNs(NextBlinkStep(frame, kAttributeBlinkFrames)));
}

void TerminalPresenter::Frame(std::string& out) {
  // Any change from here on is seen at the next frame (SleepUntilChanged says so).
  video_.TakeChanged();
  const uint8_t mode = video_.Mode();
  const bool modeChanged = mode != shownMode_;
  if (modeChanged) {
    if (shownMode_ == VideoHardware::GraphicsMode && picture_.Kind() == PictureKind::Kitty) out += kKittyDelete;
    out += "\x1b[0m\x1b[2J";
    screen_.Forget();
    shownMode_ = mode;
    // Around the picture or the page, which every frame draws anew, the border stays.
    std::fill(screen_.Next().begin(), screen_.Next().end(),
              TerminalCell{U' ', 0, CellColour(options_.Depth, kBorderColour)});
  }
  const bool again = modeChanged || options_.FullRepaint;
  if (options_.FullRepaint) screen_.Forget();

  // Video memory is copied only after a write, the registers expanded only when they changed:
  // most frames of the show change a few registers and nothing else.
  // The count is read before the copy: a write during the copy is seen again at the next frame.
  const uint64_t writes = video_.MemoryWrites();
  const bool written = writes != writesSeen_ || modeChanged;
  writesSeen_ = writes;
  video_.CopyDac(dac_.data());
  const bool recoloured = modeChanged || !std::equal(dac_.begin(), dac_.end(), shownDac_.begin());
  if (recoloured) {
    shownDac_ = dac_;
    PackPalette(dac_.data(), colours_);
    PackTextColours(dac_.data(), textColours_);
  }
  std::string image;
  TerminalCursor cursor;
  if (mode == VideoHardware::GraphicsMode) {
    if (written) video_.CopyShownPixels(pixels_.data());
    if (written || recoloured || again)
      picture_.Draw(pixels_.data(), written, colours_, screen_, again, image);
    else if (!screen_.Owes())
      return;
  } else {
    const bool blinkOn = AttributeBlinkOn(VgaFrameAt((Clock::now() - start_).count()));
    if (written || recoloured || again || blinkOn != blinkOn_) {
      if (written) video_.CopyTextPage(page_.data());
      DrawTextPage(page_.data(), textColours_, blinkOn, screen_);
      blinkOn_ = blinkOn;
    }
    cursor = TextCursor(video_, screen_.Columns(), screen_.Rows());
    if (screen_.Columns() < VideoHardware::TextColumns || screen_.Rows() < VideoHardware::TextRows) {
      const std::optional<TerminalSize> before = TextCut();
      if (!before || screen_.Columns() * screen_.Rows() < before->Columns * before->Rows)
        textCut_.store(uint32_t(screen_.Columns()) << 16 | uint32_t(screen_.Rows()));
    }
  }
  // One synchronised update, where the terminal offers it: no half-drawn frame is seen.
  const size_t start = out.size();
  out += "\x1b[?2026h";
  const size_t body = out.size();
  screen_.Present(cursor, out);
  if (!image.empty()) {
    out += image;
    screen_.LoseCursor();
  }
  if (out.size() == body) {
    out.resize(start);
    return;
  }
  out += "\x1b[?2026l";
}

void TerminalPresenter::Write(const std::string& bytes) {
  // A frame is mostly more than the pseudo-terminal holds (about 18 KB), and the terminal reads
  // it 4 KB at a time: woken at each read, the writer would sleep and wake a hundred times a
  // frame. Once it is full, the writer pauses instead while the terminal takes about half of
  // what it holds, the pause learnt from how much each write after one finds room for: shorter
  // when the terminal took nearly all (it may have waited for more), longer when it took little.
  size_t done = 0;
  bool paused = false;
  while (!dead_ && done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += size_t(n);
      holds_ = std::max(holds_, size_t(n));
      if (done == bytes.size()) break;
      if (paused) {
        if (size_t(n) * 4 >= holds_ * 3)
          pauseNs_ = pauseNs_ / 2;
        else if (size_t(n) * 3 < holds_)
          pauseNs_ = pauseNs_ * 5 / 4;
        pauseNs_ = std::clamp<int64_t>(pauseNs_, kShortestPauseNs, kLongestPauseNs);
      }
      paused = false;
    } else if (n < 0 && errno == EAGAIN) {
      if (paused) {
        // Still no room after a pause: the terminal is not reading; wait for it.
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, 100);
        paused = false;
        continue;
      }
    } else if (!(n < 0 && errno == EINTR)) {
      dead_ = true;  // hung up: nobody is looking any more
      break;
    } else {
      continue;
    }
    const timespec pause{0, long(pauseNs_)};
    ::nanosleep(&pause, nullptr);
    paused = true;
  }
}

std::optional<TerminalSize> TerminalPresenter::TextCut() const {
  const uint32_t cut = textCut_.load();
  if (cut == 0) return std::nullopt;
  return TerminalSize{int(cut >> 16), int(cut & 0xFFFF)};
}

void TerminalPresenter::Finish(bool echoBreak, bool keepPage, const std::function<void()>& beforePage) {
  const TerminalSize size = Size();
  std::string out;
  if (fullScreen_) {
    Write(LeaveFullScreen());
    if (beforePage) beforePage();
    if (keepPage && video_.Mode() == VideoHardware::TextMode) {
      // The shell's lines go up into the scrollback, and the page stands where DOS had it
      // (without the alternate screen they are gone already: the show cleared them).
      if (options_.Controls.AlternateScreen)
        out += "\x1b[" + std::to_string(size.Rows) + ";1H" + std::string(size_t(size.Rows), '\n');
      video_.CopyTextPage(page_.data());
      video_.CopyDac(dac_.data());
      PackTextColours(dac_.data(), textColours_);
      out += FinalPage(page_.data(), textColours_, options_.Depth, size.Columns, size.Rows, video_.Cursor().Column,
                       video_.Cursor().Row);
    } else if (echoBreak) {
      out += "^C\n";
    }
  } else {
    out += "\x1b[0m";
    if (echoBreak) out += "^C\n";
    Write(out);
    out.clear();
    if (beforePage) beforePage();
  }
  if (fullScreen_) OutputProcessing(fd_, true);
  Write(out);
  TerminalModes::SetFullScreen(false);
}

}  // namespace wxowl
