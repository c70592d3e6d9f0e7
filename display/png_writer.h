#pragma once

#include <string>

#include "display/screen_image.h"

namespace wxowl {

// Writes the image as an 8-bit RGB PNG; false (with errno-style reason in `error`) on failure.
bool WritePng(const std::string& path, const ScreenImage& image, std::string& error);

}  // namespace wxowl
