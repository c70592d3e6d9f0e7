// wx-owl: the program on this machine, in a window when a display is there, else in the
// terminal. WXOWL_FRONTEND=window or terminal forces one.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/program.h"
#include "machine/front_end.h"

using namespace wxowl;

namespace {

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char** argv) {
  FrontEndArgs args;
  args.Entry = RunProgram;
  args.CommandTail = CommandTail(argc, argv);
  const char* drive = std::getenv("WXOWL_DRIVE_C");
  args.DriveFolder = std::string(drive && *drive ? drive : ".");

  const char* forced = std::getenv("WXOWL_FRONTEND");
  const std::string_view choice = forced ? forced : "";
  if (!choice.empty() && choice != "window" && choice != "terminal") {
    std::fprintf(stderr, "wx-owl: WXOWL_FRONTEND must be window or terminal, not %s\n", forced);
    return 1;
  }
  if (choice == "window" || (choice.empty() && HasDisplay())) {
    const int status = RunWindowFrontEnd(args);
    if (status != kNoWindow) return status;
    if (choice == "window") {
      std::fprintf(stderr, "wx-owl: no window can open here (WXOWL_FRONTEND=window)\n");
      return 1;
    }
  }
  // In the terminal; without one the console utility still runs as a plain console program,
  // and the show ends at its first mode switch, saying where to record it instead.
  return RunTerminalFrontEnd(args);
}
