// The terminal's settings from its description and the environment: its controls, its colours
// (and COLORTERM), how it draws the graphics mode (WXOWL_TERMINAL_GRAPHICS) and what it is sent
// of each frame (WXOWL_TERMINAL_REPAINT).
#pragma once

#include <functional>
#include <string>

#include "hosts/terminal/terminal_description.h"
#include "hosts/terminal/terminal_presenter.h"

namespace wxowl {

// Reads them through `variable` (getenv's answer: null when unset) into `options`, for the
// terminal `terminal` describes, the picture's kind chosen from it and from `environment`
// where none is set; false with a one-line reason for a value it does not understand.
bool ReadTerminalSettings(const std::function<const char*(const char*)>& variable, char** environment,
                          const TerminalDescription& terminal, PresenterOptions& options, std::string& error);

}  // namespace wxowl
