// What the tests of wx-owl in a real window share, for the Linux window and the Windows one
// under Wine alike: a process started and waited for, an X server of the test's own, shots of
// the window, and how the show's colour registers must look in them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Last: Xlib's macros (Status, Bool, ...) would clash with the program's names.
#include <X11/Xlib.h>

namespace wxowl {

using WindowClock = std::chrono::steady_clock;

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& dir);
// Waits up to `limit` for the process; its exit status, or -1 if it is still running.
int WaitExit(pid_t pid, std::chrono::milliseconds limit);

// An X server of our own on a display number nobody uses.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  Display* X() const { return display_; }
  const std::string& Name() const { return name_; }
  Window Find(const std::string& title);
  std::string Title(Window w);
  // The window's contents as 0x00RRGGBB. `fromScreen`: read from the screen where the window
  // lies rather than from the window (Wine's windows answer a read of their own with black).
  std::vector<uint32_t> Grab(Window w, int& width, int& height, bool fromScreen = false);
  // What a window manager sends when the user clicks the close button.
  void Close(Window w);
  void Key(const std::string& key);

 private:
  std::string name_;
  pid_t pid_ = -1;
  Display* display_ = nullptr;
};

// A shot of the window, and its colour at the middle of graphics-mode pixel (x, y).
struct Shot {
  std::vector<uint32_t> Pixels;
  int W = 0, H = 0;
  uint32_t At(int x, int y) const;
};

// The colour number of the show's picture at (x, y).
uint8_t PictureIndex(int x, int y);
// How many lettering pixels a shot shows in some colour (none before the first upload).
int LitLettering(const Shot& shot);

// The static stretch: the lettering panels in their green ramp, everything else grey, the
// face twinkling. Takes shots until the panels are lit and one more a moment later; the
// moment the panels were first seen lit.
WindowClock::time_point ExpectStaticStretch(const std::function<Shot()>& grab);
// After a key at `key` during the glow, the red wash: the face's registers turn red, the panels
// carry the flash table's colours, the static is black.
void ExpectRedWash(const std::function<Shot()>& grab, WindowClock::time_point key);

}  // namespace wxowl
