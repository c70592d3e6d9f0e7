// Threads and timers as the operating system gives them.
#pragma once

namespace wxowl {

// Names the calling thread (cut to what the system keeps), so that profiles and the
// benchmarks tell the program's thread from the host's.
void NameThisThread(const char* name);

// Asks for the finest timer slack the system offers for the calling thread and the threads it
// starts from now on, for punctual wake-ups from short sleeps.
void AskPreciseTimers();

}  // namespace wxowl
