#include "hosts/windows/usage.h"

namespace wxowl {

const char kWindowsUsage[] =
    "Usage: wx-owl.exe [ARG...]         plays the show\n"
    "       wx-owl.exe /?               starts SKEW, a joke disk utility\n"
    "       wx-owl.exe -- ARG...        hands ARG... to the program (-- --help: the show)\n"
    "       wx-owl.exe --help | --version\n"
    "\n"
    "Plays the Owl's Hollow advertisement, a 1990s DOS show of VGA palette cycling and\n"
    "PC-speaker chirps, in a window.\n"
    "Warning: the show flickers (every 25 ms, and a red flash); do not watch it if you are\n"
    "sensitive to flashing light.\n"
    "/? starts SKEW instead: it churns one scratch file in the root of drive C, then owns up.\n"
    "\n"
    "Settings (environment):\n"
    "  WXOWL_DRIVE_C=FOLDER               the folder for drive C (default: the current folder)\n"
    "  WXOWL_SOUND=off|on|VOLUME          sound off, or its volume from 1 to 100 (default 100)\n"
    "  WXOWL_FULLSCREEN=1                 the window starts full screen\n"
    "  WXOWL_WINDOW_SIZE=WxH|N            the window's size in pixels, or N times 320x240\n"
    "  WXOWL_CAPTURE_DIR=FOLDER           where Ctrl+F5 saves its pictures\n"
    "\n"
    "Keys:\n"
    "  any key during the glow            moves the show on\n"
    "  Ctrl+C, Ctrl+Break                 Ctrl-Break; a second one ends the program at once\n"
    "  Alt+Enter, F11                     full screen on and off\n"
    "  Ctrl+F5                            a picture of the screen\n"
    "  Ctrl+F8                            mutes and unmutes the sound\n"
    "\n"
    "More in README.txt beside the program.\n";

}  // namespace wxowl
