#include "hosts/process/process_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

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

int FinishStandardOutput(const char* program, int status) {
  const bool lost = std::ferror(stdout) != 0;
  int err = 0;
  if (std::fflush(stdout) != 0) err = errno;
  if (std::fclose(stdout) != 0 && err == 0) err = errno;
  if (!lost && err == 0) return status;
  if (err)
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", program, std::strerror(err));
  else
    std::fprintf(stderr, "%s: cannot write standard output\n", program);
  return status == 0 ? 1 : status;
}

}  // namespace wxowl
