#include "hosts/windows/main_window.h"

#include <algorithm>

#include "display/screen_fit.h"
#include "os/windows/text.h"

namespace wxowl {

namespace {

constexpr wchar_t kClassName[] = L"WX-OWL";
constexpr DWORD kFramedStyle = WS_OVERLAPPEDWINDOW, kFullscreenStyle = WS_POPUP;

// The program's own icon (its resource 1) at the size Windows asks for.
HICON ProgramIcon(int metricX, int metricY) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                       GetSystemMetrics(metricX), GetSystemMetrics(metricY), LR_DEFAULTCOLOR));
}

bool RegisterClassOnce(std::string& why) {
  static const ATOM atom = [] {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = DefWindowProcW;  // until the window knows its handler, from its first message on
    c.hInstance = GetModuleHandleW(nullptr);
    c.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    c.hIcon = ProgramIcon(SM_CXICON, SM_CYICON);
    c.hIconSm = ProgramIcon(SM_CXSMICON, SM_CYSMICON);
    c.lpszClassName = kClassName;
    return RegisterClassExW(&c);
  }();
  if (!atom) why = ErrorText(GetLastError());
  return atom != 0;
}

MONITORINFO MonitorOf(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
  return info;
}

}  // namespace

MainWindow::~MainWindow() {
  if (window_) DestroyWindow(window_);
}

bool MainWindow::Open(int width, int height, bool fullscreen, Handler handler, std::string& why) {
  if (!RegisterClassOnce(why)) return false;
  handler_ = std::move(handler);
  // Made hidden where Windows puts a new window, then sized for the monitor it landed on.
  window_ = CreateWindowExW(0, kClassName, L"WX-OWL", kFramedStyle, CW_USEDEFAULT, CW_USEDEFAULT, 640, 480, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window_) {
    why = ErrorText(GetLastError());
    return false;
  }
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainWindow::Procedure));
  const RECT work = MonitorOf(window_).rcWork;
  const int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
  if (width == 0) OpeningWindowSize(workWidth, workHeight, width, height);
  RECT frame{0, 0, width, height};
  AdjustWindowRectExForDpi(&frame, kFramedStyle, FALSE, 0, GetDpiForWindow(window_));
  const int outerWidth = frame.right - frame.left, outerHeight = frame.bottom - frame.top;
  SetWindowPos(window_, nullptr, work.left + std::max(0, (workWidth - outerWidth) / 2),
               work.top + std::max(0, (workHeight - outerHeight) / 2), outerWidth, outerHeight,
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (fullscreen) ToggleFullscreen();
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  return true;
}

void MainWindow::SetTitle(std::string_view title) { SetWindowTextW(window_, Wide(title).c_str()); }

void MainWindow::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  if (fullscreen_) {
    framed_.length = sizeof framed_;
    GetWindowPlacement(window_, &framed_);
    const RECT monitor = MonitorOf(window_).rcMonitor;
    SetWindowLongPtrW(window_, GWL_STYLE, LONG_PTR(kFullscreenStyle | (GetWindowLongPtrW(window_, GWL_STYLE) & WS_VISIBLE)));
    SetWindowPos(window_, HWND_TOP, monitor.left, monitor.top, monitor.right - monitor.left,
                 monitor.bottom - monitor.top, SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    return;
  }
  SetWindowLongPtrW(window_, GWL_STYLE, LONG_PTR(kFramedStyle | (GetWindowLongPtrW(window_, GWL_STYLE) & WS_VISIBLE)));
  SetWindowPlacement(window_, &framed_);
  SetWindowPos(window_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self && self->handler_)
    if (const std::optional<LRESULT> result = self->handler_(message, wParam, lParam)) return *result;
  if (message == WM_DPICHANGED && self && self->fullscreen_) {
    // Full screen on a monitor of another scale: the whole of it still.
    const RECT monitor = MonitorOf(window).rcMonitor;
    SetWindowPos(window, nullptr, monitor.left, monitor.top, monitor.right - monitor.left, monitor.bottom - monitor.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
  }
  if (message == WM_DPICHANGED) {
    // Moved to a monitor of another scale: the size Windows suggests keeps the window's look.
    const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
    SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace wxowl
