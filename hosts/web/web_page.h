// What the page does for the program (web_library.js): the waits that hand the thread back to
// the browser, the sound, the drive's sizes and the end of the run.
#pragma once

#include <cstdint>

extern "C" {
// Returns at `pageMs` on the page's clock (performance.now), the browser having run meanwhile.
void wxowl_sleep_until(double pageMs);
// Returns when a key or a Ctrl-Break has come in.
void wxowl_wait_key();
// `count` samples at 48 kHz that begin at sample `at` of the program's clock.
void wxowl_play(const float* samples, int count, double at);
// The browser's storage estimate in bytes; false when it gives none.
bool wxowl_storage(double* quota, double* usage);
void wxowl_ended(int status, const char* failureLine);
}
