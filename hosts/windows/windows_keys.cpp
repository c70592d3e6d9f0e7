#include "hosts/windows/windows_keys.h"

namespace wxowl {

namespace {

constexpr uint8_t kScanC = 46, kScanPrintScreen = 55;

bool Held(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }
bool On(int virtualKey) { return (GetKeyState(virtualKey) & 1) != 0; }

}  // namespace

WindowsKey KeyOfMessage(WPARAM wParam, LPARAM lParam) {
  WindowsKey key;
  key.VirtualKey = UINT(wParam);
  // Bits 16..23 are the scan code; bit 24 marks the keys whose code comes after an E0 byte,
  // which the BIOS calls grey.
  uint8_t scan = uint8_t(lParam >> 16);
  bool extended = (lParam >> 24) & 1;
  if (scan == 0) {
    // A key sent by a program rather than typed may come without one.
    const UINT found = MapVirtualKeyW(key.VirtualKey, MAPVK_VK_TO_VSC_EX);
    scan = uint8_t(found);
    extended = (found >> 8) == 0xE0;
  }
  key.Pc = {scan, extended};
  return key;
}

KeyModifiers HeldModifiers() {
  return {Held(VK_SHIFT), Held(VK_CONTROL), Held(VK_MENU), On(VK_CAPITAL), On(VK_NUMLOCK)};
}

std::optional<BiosKey> ToBiosKey(const WindowsKey& key, KeyModifiers modifiers) {
  // Print Screen (E0 37) shares its code with the keypad's *, but the BIOS prints the screen
  // with it and reports nothing.
  if (key.Pc.Grey && key.Pc.Scan == kScanPrintScreen) return std::nullopt;
  return ToBiosKey(key.Pc, modifiers);
}

bool IsCtrlBreak(const WindowsKey& key, KeyModifiers modifiers) {
  if (key.VirtualKey == VK_CANCEL) return true;
  if (!modifiers.Ctrl) return false;
  return key.VirtualKey == VK_PAUSE || key.VirtualKey == VK_SCROLL || (key.Pc.Scan == kScanC && !key.Pc.Grey);
}

}  // namespace wxowl
