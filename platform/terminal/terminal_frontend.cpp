// For now the terminal runs the /? utility as a console program; the show needs a display.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include "assets/fonts.h"
#include "platform/console/console_stream.h"
#include "platform/frontend/front_end.h"
#include "platform/program_thread.h"

int RunTerminalFrontEnd(const FrontEndArgs& args) {
  auto video = std::make_unique<VideoHardware>(RomFont8x8, TextFont8x16);
  const bool tty = isatty(STDOUT_FILENO);
  ConsoleStream stream(stdout, tty, tty);
  ProgramThread program(*video, args.CommandTail, args.DriveFolder, nullptr,
                        [&stream](const Event& event, const Machine& machine) {
                          if (std::string_view(event.Op) == "SetVideoMode") {
                            std::fprintf(stderr, "wx-owl: no display and no terminal to show on; "
                                                 "use wx-owl-capture to record the show headless\n");
                            std::_Exit(1);
                          }
                          stream.Follow(event, machine.ConsoleAttribute);
                        });
  program.Start();
  const int status = program.Join();
  stream.Finish();
  if (const std::string line = program.FailureLine(); !line.empty()) std::printf("%s\n", line.c_str());
  return status;
}
