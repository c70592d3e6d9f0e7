#include "os/threads.h"

#include <pthread.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <cstring>

namespace wxowl {

void NameThisThread(const char* name) {
  // Linux keeps 15 characters and refuses a longer name outright.
  char kept[16] = {};
  std::strncpy(kept, name, sizeof kept - 1);
#if defined(__APPLE__)
  pthread_setname_np(kept);
#else
  pthread_setname_np(pthread_self(), kept);
#endif
}

void AskPreciseTimers() {
#if defined(__linux__)
  // A new thread inherits its creator's slack.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

}  // namespace wxowl
