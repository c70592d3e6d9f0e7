// The end of standard output, as every system's C library gives it.
#include "os/process.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "os/ending_status.h"

namespace wxowl {

namespace {

int Finished(const char* program, int status) {
  // Read before fclose ends the stream: a write that failed earlier may leave fflush nothing to
  // report.
  const bool lost = std::ferror(stdout) != 0;
  int err = 0;
  if (std::fflush(stdout) != 0) err = errno;
  // Closed even after a failed flush, but the first error is the one reported.
  if (std::fclose(stdout) != 0 && err == 0) err = errno;
  if (!lost && err == 0) return status;
  if (err)
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", program, std::strerror(err));
  else
    std::fprintf(stderr, "%s: cannot write standard output\n", program);
  // A failure status is kept: 3 stays 3, 0 becomes 1.
  return status == 0 ? 1 : status;
}

}  // namespace

int FinishStandardOutput(const char* program, int status) {
  const int finished = Finished(program, status);
  NoteEndingStatus(finished);
  return finished;
}

}  // namespace wxowl
