#include "hosts/web/web_keys.h"

namespace wxowl {

namespace {

struct Named {
  std::string_view Code;
  PcKey Key;
};

// The keys that carry no character, and the keypad.
constexpr Named kNamed[] = {
    {"Escape", {1}},         {"Backspace", {14}},      {"Tab", {15}},           {"Enter", {28}},
    {"Space", {57}},         {"F1", {59}},             {"F2", {60}},            {"F3", {61}},
    {"F4", {62}},            {"F5", {63}},             {"F6", {64}},            {"F7", {65}},
    {"F8", {66}},            {"F9", {67}},             {"F10", {68}},           {"F11", {87}},
    {"F12", {88}},           {"Home", {71, true}},     {"ArrowUp", {72, true}}, {"PageUp", {73, true}},
    {"ArrowLeft", {75, true}}, {"ArrowRight", {77, true}}, {"End", {79, true}}, {"ArrowDown", {80, true}},
    {"PageDown", {81, true}}, {"Insert", {82, true}}, {"Delete", {83, true}},  {"NumpadEnter", {28, true}},
    {"NumpadDivide", {53, true}}, {"NumpadMultiply", {55}}, {"NumpadSubtract", {74}}, {"NumpadAdd", {78}},
    {"Numpad7", {71}},       {"Numpad8", {72}},        {"Numpad9", {73}},       {"Numpad4", {75}},
    {"Numpad5", {76}},       {"Numpad6", {77}},        {"Numpad1", {79}},       {"Numpad2", {80}},
    {"Numpad3", {81}},       {"Numpad0", {82}},        {"NumpadDecimal", {83}},
};

// The keys that carry characters, by the unshifted character of their place on a US keyboard.
struct Typed {
  std::string_view Code;
  char Character;
};
constexpr Typed kTyped[] = {
    {"Minus", '-'}, {"Equal", '='}, {"BracketLeft", '['}, {"BracketRight", ']'}, {"Semicolon", ';'}, {"Quote", '\''},
    {"Backquote", '`'}, {"Backslash", '\\'}, {"Comma", ','}, {"Period", '.'}, {"Slash", '/'},
};

}  // namespace

std::optional<PcKey> KeyOfCode(std::string_view code) {
  for (const Named& n : kNamed)
    if (n.Code == code) return n.Key;
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return KeyOfCharacter(char(code[3] - 'A' + 'a'));
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
    return KeyOfCharacter(code[5]);
  for (const Typed& t : kTyped)
    if (t.Code == code) return KeyOfCharacter(t.Character);
  return std::nullopt;
}

}  // namespace wxowl
