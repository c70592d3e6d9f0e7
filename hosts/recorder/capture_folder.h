// Where Ctrl+F5's pictures and Ctrl+Alt+F5's recordings go: the folder WXOWL_CAPTURE_DIR
// names, else (or when it is empty) the current folder; each file numbered on from those
// already there, as DOS emulators name theirs.
#pragma once

#include <string>

#include "os/output_file.h"

namespace wxowl {

std::string CaptureFolder();
// Opens the first of FOLDER/wxowl000SUFFIX .. wxowl999SUFFIX that is free, taking its number by
// making the name (OutputFile::Name::Fresh), so that two takers never share one; false with a
// reason, and with file.Taken() when all are taken.
bool OpenNextCapture(OutputFile& file, const std::string& folder, const std::string& suffix, std::string& error);

}  // namespace wxowl
