// The window thread's wait: until an event of the window, a wake from another thread or a
// deadline. On X11 it watches the X connection and a wake descriptor itself and lets SDL read
// the connection only when something has arrived there, so that a wake or a due frame costs
// one poll and no round of SDL's event handling; elsewhere it is SDL's own wait, woken by an
// event of its own.
#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>

namespace wxowl {

class EventWait {
 public:
  using Clock = std::chrono::steady_clock;

  explicit EventWait(SDL_Window* window);
  ~EventWait();
  EventWait(const EventWait&) = delete;
  EventWait& operator=(const EventWait&) = delete;

  // Ends the wait under way or the next one; from any thread.
  void Wake();
  // Waits until `deadline` (Clock::time_point::max(): no deadline), a wake or an event, then
  // gives every SDL event waiting to `handle`. Without `watchConnection` what comes on the X
  // connection waits for the deadline (where SDL waits, the flag makes no difference).
  void Wait(Clock::time_point deadline, const std::function<void(const SDL_Event&)>& handle,
            bool watchConnection = true);

 private:
  void* display_ = nullptr;  // the X connection, or null where SDL waits
  int connection_ = -1;      // its descriptor
  int wakeFd_ = -1;          // an eventfd
  Uint32 wakeEvent_ = 0;     // SDL's wait: the wake's event type
};

}  // namespace wxowl
