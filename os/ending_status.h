// The status the process ends with, as FinishStandardOutput gives it, told to each system's
// process.cpp: on Windows, what a program started without a console said is shown as an error
// when that status is not 0.
#pragma once

namespace wxowl {

void NoteEndingStatus(int status);

}  // namespace wxowl
