// Windows' key messages as the PC keys of the shared BIOS table. Windows hands over the scan
// code the keyboard sent, so a key is the same key whatever the layout chosen, as on a PC whose
// BIOS knows the US layout alone.
#pragma once

#include <windows.h>

#include <optional>

#include "machine/bios_keys.h"

namespace wxowl {

// The key of a WM_KEYDOWN or WM_SYSKEYDOWN message.
struct WindowsKey {
  UINT VirtualKey = 0;
  PcKey Pc;
};
WindowsKey KeyOfMessage(WPARAM wParam, LPARAM lParam);

// Shift, Ctrl and Alt held, Caps Lock and Num Lock on, as of the message being handled.
KeyModifiers HeldModifiers();

std::optional<BiosKey> ToBiosKey(const WindowsKey& key, KeyModifiers modifiers);

// Ctrl+C, and Ctrl+Break: the Break key itself, or with Ctrl the Pause key or (on keyboards
// without Break) Scroll Lock.
bool IsCtrlBreak(const WindowsKey& key, KeyModifiers modifiers);

}  // namespace wxowl
