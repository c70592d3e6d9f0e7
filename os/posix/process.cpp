#include "os/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "os/ending_status.h"

namespace wxowl {

void PrepareProcess() {
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      // open() takes the lowest free number, which is this one.
      const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (null >= 0 && null != fd) ::close(null);
    }
  std::signal(SIGXFSZ, SIG_IGN);
}

// The status is the parent's to read; nothing here shows it.
void NoteEndingStatus(int) {}

}  // namespace wxowl
