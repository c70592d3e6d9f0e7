// The terminal's modes as the shell left them, and the way back to them from every exit: the
// normal end, and a crash or an uncaught error on any thread (through the fatal signals).
#pragma once

#include <termios.h>

#include "hosts/terminal/terminal_controls.h"

namespace wxowl {

class TerminalModes {
 public:
  // Saves the modes of `fd` and makes its input raw: each key at once, no echo, Ctrl-C and
  // Ctrl-Z as characters. Output keeps its modes, so a newline still starts a line. `drawn`
  // is the descriptor the program draws through on the same terminal, with these controls.
  TerminalModes(int fd, int drawn, const TerminalControls& controls);
  ~TerminalModes();
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;

  // Raw input again (after a suspension, when the shell may have changed the modes).
  void Raw();
  // The saved modes; input not yet read is dropped, so no key meant for the show reaches the shell.
  void Restore();
  // While the full screen is on (alternate screen, hidden cursor, no auto-wrap), an abnormal
  // end leaves it before restoring the modes.
  static void SetFullScreen(bool on);
  // The way back before an end by signal, from any thread, without waiting for the terminal
  // more than a moment: the drawing descriptor is silenced for good, the terminal's unread
  // output dropped, and the full screen left.
  static void GiveBackNow();

 private:
  int fd_;
  termios saved_{};
  bool raw_ = false;
};

}  // namespace wxowl
