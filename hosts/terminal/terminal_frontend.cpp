// wx-owl in a terminal. The program runs on its own thread; the presenter thread draws; this
// thread takes the keys and the signals, and gives the terminal back at the end.
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/console/console_stream.h"
#include "hosts/messages/shown_value.h"
#include "hosts/session/real_time_session.h"
#include "hosts/terminal/terminal_description.h"
#include "hosts/terminal/terminal_frontend.h"
#include "hosts/terminal/terminal_keys.h"
#include "hosts/terminal/terminal_modes.h"
#include "hosts/terminal/terminal_presenter.h"
#include "hosts/terminal/terminal_settings.h"
#include "hosts/terminal/terminal_signals.h"
#include "os/ending_signals.h"

namespace wxowl {

namespace {

// Standard input or output is no terminal, or a terminal that cannot place the cursor (`why`
// says so, else it is said here): console text goes out as a plain stream, and the show,
// which needs a screen, ends at its first mode switch with a note that says why. `colour`
// and `clear`: whether the stream may colour its text and clear the terminal.
int RunPlainConsole(FrontEndArgs args, bool asked, std::string why, bool colour, bool clear) {
  // Console text alone sounds nothing: no sound card is opened.
  args.Volume = 0;
  RealTimeSession session(args);
  const bool tty = isatty(STDOUT_FILENO);
  ConsoleStream stream(stdout, colour, clear);
  bool needsScreen = false;
  session.Start(
      [&](const ServiceEvent& event, const Machine& machine) {
        if (event.Op == EventOp::SetVideoMode) {
          // The run stops at its next service call, with status 1.
          needsScreen = true;
          session.Program().Abort(1);
        }
        if (!needsScreen) stream.Follow(event, machine.ConsoleAttribute);
      },
      nullptr, {});
  const int status = session.Finish();
  stream.Finish();
  if (needsScreen) {
    if (why.empty())
      why = !tty ? "standard output is no terminal" : "standard input is no terminal, and the show needs one for its keys";
    const std::string note = asked  ? "the show cannot play in a terminal here (WXOWL_FRONTEND=terminal): " + why
                             : !tty ? "no display and no terminal to show on"
                                    : why;
    std::fprintf(stderr, "wx-owl: %s; use wx-owl-capture to record the show headless\n", note.c_str());
  }
  if (!session.FailureLine().empty()) {
    stream.StartLine();
    session.ReportFailure();
  }
  return status;
}

TerminalSize ReadSize(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return {};
  return {ws.ws_col, ws.ws_row, ws.ws_xpixel / ws.ws_col, ws.ws_ypixel / ws.ws_row};
}

// Wakes the main thread from another thread.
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

// After a stop: raw input again (the shell may have changed the modes), and the screen taken
// and drawn whole.
void GoOn(TerminalPresenter& presenter, TerminalModes& modes) {
  modes.Raw();
  presenter.Resize(ReadSize(STDOUT_FILENO));
  presenter.Resume();
}

// A suspension: the shell gets its terminal back, then the process stops as SIGTSTP stops any
// (and in an orphaned process group, which nobody could continue, it does not), and once it is
// continued the show takes the screen again. A stop from outside (SIGTSTP taken) stops this
// process alone; Ctrl-Z typed does what the terminal itself does with it while its keyboard
// signals are on: SIGTSTP to its foreground process group, this process's (and with it the
// shell's job), or on a terminal that is no controlling one to this process alone. The others
// stop at once; this process stops once the terminal is the shell's again, so that the shell,
// told of the stop, finds it so. SIGTSTP is unblocked for the stop, on this thread alone.
void Suspend(TerminalPresenter& presenter, TerminalModes& modes, bool typed) {
  presenter.Pause();
  modes.Restore();
  const pid_t group = typed ? ::tcgetpgrp(STDIN_FILENO) : -1;
  if (group <= 0 || ::kill(-group, SIGTSTP) != 0) ::raise(SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  GoOn(presenter, modes);
}

// The main thread's work while the program runs: keys to the keyboard buffer, Ctrl-C to the
// session, Ctrl-Z and the signals.
void TakeInput(RealTimeSession& session, TerminalPresenter& presenter, TerminalModes& modes, TerminalSignals& signals,
               Wakeup& wake, const TerminalDescription& terminal) {
  ProgramThread& program = session.Program();
  KeyDecoder decoder(terminal.Keys);
  std::vector<TerminalKey> keys;
  bool aborted = false;
  while (!aborted && !session.EndedByCtrlC() && !program.Finished()) {
    pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {signals.Descriptor(), POLLIN, 0}, {wake.Descriptor(), POLLIN, 0}};
    // A lone Esc is told from the start of a sequence by the pause after it.
    const int ready = ::poll(fds, 3, decoder.EscapePending() ? 40 : 250);
    if (fds[2].revents & POLLIN) wake.Take();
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
    for (const TerminalKey& key : keys) {
      if (key.Suspend) {
        // The keys typed after it are dropped, as the terminal drops them at its own ^Z.
        Suspend(presenter, modes, true);
        break;
      }
      if (key.Break)
        session.CtrlC();
      else if (!aborted && !session.EndedByCtrlC())
        program.PushKey(key.Code, key.Scan);
    }
    keys.clear();
    while (const int sig = signals.Take()) {
      switch (sig) {
        case SIGWINCH:
          presenter.Resize(ReadSize(STDOUT_FILENO));
          break;
        case SIGTSTP:
          Suspend(presenter, modes, false);
          break;
        case SIGCONT:
          GoOn(presenter, modes);
          break;
        default:
          break;
      }
    }
  }
}

}  // namespace

int RunTerminalFrontEnd(const FrontEndArgs& args, bool asked) {
  const bool tty = isatty(STDOUT_FILENO);
  if (!isatty(STDIN_FILENO) || !tty) return RunPlainConsole(args, asked, "", tty, tty);

  const char* type = std::getenv("TERM");
  const TerminalDescription terminal = DescribeTerminal(type);
  PresenterOptions options;
  if (std::string error; !ReadTerminalSettings(std::getenv, environ, terminal, options, error)) {
    std::fprintf(stderr, "wx-owl: %s\n", error.c_str());
    return 1;
  }
  // A terminal that cannot place its cursor (a dumb one, an editor's shell window) still
  // shows console text as it comes, in colour where its description has colours (COLORTERM,
  // which such a terminal inherits from the one it runs in, does not count).
  if (!terminal.Addressable)
    return RunPlainConsole(args, asked, "the terminal (TERM=" + ShownValue(type ? type : "") + ") cannot place its cursor",
                           terminal.Colours >= 8, false);

  // Before any thread starts, so that the signals come to this one only.
  TerminalSignals signals;
  RealTimeSession session(args);
  // The presenter draws through a descriptor of its own that never blocks, so that it can
  // pause while the terminal reads instead of being woken at every read; the shell's own
  // descriptors keep their modes.
  const DrawingDescriptor drawing;
  TerminalModes modes(STDIN_FILENO, drawing.Fd, options.Controls);
  OnEnding(&TerminalModes::GiveBackNow);
  TerminalPresenter presenter(drawing.Fd, VgaView(session.Video()), ReadSize(STDOUT_FILENO), options);
  session.Video().SetWake([&presenter] { presenter.Changed(); });
  ConsoleStream stream([&presenter](std::string_view text) { presenter.Stream(text); },
                       options.Depth != ColourDepth::Monochrome, true);
  // Wakes the main thread: the program has ended, a Ctrl-C from a signal has ended the run.
  Wakeup wake;
  std::atomic<bool> broke{false};
  // Should this be left early, the program ends before what it tells of its events goes.
  const RealTimeSession::StopFirst stopFirst(session);
  presenter.Start();
  session.Start(
      [&](const ServiceEvent& event, const Machine& machine) {
        const EventOp op = event.Op;
        if (op == EventOp::SetVideoMode)
          presenter.TakeScreen();
        else if (!presenter.ScreenTaken())
          stream.Follow(event, machine.ConsoleAttribute);
        if (op == EventOp::Break) broke.store(true);
        if (op == EventOp::ExitProgram) wake.Raise();
      },
      session.Speaker(), [&wake] { wake.Raise(); });
  TakeInput(session, presenter, modes, signals, wake, terminal);
  const int status = session.Finish();
  const std::string failure = session.FailureLine();
  if (!failure.empty()) stream.StartLine();
  stream.Finish();
  presenter.Stop();
  // A Ctrl-C that ended the run says ^C, unless the console stream has already echoed it.
  const bool echoed = broke.load() && !presenter.ScreenTaken();
  // A sound card that failed is said before the page the show leaves, so that the page and
  // the prompt below it keep their rows. A run ended at once (a second Ctrl-C) leaves no page,
  // as a signal's end leaves none: what stood there was cut off, no screen the program left.
  presenter.Finish((session.EndedByCtrlC() || broke.load()) && !echoed, !session.EndedByCtrlC(),
                   [&session] { session.ReportNoSound(); });
  modes.Restore();

  // What the screen could not say, once the terminal is the shell's again.
  const bool pageShown = presenter.ScreenTaken() && VgaView(session.Video()).Mode() == VideoHardware::TextMode;
  if (!pageShown) session.ReportFailure();
  if (const std::optional<TerminalSize> cut = presenter.TextCut())
    std::fprintf(stderr, "wx-owl: the terminal had %dx%d cells while the text screen showed; it needs 80x25 to show whole\n",
                 cut->Columns, cut->Rows);
  return status;
}

}  // namespace wxowl
