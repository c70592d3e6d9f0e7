// Where Ctrl+F5's pictures and Ctrl+Alt+F5's recordings go: the folder WXOWL_CAPTURE_DIR
// names, else (or when it is empty) the current folder; each file numbered on from those
// already there, as DOS emulators name theirs.
#pragma once

#include <string>

namespace wxowl {

std::string CaptureFolder();
// The first of FOLDER/wxowl000SUFFIX .. wxowl999SUFFIX not taken; empty when all are.
std::string NextCaptureName(const std::string& folder, const std::string& suffix);

}  // namespace wxowl
