// Keys as the PC's BIOS reports them: a character as its code, a key without a character as 0
// and its scan code; Shift, Ctrl and Alt alone report nothing. US layout, as the BIOS has it.
// Every host names its keys as PC keys and turns them into BIOS codes here.
#pragma once

#include <cstdint>
#include <optional>

namespace wxowl {

// A key of the PC keyboard by the scan code it sends. The grey keys that repeat a code of the
// keypad (the arrows, Home, Insert, ..., Enter and / beside the keypad) are `Grey`.
struct PcKey {
  uint8_t Scan = 0;
  bool Grey = false;
};

struct KeyModifiers {
  bool Shift = false, Ctrl = false, Alt = false, CapsLock = false, NumLock = false;
};

struct BiosKey {
  uint8_t Code = 0;
  uint8_t Scan = 0;  // with Code 0 only
};

std::optional<BiosKey> ToBiosKey(PcKey key, KeyModifiers modifiers);

// The key that types this character unshifted (a lower-case letter, a digit, punctuation).
std::optional<PcKey> KeyOfCharacter(char c);

}  // namespace wxowl
