// The signals whose default is to end the process, answered by wx-owl on a thread of their
// own. Whatever the other threads are doing (a presenter blocked in a write to a terminal that
// reads nothing, a file operation that waits), the terminal is given back first and the
// process then ends at once with 128 plus the signal's number, in a window as in a terminal.
// SIGINT is the front-end's Ctrl-Break while one takes it.
#pragma once

#include <functional>

namespace wxowl {

// Before any other thread starts: the signals are blocked, so that every later thread leaves
// them to the one that waits for them.
void StartEndingSignals();

// What SIGINT does from now on, on the signals' thread (empty: it ends the process like the
// others).
void OnInterrupt(std::function<void()> interrupt);

// Adds what must be done before an end by signal (the terminal given back, an unfinished
// file removed), in the order added; each is added once, up to four, and none may wait.
void OnEnding(void (*last)());

}  // namespace wxowl
