#include "hosts/window/bios_keys.h"

#include <cstring>

namespace wxowl {

namespace {

// Scan codes of the keys that carry characters, by their unshifted character.
uint8_t CharacterScan(char c) {
  static const char* const kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static const uint8_t kFirst[] = {2, 16, 30, 43};
  for (int r = 0; r < 4; ++r)
    if (const char* at = std::strchr(kRows[r], c); at && c) return uint8_t(kFirst[r] + (at - kRows[r]));
  return 0;
}

char Shifted(char c) {
  static const char kPlain[] = "1234567890-=[];'`\\,./";
  static const char kShift[] = "!@#$%^&*()_+{}:\"~|<>?";
  if (c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
  if (const char* at = std::strchr(kPlain, c); at && c) return kShift[at - kPlain];
  return c;
}

struct Extended {
  SDL_Keycode Key;
  uint8_t Plain, Shift, Ctrl, Alt;
};

// Keys without a character. Zero in a column: that combination gives nothing.
constexpr Extended kExtended[] = {
    {SDLK_F1, 59, 84, 94, 104},    {SDLK_F2, 60, 85, 95, 105},    {SDLK_F3, 61, 86, 96, 106},
    {SDLK_F4, 62, 87, 97, 107},    {SDLK_F5, 63, 88, 98, 108},    {SDLK_F6, 64, 89, 99, 109},
    {SDLK_F7, 65, 90, 100, 110},   {SDLK_F8, 66, 91, 101, 111},   {SDLK_F9, 67, 92, 102, 112},
    {SDLK_F10, 68, 93, 103, 113},  {SDLK_F11, 133, 135, 137, 139}, {SDLK_F12, 134, 136, 138, 140},
    {SDLK_HOME, 71, 71, 119, 151}, {SDLK_UP, 72, 72, 141, 152},    {SDLK_PAGEUP, 73, 73, 132, 153},
    {SDLK_LEFT, 75, 75, 115, 155}, {SDLK_RIGHT, 77, 77, 116, 157}, {SDLK_END, 79, 79, 117, 159},
    {SDLK_DOWN, 80, 80, 145, 154}, {SDLK_PAGEDOWN, 81, 81, 118, 161}, {SDLK_INSERT, 82, 82, 146, 162},
    {SDLK_DELETE, 83, 83, 147, 163},
};

}  // namespace

std::optional<BiosKey> ToBiosKey(SDL_Keycode key, uint16_t modifiers) {
  const bool shift = modifiers & KMOD_SHIFT;
  const bool ctrl = modifiers & KMOD_CTRL;
  const bool alt = modifiers & KMOD_ALT;
  for (const Extended& e : kExtended) {
    if (e.Key != key) continue;
    const uint8_t scan = alt ? e.Alt : ctrl ? e.Ctrl : shift ? e.Shift : e.Plain;
    if (scan == 0) return std::nullopt;
    return BiosKey{0, scan};
  }
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return BiosKey{uint8_t(ctrl ? 10 : 13)};
    case SDLK_ESCAPE:
      return BiosKey{27};
    case SDLK_BACKSPACE:
      return BiosKey{uint8_t(ctrl ? 127 : 8)};
    case SDLK_TAB:
      return shift ? BiosKey{0, 15} : BiosKey{9};
    case SDLK_SPACE:
      return BiosKey{32};
    default:
      break;
  }
  if (key >= SDLK_KP_1 && key <= SDLK_KP_0 && (modifiers & KMOD_NUM))
    return BiosKey{uint8_t(key == SDLK_KP_0 ? '0' : '1' + (key - SDLK_KP_1))};
  switch (key) {
    case SDLK_KP_DIVIDE: return BiosKey{'/'};
    case SDLK_KP_MULTIPLY: return BiosKey{'*'};
    case SDLK_KP_MINUS: return BiosKey{'-'};
    case SDLK_KP_PLUS: return BiosKey{'+'};
    case SDLK_KP_PERIOD: return (modifiers & KMOD_NUM) ? BiosKey{'.'} : BiosKey{0, 83};
    case SDLK_KP_7: return BiosKey{0, 71};
    case SDLK_KP_8: return BiosKey{0, 72};
    case SDLK_KP_9: return BiosKey{0, 73};
    case SDLK_KP_4: return BiosKey{0, 75};
    case SDLK_KP_6: return BiosKey{0, 77};
    case SDLK_KP_1: return BiosKey{0, 79};
    case SDLK_KP_2: return BiosKey{0, 80};
    case SDLK_KP_3: return BiosKey{0, 81};
    case SDLK_KP_0: return BiosKey{0, 82};
    case SDLK_KP_5: return BiosKey{0, 76};
    default: break;
  }
  if (key < 0x20 || key > 0x7e) return std::nullopt;  // modifiers, locks and keys the PC lacks
  const char c = char(key);
  const uint8_t scan = CharacterScan(c);
  if (scan == 0) return std::nullopt;
  if (alt) {
    // The top row has scan codes of its own with Alt: 1..9, 0, - and = give 120..131.
    static const char kTopRow[] = "1234567890-=";
    if (const char* at = std::strchr(kTopRow, c); at && c) return BiosKey{0, uint8_t(120 + (at - kTopRow))};
    return BiosKey{0, scan};
  }
  if (ctrl) {
    if (c >= 'a' && c <= 'z') return BiosKey{uint8_t(c - 'a' + 1)};
    if (c == '[') return BiosKey{27};
    if (c == '\\') return BiosKey{28};
    if (c == ']') return BiosKey{29};
    if (c == '6') return BiosKey{30};
    if (c == '-') return BiosKey{31};
    if (c == '2') return BiosKey{0, 3};  // the NUL character, as 0 and the scan code of 2
    return std::nullopt;
  }
  const bool capsLock = modifiers & KMOD_CAPS;
  const bool letter = c >= 'a' && c <= 'z';
  return BiosKey{uint8_t((shift != (capsLock && letter)) ? Shifted(c) : c)};
}

}  // namespace wxowl
