// wx-owl in a terminal. The program runs on its own thread; the presenter thread draws; this
// thread takes the keys and the signals, and gives the terminal back at the end.
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "hosts/console/console_stream.h"
#include "os/ending_signals.h"
#include "machine/front_end.h"
#include "machine/program_thread.h"
#include "hosts/sound/speaker_audio.h"
#include "hosts/terminal/terminal_keys.h"
#include "hosts/terminal/terminal_modes.h"
#include "hosts/terminal/terminal_presenter.h"
#include "hosts/terminal/terminal_signals.h"

namespace wxowl {

namespace {

// Standard input or output is no terminal: console text goes out as a plain stream, and the
// show, which needs a screen, ends at its first mode switch.
int RunPlainConsole(const FrontEndArgs& args) {
  auto video = std::make_unique<VgaAdapter>();
  const bool tty = isatty(STDOUT_FILENO);
  ConsoleStream stream(stdout, tty, tty);
  ProgramThread* self = nullptr;
  bool needsScreen = false;
  ProgramThread program(args.Entry, *video, args.CommandTail, args.DriveFolder, nullptr,
                        [&](const ServiceEvent& event, const Machine& machine) {
                          if (event.Op == EventOp::SetVideoMode) {
                            // The run stops at its next service call, with status 1.
                            needsScreen = true;
                            self->Abort(1);
                          }
                          if (!needsScreen) stream.Follow(event, machine.ConsoleAttribute);
                        });
  self = &program;
  // Ctrl-C (SIGINT, from the terminal or from outside) is Ctrl-Break; a second one while the
  // first is still pending ends the program at once.
  OnInterrupt([&program] {
    if (program.BreakPending())
      program.Abort(255);
    else
      program.Break();
  });
  program.Start();
  const int status = program.Join();
  OnInterrupt({});
  stream.Finish();
  if (needsScreen)
    std::fprintf(stderr, "wx-owl: %s; use wx-owl-capture to record the show headless\n",
                 !tty ? "no display and no terminal to show on"
                      : "standard input is no terminal, and the show needs one for its keys");
  if (const std::string line = program.FailureLine(); !line.empty()) {
    stream.StartLine();
    std::printf("%s\n", line.c_str());
  }
  return status;
}

TerminalSize ReadSize(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return {};
  return {ws.ws_col, ws.ws_row, ws.ws_xpixel / ws.ws_col, ws.ws_ypixel / ws.ws_row};
}

// Wakes the main thread from another thread: the program has ended, a SIGINT has come.
class Wakeup {
 public:
  Wakeup() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Wakeup() { ::close(fd_); }
  int Descriptor() const { return fd_; }
  void Raise() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
  }
  // How many times it was raised since the last Take.
  uint64_t Take() {
    uint64_t count = 0;
    return ::read(fd_, &count, sizeof count) == ssize_t(sizeof count) ? count : 0;
  }

 private:
  int fd_;
};

struct DrawingDescriptor {
  DrawingDescriptor() {
    const char* name = ::ttyname(STDOUT_FILENO);
    const int own = name ? ::open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
    Fd = own >= 0 ? own : STDOUT_FILENO;
  }
  ~DrawingDescriptor() {
    if (Fd != STDOUT_FILENO) ::close(Fd);
  }
  DrawingDescriptor(const DrawingDescriptor&) = delete;
  DrawingDescriptor& operator=(const DrawingDescriptor&) = delete;
  int Fd;
};

struct RunEnd {
  bool ByCtrlC = false;  // the second Ctrl-C, which does not wait for the program
};

// The main thread's work while the program runs: keys to the keyboard buffer, Ctrl-C as
// Ctrl-Break, the signals.
RunEnd TakeInput(ProgramThread& program, TerminalPresenter& presenter, TerminalModes& modes,
                 TerminalSignals& signals, const Wakeup& ended, Wakeup& interrupted) {
  RunEnd end;
  KeyDecoder decoder;
  std::vector<TerminalKey> keys;
  bool aborted = false;
  auto ctrlC = [&] {
    if (program.BreakPending()) {
      program.Abort(255);
      end.ByCtrlC = aborted = true;
    } else {
      program.Break();
    }
  };
  while (!aborted && !program.Finished()) {
    pollfd fds[4] = {{STDIN_FILENO, POLLIN, 0},
                     {signals.Descriptor(), POLLIN, 0},
                     {ended.Descriptor(), POLLIN, 0},
                     {interrupted.Descriptor(), POLLIN, 0}};
    // A lone Esc is told from the start of a sequence by the pause after it.
    const int ready = ::poll(fds, 4, decoder.EscapePending() ? 40 : 250);
    if (ready == 0 && decoder.EscapePending()) decoder.Timeout(keys);
    if (fds[0].revents & POLLIN) {
      char bytes[256];
      const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
      if (n > 0) decoder.Feed(std::string_view(bytes, size_t(n)), keys);
      if (n == 0) fds[0].revents |= POLLHUP;
    }
    if (fds[0].revents & (POLLHUP | POLLERR)) {
      program.Abort(128 + SIGHUP);  // the terminal has gone
      aborted = true;
    }
    for (const TerminalKey& key : keys)
      if (key.Break)
        ctrlC();
      else if (!aborted)
        program.PushKey(key.Code, key.Scan);
    keys.clear();
    // Ctrl-C sent as a signal.
    for (uint64_t n = interrupted.Take(); n > 0 && !aborted; --n) ctrlC();
    while (const int sig = signals.Take()) {
      switch (sig) {
        case SIGWINCH:
          presenter.Resize(ReadSize(STDOUT_FILENO));
          break;
        case SIGTSTP:
          // Stopped from outside: the shell gets its terminal back until we continue.
          presenter.Pause();
          modes.Restore();
          ::raise(SIGSTOP);
          [[fallthrough]];
        case SIGCONT:
          modes.Raw();
          presenter.Resize(ReadSize(STDOUT_FILENO));
          presenter.Resume();
          break;
        default:
          break;
      }
    }
  }
  return end;
}

}  // namespace

int RunTerminalFrontEnd(const FrontEndArgs& args) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return RunPlainConsole(args);

  PresenterOptions options;
  options.Environment = environ;
  options.Depth = ColourDepthFrom(std::getenv("COLORTERM"));
  const char* graphics = std::getenv("WXOWL_TERMINAL_GRAPHICS");
  if (!ChoosePictureKind(graphics, environ, options.Picture)) {
    std::fprintf(stderr, "wx-owl: WXOWL_TERMINAL_GRAPHICS must be half, quadrants, sextants, sixel or kitty, not %s\n",
                 graphics);
    return 1;
  }
  const char* repaint = std::getenv("WXOWL_TERMINAL_REPAINT");
  options.FullRepaint = repaint && std::string_view(repaint) == "full";

  // Before any thread starts, so that the signals come to this one only.
  TerminalSignals signals;
  // The sound card opens at the first tone; silence chosen by the user gives the program no
  // speaker at all, so nothing opens and nothing is said about sound.
  SpeakerAudio speaker;
  speaker.SetGain(float(args.Volume / 100.0));
  SpeakerOutput* const speakerOutput = args.Volume > 0 ? &speaker : nullptr;
  auto video = std::make_unique<VgaAdapter>();
  // The presenter draws through a descriptor of its own that never blocks, so that it can
  // pause while the terminal reads instead of being woken at every read; the shell's own
  // descriptors keep their modes.
  const DrawingDescriptor drawing;
  TerminalModes modes(STDIN_FILENO, drawing.Fd);
  OnEnding(&TerminalModes::GiveBackNow);
  TerminalPresenter presenter(drawing.Fd, VgaView(*video), ReadSize(STDOUT_FILENO), options);
  video->SetWake([&presenter] { presenter.Changed(); });
  ConsoleStream stream([&presenter](std::string_view text) { presenter.Stream(text); }, true, true);
  Wakeup ended, interrupted;
  OnInterrupt([&interrupted] { interrupted.Raise(); });
  std::atomic<bool> broke{false};
  ProgramThread program(args.Entry, *video, args.CommandTail, args.DriveFolder, speakerOutput,
                        [&](const ServiceEvent& event, const Machine& machine) {
                          const EventOp op = event.Op;
                          if (op == EventOp::SetVideoMode)
                            presenter.TakeScreen();
                          else if (!presenter.ScreenTaken())
                            stream.Follow(event, machine.ConsoleAttribute);
                          if (op == EventOp::Break) broke.store(true);
                          if (op == EventOp::ExitProgram) ended.Raise();
                        });
  presenter.Start();
  program.Start();
  const RunEnd end = TakeInput(program, presenter, modes, signals, ended, interrupted);
  OnInterrupt({});
  const int status = program.Join();
  const std::string failure = program.FailureLine();
  if (!failure.empty()) stream.StartLine();
  stream.Finish();
  presenter.Stop();
  // A Ctrl-C that ended the run says ^C, unless the console stream has already echoed it.
  const bool echoed = broke.load() && !presenter.ScreenTaken();
  // A sound card that failed is said before the page the show leaves, so that the page and
  // the prompt below it keep their rows.
  presenter.Finish((end.ByCtrlC || broke.load()) && !echoed, [&speaker] {
    if (const std::string why = speaker.Failure(); !why.empty()) std::fprintf(stderr, "wx-owl: no sound (%s)\n", why.c_str());
  });
  modes.Restore();

  // What the screen could not say, once the terminal is the shell's again.
  const bool pageShown = presenter.ScreenTaken() && VgaView(*video).Mode() == VideoHardware::TextMode;
  if (!failure.empty() && !pageShown) std::printf("%s\n", failure.c_str());
  if (const std::optional<TerminalSize> cut = presenter.TextCut())
    std::fprintf(stderr, "wx-owl: the terminal had %dx%d cells while the text screen showed; it needs 80x25 to show whole\n",
                 cut->Columns, cut->Rows);
  return status;
}

}  // namespace wxowl
