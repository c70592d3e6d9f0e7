// The pictures Ctrl+F5 saves: wxowlNNN.png in a folder, numbered on from those already there,
// as DOS emulators name theirs, and beside it wxowlNNN-4x3.png, the screen as a 4:3 monitor
// shows it at the video recorder's size.
#pragma once

#include <string>

#include "display/screen_image.h"

namespace wxowl {

// Each picture is written under a hidden name and takes its own only once it is whole, so
// that a full disk leaves no half picture behind and no link at either name leads anywhere
// else; the number is taken by making its name, so that two saves never share one. Gives the
// one-line note for standard error: the names saved, or why not.
std::string SaveNumberedPicture(const std::string& folder, const ScreenImage& image);

}  // namespace wxowl
