#include "hosts/window/x11_shared.h"

#include <sys/ipc.h>
#include <sys/shm.h>

namespace wxowl {

namespace {
bool attachFailed = false;
}

bool SharedSegment::Attach(size_t bytes) {
  Detach();
  info_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (info_.shmid < 0) return false;
  info_.shmaddr = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
  info_.readOnly = False;
  // A server on another machine refuses the segment with an error, which would otherwise
  // end the program: it is caught here, and the window falls back to another way.
  attachFailed = false;
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) {
    attachFailed = true;
    return 0;
  });
  const bool mapped = info_.shmaddr != reinterpret_cast<char*>(-1);
  attached_ = mapped && XShmAttach(display_, &info_);
  XSync(display_, False);
  XSetErrorHandler(previous);
  attached_ = attached_ && !attachFailed;
  // Gone from the system once both sides have let go of it, even after a crash.
  shmctl(info_.shmid, IPC_RMID, nullptr);
  if (!attached_ && mapped) shmdt(info_.shmaddr);
  if (!attached_) info_ = {};
  return attached_;
}

void SharedSegment::Detach() {
  if (!attached_) return;
  XShmDetach(display_, &info_);
  XSync(display_, False);
  shmdt(info_.shmaddr);
  info_ = {};
  attached_ = false;
}

void ServerReading::Sent() {
  sentRequest_ = NextRequest(display_) - 1;
  pending_ = true;
  XFlush(display_);
}

bool ServerReading::Pending() {
  if (!pending_) return false;
  // One read of what has come on the connection, without waiting; then the completions at
  // the head of the queue are taken out of it (SDL has no use for them), so that the queue
  // is left empty when no input has come. Xlib's own searches of the queue would read the
  // connection two or three times more each.
  if (LastKnownRequestProcessed(display_) < sentRequest_) XEventsQueued(display_, QueuedAfterReading);
  XEvent event;
  while (XEventsQueued(display_, QueuedAlready) > 0 && (XPeekEvent(display_, &event), event.type == completion_))
    XNextEvent(display_, &event);
  pending_ = LastKnownRequestProcessed(display_) < sentRequest_;
  return pending_;
}

void ServerReading::Finish() {
  if (!Pending()) return;
  XSync(display_, False);
  Pending();
}

}  // namespace wxowl
