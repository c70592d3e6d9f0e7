// What the program has asked of an interrupt and of an end (OnInterrupt, OnEnding), for each
// system's ending_signals.cpp, which answers the system's own signals or events with these.
#pragma once

namespace wxowl {

// Runs the interrupt's action, if one is set; false when none is, and the interrupt then
// ends the process like any ending signal.
bool Interrupted();

// Does what must be done before an end, in the order added, then ends the process at once
// with `status`: no other thread is waited for, nothing else is run.
[[noreturn]] void EndProcess(int status);

}  // namespace wxowl
