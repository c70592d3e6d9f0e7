// What wx-owl and wx-owl-capture do first and last as processes among others.
#pragma once

namespace wxowl {

// Descriptors 0..2 are occupied (by /dev/null where one is closed), so that no file the
// program opens later takes the place of standard input or output; and SIGXFSZ is ignored,
// so that a file grown past the size limit fails with EFBIG, which the program reports,
// instead of ending the process without a word.
void PrepareProcess();

// Flushes and closes standard output. When anything written to it was lost, says so in one
// line on standard error and gives 1 in place of a status of 0; otherwise gives `status`.
int FinishStandardOutput(const char* program, int status);

}  // namespace wxowl
