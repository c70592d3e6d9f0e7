// The Windows window: the program on its own thread (the real-time session), the screen shown
// as a VGA monitor would show it through GDI, the speaker through Windows' sound, and the
// keyboard like a PC's.
//
// The window's messages stay on this, the main thread. It sleeps until a message, a wake from
// the program thread (a change of the adapter, the program's end, a Ctrl-C) or the presenter's
// next due frame. While Windows runs a loop of its own (the window dragged or resized, its
// menu open), a timer keeps the frames coming.
#include "hosts/windows/windows_front_end.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "display/vga_timing.h"
#include "display/window_presenter.h"
#include "hosts/recorder/capture_folder.h"
#include "hosts/recorder/picture_file.h"
#include "hosts/session/real_time_session.h"
#include "hosts/session/window_title.h"
#include "hosts/windows/gdi_canvas.h"
#include "hosts/windows/main_window.h"
#include "hosts/windows/windows_keys.h"

namespace wxowl {

namespace {

using Clock = std::chrono::steady_clock;

class WindowsFrontEnd {
 public:
  WindowsFrontEnd(MainWindow& window, const FrontEndArgs& args)
      : window_(window),
        canvasOwned_(std::make_unique<GdiCanvas>(window.Handle())),
        canvas_(canvasOwned_.get()),
        presenter_(std::move(canvasOwned_), RefreshHz()),
        wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
        session_(args) {
    // From the program thread.
    session_.Video().SetWake([this] {
      changed_.store(true);
      SetEvent(wake_);
    });
  }
  ~WindowsFrontEnd() { CloseHandle(wake_); }

  // What the window's messages do while the show runs.
  std::optional<LRESULT> Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_CLOSE:
        closed_ = true;
        return 0;
      case WM_SIZE:
        presenter_.Redraw();
        return std::nullopt;
      case WM_ERASEBKGND:
        return 1;  // the picture covers the whole window, borders and all
      case WM_PAINT: {
        PAINTSTRUCT paint;
        if (HDC dc = BeginPaint(window_.Handle(), &paint)) {
          canvas_->Paint(dc, paint.rcPaint);
          EndPaint(window_.Handle(), &paint);
        }
        return 0;
      }
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        // Alt+F4 is Windows' own: it closes the window.
        if (wParam == VK_F4 && message == WM_SYSKEYDOWN) return std::nullopt;
        Key(KeyOfMessage(wParam, lParam));
        return 0;
      case WM_SYSCHAR:
        return 0;  // no beep for Alt and a letter: the keys go to the program
      case WM_SYSCOMMAND:
        // Alt or F10 alone would put the keyboard into the window menu's loop.
        if ((wParam & 0xFFF0) == SC_KEYMENU) return 0;
        return std::nullopt;
      case WM_ENTERSIZEMOVE:
      case WM_ENTERMENULOOP:
        SetTimer(window_.Handle(), kModalTimer, USER_TIMER_MINIMUM, nullptr);
        return std::nullopt;
      case WM_EXITSIZEMOVE:
      case WM_EXITMENULOOP:
        KillTimer(window_.Handle(), kModalTimer);
        return std::nullopt;
      case WM_TIMER:
        if (wParam == kModalTimer) Step(NextLook(Clock::now()));
        return 0;
      default:
        return std::nullopt;
    }
  }

  int Run() {
    // The glow polls for a key until one comes: a poll that finds none means the show waits.
    // Ctrl-C that ends the front-end (a second Ctrl-C, or one from the console that started
    // the window) closes the window.
    session_.Start(
        [this](const ServiceEvent& event, const Machine&) {
          if (event.Op == EventOp::ExitProgram) {
            exiting_.store(true);
            SetEvent(wake_);
          }
          if (event.Op != EventOp::KeyAvailable) return;
          const EventField* result = event.Find("result");
          waitingForKey_.store(result && !result->Int);
        },
        session_.Speaker(),
        [this] {
          PostMessageW(window_.Handle(), WM_CLOSE, 0, 0);
          SetEvent(wake_);
        });
    while (!closed_ && !(ended_ && dismissed_)) {
      const Clock::time_point due = NextLook(Clock::now() + kEndWatch);
      Wait(due);
      Step(due);
    }
    KillTimer(window_.Handle(), kModalTimer);
    return session_.FinishWindow(closed_);
  }

 private:
  static constexpr auto kEndWatch = std::chrono::milliseconds(5);
  static constexpr UINT_PTR kModalTimer = 1;

  // The monitor's refresh rate; a frame is presented no more often than that.
  double RefreshHz() const {
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1)
      return mode.dmDisplayFrequency;
    return kVgaFrameHz;
  }

  // Sleeps until `deadline`, a wake or a message, then handles every message waiting.
  void Wait(Clock::time_point deadline) {
    DWORD timeout = INFINITE;
    if (deadline != Clock::time_point::max()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      timeout = DWORD(std::clamp<long long>(left, 0, 24 * 3600 * 1000));
    }
    MsgWaitForMultipleObjectsEx(1, &wake_, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) closed_ = true;
      DispatchMessageW(&message);
    }
  }

  // When to look next: the presenter's next frame, and between the program's last call and
  // the end of its thread, by `endWatch`, to see the end.
  Clock::time_point NextLook(Clock::time_point endWatch) const {
    const Clock::time_point frame = presenter_.Deadline();
    return exiting_.load() && !ended_ ? std::min(frame, endWatch) : frame;
  }

  // Shows what is due by `due` or by the presenter's own deadline.
  void Step(Clock::time_point due) {
    if (changed_.exchange(false)) presenter_.Changed();
    if (closed_ || Clock::now() < std::min(due, presenter_.Deadline())) return;
    // Whether the program has ended is read before the frame, so that its last screen is shown.
    const bool finished = session_.Program().Finished();
    presenter_.Frame(VgaView(session_.Video()));
    ended_ = finished;
    ShowState();
  }

  // The title tells what the show waits for, and that it is muted while it is.
  void ShowState() {
    std::string title = WindowTitle("", muted_, ended_, waitingForKey_.load());
    if (title == title_) return;
    title_ = std::move(title);
    window_.SetTitle(title_);
  }

  void Key(const WindowsKey& key) {
    const KeyModifiers held = HeldModifiers();
    if ((held.Alt && key.VirtualKey == VK_RETURN) || key.VirtualKey == VK_F11) {
      window_.ToggleFullscreen();
      presenter_.Redraw();
      return;
    }
    if (held.Ctrl && key.VirtualKey == VK_F5) {
      std::fprintf(stderr, "%s\n", SaveNumberedPicture(CaptureFolder(), presenter_.Snapshot().Image()).c_str());
      std::fflush(stderr);
      return;
    }
    if (held.Ctrl && key.VirtualKey == VK_F8) {
      muted_ = !muted_;
      session_.Mute(muted_);
      ShowState();
      return;
    }
    const std::optional<BiosKey> bios = ToBiosKey(key, held);
    if (ended_) {
      // The program has returned; a key puts the monitor away.
      if (bios) dismissed_ = true;
      return;
    }
    if (IsCtrlBreak(key, held)) {
      session_.CtrlC();
      return;
    }
    if (bios) session_.Program().PushKey(bios->Code, bios->Scan);
  }

  MainWindow& window_;
  std::unique_ptr<GdiCanvas> canvasOwned_;  // handed to the presenter
  GdiCanvas* canvas_;
  WindowPresenter presenter_;
  HANDLE wake_;
  // Set by the program thread: the adapter has changed; the program has made its last call.
  std::atomic<bool> changed_{false}, exiting_{false};
  std::atomic<bool> waitingForKey_{false};
  RealTimeSession session_;
  bool closed_ = false, ended_ = false, dismissed_ = false, muted_ = false;
  std::string title_ = "WX-OWL";
};

}  // namespace

int RunWindowsFrontEnd(const FrontEndArgs& args, std::string& whyNot) {
  MainWindow window;
  std::unique_ptr<WindowsFrontEnd> frontEnd;
  // The window's messages reach the front-end once it is made; until then Windows handles them.
  auto handler = [&frontEnd](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    return frontEnd ? frontEnd->Handle(message, wParam, lParam) : std::nullopt;
  };
  if (!window.Open(args.WindowWidth, args.WindowHeight, args.Fullscreen, handler, whyNot)) return kNoWindow;
  frontEnd = std::make_unique<WindowsFrontEnd>(window, args);
  const int status = frontEnd->Run();
  frontEnd.reset();
  return status;
}

}  // namespace wxowl
