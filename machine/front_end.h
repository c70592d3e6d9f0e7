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

// Each returns the program's exit status. The window front-end returns kNoWindow when no
// window can open, saying why in `whyNot`, so that wx-owl can fall back to the terminal.
constexpr int kNoWindow = -1;
int RunWindowFrontEnd(const FrontEndArgs& args, std::string& whyNot);
// Without a terminal on standard input and output it writes console text as a plain stream
// and ends the show at its first mode switch with a one-line note (status 1).
int RunTerminalFrontEnd(const FrontEndArgs& args);

}  // namespace wxowl
