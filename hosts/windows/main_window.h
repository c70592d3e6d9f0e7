// The show's top-level window: sized in the monitor's own pixels (the program is aware of each
// monitor's scale, and draws its dots sharp itself), framed or covering its monitor.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace wxowl {

class MainWindow {
 public:
  // What the window's messages are for: a result, or nothing for Windows' own handling.
  using Handler = std::function<std::optional<LRESULT>(UINT message, WPARAM wParam, LPARAM lParam)>;

  MainWindow() = default;
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Opens the window, shown: its inside `width` x `height` pixels, or with both 0 the largest
  // whole multiple of 320x240 that fits the monitor's work area; centred there. False with
  // Windows' reason.
  bool Open(int width, int height, bool fullscreen, Handler handler, std::string& why);
  HWND Handle() const { return window_; }
  void SetTitle(std::string_view title);
  // Between a frame on the desktop and the whole monitor, borderless (Alt+Enter, F11).
  void ToggleFullscreen();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND window_ = nullptr;
  Handler handler_;
  bool fullscreen_ = false;
  WINDOWPLACEMENT framed_{};  // where the framed window was
};

}  // namespace wxowl
