// The controls the presenter sends besides cells and colours, as far as the terminal has them:
// the alternate screen, hiding the cursor and its shape. Every control is sent in its ECMA-48
// or DEC form (the form the terminal's own description gives it in), never taken from the
// description whole: xterm's, say, would also push the window title and stop the cursor's blink.
#pragma once

#include <string>

namespace wxowl {

struct TerminalControls {
  bool AlternateScreen = true;  // DEC mode 1049
  bool HideCursor = true;       // DEC mode 25
  bool CursorShape = true;      // DECSCUSR, CSI n SP q
  // Writing the last cell of the last row scrolls the screen: the terminal wraps at the margin
  // at once (auto-margins without the deferred wrap) and cannot be told not to.
  bool LastCellScrolls = false;
};

// From the shell's screen to the show's: the alternate screen or the shell's screen cleared,
// no auto-wrap, no cursor, the colours reset.
std::string EnterFullScreen(const TerminalControls& controls);
// Back to the shell's screen (on a terminal without the alternate screen, cleared), auto-wrap
// on, the cursor shown in the terminal's own shape, colours reset, any synchronised update ended.
std::string LeaveFullScreen(const TerminalControls& controls);

}  // namespace wxowl
