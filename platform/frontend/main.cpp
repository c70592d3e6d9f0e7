// wx-owl: the program on this machine. The /? utility runs as a console program; the show
// needs a display.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/program.h"
#include "assets/fonts.h"
#include "platform/console/console_stream.h"
#include "platform/machine.h"
#include "platform/real_time.h"

namespace {

volatile std::sig_atomic_t gBreak = 0;
void OnInterrupt(int) { gBreak = 1; }

class ConsoleHost final : public Host {
 public:
  explicit ConsoleHost(ConsoleStream& stream) : stream_(stream) {}
  void Attach(Machine& machine) { machine_ = &machine; }

  double NowMs() override { return time_.NowMs(); }
  void Checkpoint(Machine& machine) override {
    if (gBreak) {
      gBreak = 0;
      machine.RequestBreak();
    }
  }
  void Delay(uint16_t ms) override { time_.Delay(ms); }
  void PayCopy(uint32_t bytes) override { time_.PayCopy(bytes); }
  void WaitForKey(Machine&) override { time_.Delay(10); }
  void Speaker(bool, uint16_t) override {}
  uint32_t RandomSeed() override { return uint32_t(std::time(nullptr)); }
  void OnEvent(const Event& event) override {
    if (machine_) stream_.Follow(event, machine_->ConsoleAttribute);
  }
  void ReportFailure(std::string_view line) override {
    stream_.Finish();
    std::printf("%.*s\n", int(line.size()), line.data());
    std::fflush(stdout);
  }

 private:
  ConsoleStream& stream_;
  Machine* machine_ = nullptr;
  RealTime time_;
};

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string tail = CommandTail(argc, argv);
  const char* folder = std::getenv("WXOWL_DRIVE_C");
  DriveC drive(std::string(folder ? folder : "."));
  auto video = std::make_unique<VideoHardware>(RomFont8x8, TextFont8x16);
  const bool tty = isatty(STDOUT_FILENO);
  ConsoleStream stream(stdout, tty, tty);
  ConsoleHost host(stream);
  std::signal(SIGINT, OnInterrupt);

  Machine machine(host, *video, drive, tail);
  host.Attach(machine);
  // Peek at the mode the program will choose; the show needs a display this build lacks.
  std::string_view first = tail;
  while (!first.empty() && uint8_t(first.front()) <= ' ') first.remove_prefix(1);
  if (first.substr(0, first.find_first_of(" \t")) != "/?") {
    std::fprintf(stderr, "wx-owl: no display to show on; use wx-owl-capture to record the show headless\n");
    return 1;
  }
  try {
    RunProgram(machine, *video);
  } catch (const ProgramEnd& end) {
    stream.Finish();
    return end.Status;
  }
}
