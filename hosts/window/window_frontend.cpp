// The window front-end: the program on its own thread, the screen shown as a VGA monitor
// would show it, the speaker through the sound card, and the keyboard like a PC's.
//
// SDL's video and events stay on this, the main thread. It sleeps until an event of the
// window, a wake from the program thread (a change of the adapter, the program's end, an
// interrupt) or the presenter's next due frame.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "display/screen_fit.h"
#include "display/vga_timing.h"
#include "display/window_presenter.h"
#include "hosts/recorder/capture_folder.h"
#include "hosts/recorder/picture_file.h"
#include "hosts/session/real_time_session.h"
#include "hosts/session/window_title.h"
#include "hosts/window/window_keys.h"
#include "hosts/window/canvas.h"
#include "hosts/window/event_wait.h"
#include "hosts/window/live_recording.h"
#include "hosts/window/window_frontend.h"

namespace wxowl {

extern const uint8_t WindowIcon32[32 * 32 * 4];

namespace {

using Clock = std::chrono::steady_clock;

class WindowFrontEnd {
 public:
  WindowFrontEnd(SDL_Window* window, std::unique_ptr<WindowCanvas> canvas, double refreshHz, const FrontEndArgs& args)
      : window_(window),
        presenter_(std::move(canvas), refreshHz),
        fullscreen_(args.Fullscreen),
        wait_(window),
        session_(args) {
    // From the program thread.
    session_.Video().SetWake([this] {
      changed_.store(true);
      wait_.Wake();
    });
    // A recording hears the speaker whatever the volume.
    recording_ = std::make_unique<LiveRecording>(session_.Speaker());
  }

  int Run() {
    // The glow polls for a key until one comes: a poll that finds none means the show waits.
    // Ctrl-C that ends the front-end (SIGINT too, from the terminal that started the window)
    // closes the window.
    session_.Start(
        [this](const ServiceEvent& event, const Machine&) {
          if (event.Op == EventOp::ExitProgram) {
            exiting_.store(true);
            wait_.Wake();
          }
          if (event.Op != EventOp::KeyAvailable) return;
          const EventField* result = event.Find("result");
          waitingForKey_.store(result && !result->Int);
        },
        recording_.get(),
        [this] {
          SDL_Event quit{};
          quit.type = SDL_QUIT;
          SDL_PushEvent(&quit);
          wait_.Wake();
        });
    ProgramThread& program = session_.Program();
    while (!closed_ && !(ended_ && dismissed_)) {
      // Between the program's last call and the end of its thread, the end is watched for.
      const Clock::time_point deadline =
          exiting_.load() && !ended_ ? std::min(presenter_.Deadline(), Clock::now() + kEndWatch) : presenter_.Deadline();
      // While the server reads the last frame, the word that it has done so need not wake this
      // thread: it is taken at the next wake (mostly the program's next change), with any input
      // that came meanwhile, and the connection is watched again no later than kServerWait on.
      const bool quietServer = presenter_.Sending();
      const Clock::time_point until = quietServer ? std::min(deadline, Clock::now() + kServerWait) : deadline;
      wait_.Wait(until, [this](const SDL_Event& event) { Handle(event); }, !quietServer);
      if (changed_.exchange(false)) presenter_.Changed();
      if (closed_ || Clock::now() < std::min(deadline, presenter_.Deadline())) continue;
      // Whether the program has ended is read before the frame, so that its last screen is shown.
      const bool finished = program.Finished();
      const bool drew = presenter_.Frame(VgaView(session_.Video()));
      recording_->Frame(presenter_.Snapshot(), drew, program.ClockMs());
      ended_ = finished;
      ShowState();
    }
    recording_->Stop(program.ClockMs());
    return session_.FinishWindow(closed_);
  }

 private:
  static constexpr auto kEndWatch = std::chrono::milliseconds(5);
  static constexpr auto kServerWait = std::chrono::milliseconds(30);

  // The title tells what the show waits for, and while they last that it records and that
  // it is muted.
  void ShowState() {
    std::string title =
        WindowTitle(recording_->Recording() ? recording_->Path() : "", muted_, ended_, waitingForKey_.load());
    if (title == title_) return;
    title_ = std::move(title);
    SDL_SetWindowTitle(window_, title_.c_str());
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        closed_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED)
          presenter_.Redraw();
        break;
      case SDL_KEYDOWN:
        Key(event.key.keysym);
        break;
      default:
        break;
    }
  }

  void Key(const SDL_Keysym& key) {
    const uint16_t mod = key.mod;
    const bool ctrl = mod & KMOD_CTRL, alt = mod & KMOD_ALT, shift = mod & KMOD_SHIFT;
    if ((alt && (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER)) || key.sym == SDLK_F11) {
      fullscreen_ = !fullscreen_;
      SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      presenter_.Redraw();
      return;
    }
    // Desktops that keep Ctrl+Alt+F5 to switch consoles leave Ctrl+Shift+F5.
    if (ctrl && (alt || shift) && key.sym == SDLK_F5) {
      ToggleRecording();
      return;
    }
    if (ctrl && key.sym == SDLK_F5) {
      std::fprintf(stderr, "%s\n", SaveNumberedPicture(CaptureFolder(), presenter_.Snapshot().Image()).c_str());
      return;
    }
    if (ctrl && key.sym == SDLK_F8) {
      muted_ = !muted_;
      session_.Mute(muted_);
      ShowState();
      return;
    }
    const std::optional<BiosKey> bios = ToBiosKey(key.sym, mod);
    if (ended_) {
      // The program has returned; a key puts the monitor away.
      if (bios) dismissed_ = true;
      return;
    }
    // Ctrl+C and Ctrl+Break (the Pause key, on some keyboards Scroll Lock, with Ctrl).
    if (ctrl && (key.sym == SDLK_c || key.sym == SDLK_PAUSE || key.sym == SDLK_SCROLLLOCK)) {
      session_.CtrlC();
      return;
    }
    if (bios) session_.Program().PushKey(bios->Code, bios->Scan);
  }

  // Ctrl+Alt+F5: recording starts with the picture shown now; the title says while it lasts.
  void ToggleRecording() {
    const double now = session_.Program().ClockMs();
    if (recording_->Recording()) {
      recording_->Stop(now);
      ShowState();
      return;
    }
    std::string why;
    if (!recording_->Start(now, why)) {
      std::fprintf(stderr, "wx-owl: cannot record: %s\n", why.c_str());
      return;
    }
    recording_->Frame(presenter_.Snapshot(), true, now);
    ShowState();
  }

  SDL_Window* window_;
  WindowPresenter presenter_;
  bool fullscreen_;
  EventWait wait_;
  // Set by the program thread: the adapter has changed; the program has made its last call.
  std::atomic<bool> changed_{false}, exiting_{false};
  // Between the program and the sound card; made once the session is, gone after it.
  std::unique_ptr<LiveRecording> recording_;
  std::atomic<bool> waitingForKey_{false};
  RealTimeSession session_;
  bool closed_ = false, ended_ = false, dismissed_ = false, muted_ = false;
  std::string title_ = "WX-OWL";
};

// The 32-pixel icon drawn for its size (tools/make_icon.cpp), for the title bar and the task list.
void SetWindowIcon(SDL_Window* window) {
  constexpr int kSize = 32;
  static_assert(sizeof WindowIcon32 == kSize * kSize * 4);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(WindowIcon32), kSize, kSize, 32,
                                                         kSize * 4, SDL_PIXELFORMAT_RGB888);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace

int RunWindowFrontEnd(const FrontEndArgs& args, std::string& whyNot) {
  // The signals are the ending signals' thread's, in a window as in a terminal.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The keyboard is read as keys, never as composed text, so the locale's compose table
  // (5,700 lines for a UTF-8 locale, parsed by Xlib at every start: 7 to 10 ms before the
  // first frame) is not needed. A table the user has chosen is left alone.
  setenv("XCOMPOSEFILE", "/dev/null", 0);
  // The desktop matches the window to its launcher by these: the class the desktop entry's
  // StartupWMClass names on X11, the entry's own name on Wayland. A user's choice stands.
  setenv("SDL_VIDEO_X11_WMCLASS", "wx-owl", 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", WXOWL_APP_ID, 0);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    whyNot = SDL_GetError();
    return kNoWindow;
  }
  // Where no display answers, SDL falls back to a driver that draws nowhere: a window nobody
  // can see, waiting for a key nobody can press.
  const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver == "offscreen" || driver == "dummy") {
    whyNot = "no display answers (SDL offers only its " + std::string(driver) + " video driver)";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return kNoWindow;
  }
  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &usable);
  int width = args.WindowWidth, height = args.WindowHeight;
  if (width == 0) OpeningWindowSize(usable.w, usable.h, width, height);
  const uint32_t flags = SDL_WINDOW_RESIZABLE | (args.Fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_Window* window =
      SDL_CreateWindow("WX-OWL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!window) {
    whyNot = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return kNoWindow;
  }
  SetWindowIcon(window);
  // A display that reports its refresh rate has a real retrace to wait for; a virtual one
  // (Xvfb reports none) is paced at the VGA's own 70.086 Hz.
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window);
  const bool realRefresh =
      display >= 0 && SDL_GetDesktopDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0;
  std::unique_ptr<WindowCanvas> canvas = OpenCanvas(window, realRefresh, whyNot);
  if (!canvas) {
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return kNoWindow;
  }
  int status = 0;
  {
    WindowFrontEnd frontEnd(window, std::move(canvas), realRefresh ? mode.refresh_rate : kVgaFrameHz, args);
    status = frontEnd.Run();
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}

}  // namespace wxowl
