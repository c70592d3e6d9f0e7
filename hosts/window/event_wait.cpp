#include "hosts/window/event_wait.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace wxowl {

EventWait::EventWait(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
#if defined(SDL_VIDEO_DRIVER_X11)
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ >= 0) {
      display_ = info.info.x11.display;
      connection_ = ConnectionNumber(info.info.x11.display);
      return;
    }
  }
#else
  (void)window;
#endif
  wakeEvent_ = SDL_RegisterEvents(1);
}

EventWait::~EventWait() {
  if (wakeFd_ >= 0) close(wakeFd_);
}

void EventWait::Wake() {
  if (wakeFd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wakeFd_, &one, sizeof one);
    return;
  }
  SDL_Event event{};
  event.type = wakeEvent_;
  SDL_PushEvent(&event);
}

void EventWait::Wait(Clock::time_point deadline, const std::function<void(const SDL_Event&)>& handle,
                     bool watchConnection) {
  SDL_Event event;
  if (!display_) {
    bool got = false;
    if (deadline == Clock::time_point::max()) {
      got = SDL_WaitEvent(&event);
    } else {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      got = SDL_WaitEventTimeout(&event, int(left > 0 ? left : 0));
    }
    if (!got) return;
    if (event.type != wakeEvent_) handle(event);
    while (SDL_PollEvent(&event))
      if (event.type != wakeEvent_) handle(event);
    return;
  }
#if defined(SDL_VIDEO_DRIVER_X11)
  auto* display = static_cast<Display*>(display_);
  // Events that Xlib has already read (with a reply) wait in its queue, not on the connection.
  bool pump = XEventsQueued(display, QueuedAlready) > 0;
  if (!pump && SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0) {
    XFlush(display);
    pollfd fds[2] = {{connection_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    timespec left{};
    if (deadline != Clock::time_point::max()) {
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
      if (ns > 0) left = {time_t(ns / 1000000000), long(ns % 1000000000)};
    }
    if (!watchConnection) fds[0].fd = -1;
    if (ppoll(fds, 2, deadline == Clock::time_point::max() ? nullptr : &left, nullptr) > 0) {
      pump = fds[0].revents != 0;
      uint64_t count = 0;
      if (fds[1].revents && read(wakeFd_, &count, sizeof count) < 0) count = 0;
    }
  }
  if (pump) SDL_PumpEvents();
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(event);
#endif
}

}  // namespace wxowl
