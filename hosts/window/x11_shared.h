// What both ways of showing the picture on X11 share: a segment of memory that the X server
// reads the pixels from, and the knowledge of when it has read them. The server is not waited
// for after each picture, as SDL's window surface does with a round trip: the last request of
// a picture asks for a completion event, and the window thread takes that event when it next
// wakes, waiting only if the next picture comes first.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstddef>

namespace wxowl {

// Memory attached by this process and the X server; false from Attach when the server cannot
// share it (a server on another machine).
class SharedSegment {
 public:
  explicit SharedSegment(Display* display) : display_(display) {}
  ~SharedSegment() { Detach(); }
  SharedSegment(const SharedSegment&) = delete;
  SharedSegment& operator=(const SharedSegment&) = delete;

  bool Attach(size_t bytes);
  void Detach();
  bool Attached() const { return attached_; }
  char* Data() const { return info_.shmaddr; }
  XShmSegmentInfo* Info() { return &info_; }

 private:
  Display* display_;
  XShmSegmentInfo info_{};
  bool attached_ = false;
};

// Whether the server may still be reading the segment: Sent() after the last request of a
// picture, which must be an XShmPutImage that asked for its completion event.
class ServerReading {
 public:
  explicit ServerReading(Display* display)
      : display_(display), completion_(XShmGetEventBase(display) + ShmCompletion) {}
  void Sent();
  // Looks without waiting.
  bool Pending();
  // Waits until the server has read the segment.
  void Finish();

 private:
  Display* display_;
  const int completion_;
  unsigned long sentRequest_ = 0;  // the last request that reads the pixels
  bool pending_ = false;           // and the server may not have handled it yet
};

}  // namespace wxowl
