// What every front-end of wx-owl is started with.
#pragma once

#include <optional>
#include <string>

#include "machine/machine.h"

namespace wxowl {

struct FrontEndArgs {
  ProgramEntry Entry = nullptr;            // the program to run
  std::string CommandTail;                 // the program's command line after its name
  std::optional<std::string> DriveFolder;  // the folder that stands for drive C; unset: none
  int Volume = 100;                        // percent; 0 is silence by choice, with no note about sound
  bool Fullscreen = false;                 // the window opens fullscreen
  int WindowWidth = 0, WindowHeight = 0;   // the window's opening size; 0: fitted to the screen
};

}  // namespace wxowl
