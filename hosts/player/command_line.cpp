#include "hosts/player/command_line.h"

namespace wxowl {

const char kPlayerUsage[] =
    "Usage: wx-owl [ARG...]         plays the show\n"
    "       wx-owl /?               starts SKEW, a joke disk utility\n"
    "       wx-owl -- ARG...        hands ARG... to the program (-- --help: the show)\n"
    "       wx-owl --help | --version\n"
    "\n"
    "Plays the Owl's Hollow advertisement, a 1990s DOS show of VGA palette cycling and\n"
    "PC-speaker chirps, in a window when a display is there, else in the terminal.\n"
    "Warning: the show flickers (every 25 ms, and a red flash); do not watch it if you are\n"
    "sensitive to flashing light.\n"
    "/? starts SKEW instead: it churns one scratch file in the root of drive C, then owns up.\n"
    "\n"
    "Settings (environment):\n"
    "  WXOWL_FRONTEND=window|terminal     play in a window or in the terminal\n"
    "  WXOWL_DRIVE_C=DIR                  the folder for drive C (default: the current folder)\n"
    "  WXOWL_SOUND=off|on|VOLUME          sound off, or its volume from 1 to 100 (default 100)\n"
    "  WXOWL_FULLSCREEN=1                 the window starts fullscreen\n"
    "  WXOWL_WINDOW_SIZE=WxH|N            the window's size in pixels, or N times 320x240\n"
    "  WXOWL_CAPTURE_DIR=DIR              where the window's pictures and recordings go\n"
    "  WXOWL_TERMINAL_GRAPHICS=half|quadrants|sextants|sixel|kitty\n"
    "                                     how the terminal draws the graphics\n"
    "  WXOWL_TERMINAL_REPAINT=full|changed  every cell of every frame, or the changed ones\n"
    "  COLORTERM=truecolor                24-bit colour in the terminal\n"
    "\n"
    "Keys:\n"
    "  any key during the glow            moves the show on\n"
    "  Ctrl+C                             Ctrl-Break; a second one ends the program at once\n"
    "  Ctrl+Z                             suspends it in a terminal; fg goes on\n"
    "  Alt+Enter, F11                     fullscreen on and off (window)\n"
    "  Ctrl+F5                            a picture of the screen (window)\n"
    "  Ctrl+Alt+F5, Ctrl+Shift+F5         starts and stops a recording (window)\n"
    "  Ctrl+F8                            mutes and unmutes the sound (window)\n"
    "\n"
    "More in the manual page: man 6 wx-owl\n";

PlayerRequest ReadPlayerCommandLine(const std::vector<std::string>& words, std::vector<std::string>& programWords) {
  const std::string first = words.empty() ? "" : words.front();
  if (first == "--help") return PlayerRequest::Help;
  if (first == "--version") return PlayerRequest::Version;
  programWords.assign(words.begin() + (first == "--" ? 1 : 0), words.end());
  return PlayerRequest::Play;
}

}  // namespace wxowl
