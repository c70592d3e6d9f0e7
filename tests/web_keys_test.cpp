// The browser's key places through the BIOS table the window shares.
#include <gtest/gtest.h>

#include "hosts/web/web_keys.h"

using namespace wxowl;

TEST(WebKeys, KeyPlacesGiveTheCodesAPcBiosGives) {
  struct Case {
    const char* Code;
    KeyModifiers Mod;
    int Code8, Scan;  // -1: no code at all
  };
  const KeyModifiers none, shift{true}, ctrl{false, true}, alt{false, false, true}, caps{false, false, false, true},
      num{false, false, false, false, true};
  const Case cases[] = {
      {"KeyA", none, 'a', 0},       {"KeyA", shift, 'A', 0},      {"KeyA", caps, 'A', 0},
      {"KeyQ", ctrl, 17, 0},        {"Digit1", shift, '!', 0},    {"Digit0", alt, 0, 129},
      {"Slash", shift, '?', 0},     {"Backslash", none, '\\', 0}, {"Quote", shift, '"', 0},
      {"BracketRight", ctrl, 29, 0}, {"Enter", none, 13, 0},      {"NumpadEnter", ctrl, 10, 0},
      {"Escape", none, 27, 0},      {"Backspace", none, 8, 0},    {"Tab", shift, 0, 15},
      {"Space", none, 32, 0},       {"F1", none, 0, 59},          {"F1", shift, 0, 84},
      {"F12", alt, 0, 140},         {"ArrowUp", none, 0, 72},     {"ArrowUp", ctrl, 0, 141},
      {"Delete", none, 0, 83},      {"Numpad8", none, 0, 72},     {"Numpad8", num, '8', 0},
      {"NumpadDecimal", num, '.', 0}, {"NumpadDivide", none, '/', 0}, {"NumpadMultiply", none, '*', 0},
      {"Numpad5", none, 0, 76},     {"Digit2", ctrl, 0, 3},       {"Minus", alt, 0, 130},
      {"ShiftLeft", shift, -1, 0},  {"ControlRight", ctrl, -1, 0},
      {"CapsLock", none, -1, 0},    {"IntlBackslash", none, -1, 0}, {"KeyAB", none, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    const std::optional<PcKey> key = KeyOfCode(c.Code);
    const std::optional<BiosKey> bios = key ? ToBiosKey(*key, c.Mod) : std::nullopt;
    if (c.Code8 < 0) {
      EXPECT_FALSE(bios.has_value());
      continue;
    }
    ASSERT_TRUE(bios.has_value());
    EXPECT_EQ(bios->Code, c.Code8);
    EXPECT_EQ(bios->Scan, c.Scan);
  }
}
