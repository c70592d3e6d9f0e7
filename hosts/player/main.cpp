// wx-owl: the program on this machine, in a window when a display is there, else in the
// terminal. WXOWL_FRONTEND=window or terminal forces one. A front-end this build leaves out
// (WXOWL_WINDOW, WXOWL_TERMINAL) is a stand-in that says so. A first argument --help or
// --version is wx-owl's own.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "hosts/messages/shown_value.h"
#include "hosts/player/usage.h"
#include "hosts/session/player_command_line.h"
#include "hosts/session/player_settings.h"
#include "hosts/terminal/terminal_frontend.h"
#include "hosts/window/window_frontend.h"
#include "machine/command_line.h"
#include "os/child_process.h"
#include "os/desktop.h"
#include "os/ending_signals.h"
#include "os/output_file.h"
#include "os/process.h"

using namespace wxowl;

namespace {

int Play(const std::vector<std::string>& programWords) {
  FrontEndArgs args;
  args.Entry = RunProgram;
  args.CommandTail = CommandTail(programWords);
  args.DriveFolder = DriveFolderFromEnvironment();
  std::string error;
  if (!ReadPlayerSettings(std::getenv, args, error)) {
    std::fprintf(stderr, "wx-owl: %s\n", error.c_str());
    return 1;
  }

  const char* forced = std::getenv("WXOWL_FRONTEND");
  const std::string_view choice = forced ? forced : "";
  if (!choice.empty() && choice != "window" && choice != "terminal") {
    std::fprintf(stderr, "wx-owl: WXOWL_FRONTEND must be window or terminal, not %s\n", ShownValue(choice).c_str());
    return 1;
  }
  if (choice == "window" || (choice.empty() && HasDesktop())) {
    std::string whyNot;
    const int status = RunWindowFrontEnd(args, whyNot);
    if (status != kNoWindow) return status;
    if (choice == "window") {
      std::fprintf(stderr, "wx-owl: no window can open here (WXOWL_FRONTEND=window): %s\n", whyNot.c_str());
      return 1;
    }
  }
  // In the terminal; without one the console utility still runs as a plain console program,
  // and the show ends at its first mode switch, saying where to record it instead.
  return RunTerminalFrontEnd(args, choice == "terminal");
}

}  // namespace

int main(int argc, char** argv) {
  PrepareProcess();
  std::vector<std::string> programWords;
  if (const auto answered = AnswerPlayerCommandLine(std::vector<std::string>(argv + 1, argv + argc), kPlayerUsage,
                                                    programWords))
    return *answered;
  int status = 1;
  try {
    StartEndingSignals();
    // A recording or a picture from the window ends with the program, its unfinished file
    // removed: ffmpeg stopped first.
    OnEnding(&EndChildProcesses);
    OnEnding(&RemoveUnfinishedOutputs);
    status = Play(programWords);
  } catch (const std::exception& e) {
    // Out of memory or threads (a tight RLIMIT_AS, say): one line, not an abort.
    std::fprintf(stderr, "wx-owl: cannot run: %s\n", e.what());
  }
  return FinishStandardOutput("wx-owl", status);
}
