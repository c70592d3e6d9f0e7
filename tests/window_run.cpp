#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <thread>

#include "display/colour.h"
#include "display/screen_fit.h"
#include "show/assets.h"

// Last, with Xlib: its macros (None, Bool, ...) would clash with GoogleTest's names.
#include "tests/window_run.h"
#include "tests/x11_window_search.h"

#include <X11/Xutil.h>

namespace wxowl {

using namespace std::chrono_literals;
using Clock = WindowClock;

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& dir) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  do {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(20ms);
  } while (Clock::now() < end);
  return -1;
}

VirtualDisplay::VirtualDisplay() {
  // Xvfb picks a free display number itself and writes it to the pipe, so that tests
  // running side by side never share a server.
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd ready{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&ready, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return;
  name_ = ":" + number;
  // A window that is not yet mapped answers a read with an error; the tests read it as black.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  display_ = XOpenDisplay(name_.c_str());
}

VirtualDisplay::~VirtualDisplay() {
  if (display_) XCloseDisplay(display_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    WaitExit(pid_, 5000ms);
  }
}

Window VirtualDisplay::Find(const std::string& title) {
  return FindWindowByTitle(display_, DefaultRootWindow(display_), title.c_str());
}

std::string VirtualDisplay::Title(Window w) {
  char* name = nullptr;
  if (!XFetchName(display_, w, &name) || !name) return "";
  std::string title = name;
  XFree(name);
  return title;
}

std::vector<uint32_t> VirtualDisplay::Grab(Window w, int& width, int& height, bool fromScreen) {
  XWindowAttributes a;
  XGetWindowAttributes(display_, w, &a);
  width = a.width;
  height = a.height;
  std::vector<uint32_t> pixels(size_t(std::max(width, 0)) * size_t(std::max(height, 0)));
  int x = 0, y = 0;
  Window from = w, child = 0;
  if (fromScreen) {
    from = DefaultRootWindow(display_);
    XTranslateCoordinates(display_, w, from, 0, 0, &x, &y, &child);
  }
  // A window not yet mapped has no contents to read: it shows as black.
  XImage* image = width > 0 && height > 0
                      ? XGetImage(display_, from, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap)
                      : nullptr;
  if (!image) return pixels;
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      pixels[size_t(row * width + column)] = uint32_t(XGetPixel(image, column, row)) & 0xFFFFFF;
  XDestroyImage(image);
  return pixels;
}

void VirtualDisplay::Close(Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, w, False, NoEventMask, &e);
  XFlush(display_);
}

void VirtualDisplay::Key(const std::string& key) {
  const pid_t pid = Spawn({"xdotool", "key", key}, {"DISPLAY=" + name_}, "");
  EXPECT_EQ(WaitExit(pid, 5000ms), 0) << "xdotool key " << key;
}

uint32_t Shot::At(int x, int y) const {
  if (Pixels.empty()) return 0;
  const FitRect box = FitPicture(W, H, 320);
  const int wx = box.X + (2 * x + 1) * box.W / 640, wy = box.Y + (2 * y + 1) * box.H / 400;
  return Pixels[size_t(wy * W + wx)];
}

uint8_t PictureIndex(int x, int y) {
  const int offset = y * 320 + x;
  return offset >= 1 && offset <= kShowPictureBytes ? ShowPicture[offset - 1] : 0;
}

int LitLettering(const Shot& shot) {
  int lit = 0;
  for (int y = 0; y < 163; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint8_t index = PictureIndex(x, y);
      lit += index >= 1 && index <= 8 && shot.At(x, y) != 0;
    }
  return lit;
}

Clock::time_point ExpectStaticStretch(const std::function<Shot()>& grab) {
  // The shots follow the show rather than the clock, since a busy machine may start it late:
  // the first shot with the panels lit stands for the stretch, which lasts 7.5 s from there.
  Shot still;
  Clock::time_point staticSeen;
  for (int i = 0; i < 100; ++i, std::this_thread::sleep_for(100ms)) {
    still = grab();
    staticSeen = Clock::now();
    if (LitLettering(still) > 1000) break;
  }
  std::this_thread::sleep_for(300ms);
  still = grab();
  std::set<uint32_t> greys;
  for (const Rgb6& g : GreyCycle) greys.insert(PackedColour(g));
  for (int k = 10; k <= 300; ++k) greys.insert(PackedColour(InitialStaticPalette[k]));
  int ramp = 0, grey = 0, wrong = 0;
  std::set<uint32_t> faceColours;
  // Rows 163 on hold the caption over the static band.
  for (int y = 0; y < 163; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint8_t index = PictureIndex(x, y);
      const uint32_t shown = still.At(x, y);
      if (index >= 1 && index <= 8) {
        ramp += shown == PackedColour(InitialStaticPalette[index + 1]);
        wrong += shown != PackedColour(InitialStaticPalette[index + 1]);
      } else if (x > 0 || y > 0) {
        grey += greys.count(shown) > 0;
        wrong += greys.count(shown) == 0;
        if (index >= 97) faceColours.insert(shown);
      }
    }
  EXPECT_GT(ramp, 5000);
  EXPECT_GT(grey, 40000);
  EXPECT_EQ(wrong, 0);
  EXPECT_GE(faceColours.size(), 3u);  // the face is twinkling static, not one flat grey
  return staticSeen;
}

void ExpectRedWash(const std::function<Shot()>& grab, Clock::time_point key) {
  // The face's registers turn red from the bottom of the range upward.
  std::set<uint32_t> reds;
  for (int j = 1; j <= 255; ++j)
    reds.insert(PackedColour({uint8_t(63 - j * 63 / 255), uint8_t(5 - j * 5 / 255), uint8_t(5 - j * 5 / 255)}));
  // The wash has turned the face red by 6 s after the key; a late machine gets a few more.
  Shot red;
  int face = 0, faceRed = 0, panel = 0, panelFlash = 0, staticBlack = 0, staticPixels = 0;
  for (auto at = key + 6000ms; at < key + 10000ms && !(face > 0 && faceRed > face * 9 / 10); at += 250ms) {
    std::this_thread::sleep_until(at);
    red = grab();
    face = faceRed = panel = panelFlash = staticBlack = staticPixels = 0;
    for (int y = 1; y < 160; ++y)
      for (int x = 0; x < 320; ++x) {
        const uint8_t index = PictureIndex(x, y);
        const uint32_t shown = red.At(x, y);
        if (index >= 97 && index <= 254) {
          ++face;
          faceRed += reds.count(shown) > 0;
        } else if (index >= 1 && index <= 8) {
          ++panel;
          panelFlash += shown == PackedColour(FlashPalette[index + 1]);
        } else if (index == 0) {
          ++staticPixels;
          staticBlack += shown == 0;
        }
      }
  }
  EXPECT_GT(faceRed, face * 9 / 10) << face;
  EXPECT_EQ(panelFlash, panel);
  EXPECT_EQ(staticBlack, staticPixels);
}

}  // namespace wxowl
