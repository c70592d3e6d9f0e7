// What wx-owl and wx-owl-capture do first and last as processes among others.
#pragma once

namespace wxowl {

// The standard streams are occupied (on POSIX systems descriptors 0..2, by /dev/null where one
// is closed), so that no file the program opens later takes the place of standard input or
// output; and a file grown past the size limit fails with an error the program reports (EFBIG:
// SIGXFSZ is ignored) instead of ending the process without a word.
void PrepareProcess();

// Flushes and closes standard output. When anything written to it was lost, says so in one
// line on standard error and gives 1 in place of a status of 0; otherwise gives `status`.
int FinishStandardOutput(const char* program, int status);

}  // namespace wxowl
