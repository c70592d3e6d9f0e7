#include "machine/bios_keys.h"

#include <cstring>

namespace wxowl {

namespace {

// The keys that carry characters, by their unshifted character, row by row from their first scan code.
constexpr const char* kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
constexpr uint8_t kFirst[] = {2, 16, 30, 43};

char CharacterOf(uint8_t scan) {
  for (int r = 0; r < 4; ++r)
    if (scan >= kFirst[r] && scan < kFirst[r] + std::strlen(kRows[r])) return kRows[r][scan - kFirst[r]];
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
  uint8_t Scan;
  bool Grey;
  uint8_t Plain, Shift, Ctrl, Alt;
};

// Keys without a character. Zero in a column: that combination gives nothing.
constexpr Extended kExtended[] = {
    {59, false, 59, 84, 94, 104},    {60, false, 60, 85, 95, 105},   {61, false, 61, 86, 96, 106},
    {62, false, 62, 87, 97, 107},    {63, false, 63, 88, 98, 108},   {64, false, 64, 89, 99, 109},
    {65, false, 65, 90, 100, 110},   {66, false, 66, 91, 101, 111},  {67, false, 67, 92, 102, 112},
    {68, false, 68, 93, 103, 113},   {87, false, 133, 135, 137, 139}, {88, false, 134, 136, 138, 140},
    {71, true, 71, 71, 119, 151},    {72, true, 72, 72, 141, 152},   {73, true, 73, 73, 132, 153},
    {75, true, 75, 75, 115, 155},    {77, true, 77, 77, 116, 157},   {79, true, 79, 79, 117, 159},
    {80, true, 80, 80, 145, 154},    {81, true, 81, 81, 118, 161},   {82, true, 82, 82, 146, 162},
    {83, true, 83, 83, 147, 163},
};

// The keypad's digit keys, scan codes 71..83 without 74 and 78, and what they type with Num Lock.
constexpr char kKeypad[] = "789-456+1230.";

}  // namespace

std::optional<PcKey> KeyOfCharacter(char c) {
  if (c == ' ') return PcKey{57};
  for (int r = 0; r < 4; ++r)
    if (const char* at = std::strchr(kRows[r], c); at && c) return PcKey{uint8_t(kFirst[r] + (at - kRows[r]))};
  return std::nullopt;
}

std::optional<BiosKey> ToBiosKey(PcKey key, KeyModifiers m) {
  for (const Extended& e : kExtended) {
    if (e.Scan != key.Scan || e.Grey != key.Grey) continue;
    const uint8_t scan = m.Alt ? e.Alt : m.Ctrl ? e.Ctrl : m.Shift ? e.Shift : e.Plain;
    if (scan == 0) return std::nullopt;
    return BiosKey{0, scan};
  }
  switch (key.Scan) {
    case 28:  // Enter, either of them
      return BiosKey{uint8_t(m.Ctrl ? 10 : 13)};
    case 1:
      return BiosKey{27};
    case 14:
      return BiosKey{uint8_t(m.Ctrl ? 127 : 8)};
    case 15:
      return m.Shift ? BiosKey{0, 15} : BiosKey{9};
    case 57:
      return BiosKey{32};
    case 55:
      return BiosKey{'*'};
    case 53:
      if (key.Grey) return BiosKey{'/'};
      break;
    default:
      break;
  }
  if (!key.Grey && key.Scan >= 71 && key.Scan <= 83) {
    const char c = kKeypad[key.Scan - 71];
    if (c == '-' || c == '+') return BiosKey{uint8_t(c)};
    if (m.NumLock) return BiosKey{uint8_t(c)};
    return BiosKey{0, key.Scan};
  }
  const char c = key.Grey ? 0 : CharacterOf(key.Scan);
  if (c == 0) return std::nullopt;  // modifiers, locks and keys the PC lacks
  if (m.Alt) {
    // The top row has scan codes of its own with Alt: 1..9, 0, - and = give 120..131.
    if (key.Scan >= 2 && key.Scan <= 13) return BiosKey{0, uint8_t(118 + key.Scan)};
    return BiosKey{0, key.Scan};
  }
  if (m.Ctrl) {
    if (c >= 'a' && c <= 'z') return BiosKey{uint8_t(c - 'a' + 1)};
    if (c == '[') return BiosKey{27};
    if (c == '\\') return BiosKey{28};
    if (c == ']') return BiosKey{29};
    if (c == '6') return BiosKey{30};
    if (c == '-') return BiosKey{31};
    if (c == '2') return BiosKey{0, 3};  // the NUL character, as 0 and the scan code of 2
    return std::nullopt;
  }
  const bool letter = c >= 'a' && c <= 'z';
  return BiosKey{uint8_t((m.Shift != (m.CapsLock && letter)) ? Shifted(c) : c)};
}

}  // namespace wxowl
