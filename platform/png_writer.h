#pragma once

#include <string>

#include "platform/screen_image.h"

// Writes the image as an 8-bit RGB PNG; false (with errno-style reason in `error`) on failure.
bool WritePng(const std::string& path, const ScreenImage& image, std::string& error);
