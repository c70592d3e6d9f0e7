// The pictures Ctrl+F5 saves: wxowlNNN.png in a folder, numbered on from those already there,
// as DOS emulators name theirs.
#pragma once

#include <string>

#include "display/screen_image.h"

namespace wxowl {

// Writes the image under a temporary name and gives it its own name only once it is whole, so
// that a full disk leaves no half picture behind. Gives the one-line note for standard error:
// the name saved, or why nothing was.
std::string SaveNumberedPicture(const std::string& folder, const ScreenImage& image);

}  // namespace wxowl
