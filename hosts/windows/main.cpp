// wx-owl.exe: the program in a window of its own on Windows. A first argument --help or
// --version is wx-owl.exe's own, as wx-owl's is.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "hosts/messages/shown_value.h"
#include "hosts/session/player_command_line.h"
#include "hosts/session/player_settings.h"
#include "hosts/windows/usage.h"
#include "hosts/windows/windows_front_end.h"
#include "machine/command_line.h"
#include "os/ending_signals.h"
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
  // The window is this build's one front-end.
  if (const char* forced = std::getenv("WXOWL_FRONTEND"); forced && *forced && std::string_view(forced) != "window") {
    std::fprintf(stderr, "wx-owl: on Windows the show plays in a window only (WXOWL_FRONTEND=%s)\n",
                 ShownValue(forced).c_str());
    return 1;
  }
  std::string whyNot;
  const int status = RunWindowsFrontEnd(args, whyNot);
  if (status != kNoWindow) return status;
  std::fprintf(stderr, "wx-owl: no window can open: %s\n", whyNot.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  PrepareProcess();
  std::vector<std::string> programWords;
  if (const auto answered = AnswerPlayerCommandLine(std::vector<std::string>(argv + 1, argv + argc), kWindowsUsage,
                                                    programWords))
    return *answered;
  int status = 1;
  try {
    StartEndingSignals();
    status = Play(programWords);
  } catch (const std::exception& e) {
    // Out of memory or threads: one line, not an abort.
    std::fprintf(stderr, "wx-owl: cannot run: %s\n", e.what());
  }
  return FinishStandardOutput("wx-owl", status);
}
