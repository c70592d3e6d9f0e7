#include "hosts/terminal/terminal_controls.h"

namespace wxowl {

std::string EnterFullScreen(const TerminalControls& controls) {
  // No auto-wrap, so that the last cell never scrolls; a terminal without the mode ignores it.
  std::string out = controls.AlternateScreen ? "\x1b[?1049h\x1b[?7l" : "\x1b[?7l";
  if (controls.HideCursor) out += "\x1b[?25l";
  return out + "\x1b[0m\x1b[2J";
}

std::string LeaveFullScreen(const TerminalControls& controls) {
  std::string out = "\x1b[?2026l\x1b[0m";
  out += controls.AlternateScreen ? "\x1b[?1049l" : "\x1b[H\x1b[2J";
  out += "\x1b[?7h";
  if (controls.CursorShape) out += "\x1b[0 q";
  if (controls.HideCursor) out += "\x1b[?25h";
  return out;
}

}  // namespace wxowl
