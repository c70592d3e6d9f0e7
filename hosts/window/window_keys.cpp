#include "hosts/window/window_keys.h"

namespace wxowl {

namespace {

struct Named {
  SDL_Keycode Key;
  PcKey Pc;
};

// The keys that carry no character, and the keypad. SDL names the others by their character.
constexpr Named kNamed[] = {
    {SDLK_ESCAPE, {1}},       {SDLK_BACKSPACE, {14}},    {SDLK_TAB, {15}},          {SDLK_RETURN, {28}},
    {SDLK_F1, {59}},          {SDLK_F2, {60}},           {SDLK_F3, {61}},           {SDLK_F4, {62}},
    {SDLK_F5, {63}},          {SDLK_F6, {64}},           {SDLK_F7, {65}},           {SDLK_F8, {66}},
    {SDLK_F9, {67}},          {SDLK_F10, {68}},          {SDLK_F11, {87}},          {SDLK_F12, {88}},
    {SDLK_HOME, {71, true}},  {SDLK_UP, {72, true}},     {SDLK_PAGEUP, {73, true}}, {SDLK_LEFT, {75, true}},
    {SDLK_RIGHT, {77, true}}, {SDLK_END, {79, true}},    {SDLK_DOWN, {80, true}},   {SDLK_PAGEDOWN, {81, true}},
    {SDLK_INSERT, {82, true}}, {SDLK_DELETE, {83, true}}, {SDLK_KP_ENTER, {28, true}}, {SDLK_KP_DIVIDE, {53, true}},
    {SDLK_KP_MULTIPLY, {55}}, {SDLK_KP_MINUS, {74}},     {SDLK_KP_PLUS, {78}},      {SDLK_KP_7, {71}},
    {SDLK_KP_8, {72}},        {SDLK_KP_9, {73}},         {SDLK_KP_4, {75}},         {SDLK_KP_5, {76}},
    {SDLK_KP_6, {77}},        {SDLK_KP_1, {79}},         {SDLK_KP_2, {80}},         {SDLK_KP_3, {81}},
    {SDLK_KP_0, {82}},        {SDLK_KP_PERIOD, {83}},
};

std::optional<PcKey> PcKeyOf(SDL_Keycode key) {
  for (const Named& n : kNamed)
    if (n.Key == key) return n.Pc;
  if (key < 0x20 || key > 0x7e) return std::nullopt;  // modifiers, locks and keys the PC lacks
  return KeyOfCharacter(char(key));
}

}  // namespace

std::optional<BiosKey> ToBiosKey(SDL_Keycode key, uint16_t modifiers) {
  const std::optional<PcKey> pc = PcKeyOf(key);
  if (!pc) return std::nullopt;
  return ToBiosKey(*pc, {bool(modifiers & KMOD_SHIFT), bool(modifiers & KMOD_CTRL), bool(modifiers & KMOD_ALT),
                         bool(modifiers & KMOD_CAPS), bool(modifiers & KMOD_NUM)});
}

}  // namespace wxowl
