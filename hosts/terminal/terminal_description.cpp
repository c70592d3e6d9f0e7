#include "hosts/terminal/terminal_description.h"

#include <string_view>

// Last: its capability macros (columns, lines, ...) would clash with names in other headers.
#include <term.h>

namespace wxowl {

namespace {

// The string capability, without the padding a slow terminal once needed ("$<5>"); "" when the
// description has none.
std::string Described(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
  std::string out;
  for (std::string_view rest = value; !rest.empty();) {
    const size_t padding = rest.find("$<");
    const size_t end = padding == std::string_view::npos ? std::string_view::npos : rest.find('>', padding);
    if (end == std::string_view::npos) {
      out += rest;
      break;
    }
    out += rest.substr(0, padding);
    rest.remove_prefix(end + 1);
  }
  return out;
}

bool Contains(const std::string& value, std::string_view part) { return value.find(part) != std::string::npos; }

bool Flag(const char* name) { return tigetflag(name) > 0; }

// The capability with these parameters filled in, padding left out; "" when there is none.
std::string WithParameters(const char* name, int first, int second = 0) {
  const std::string form = Described(name);
  if (form.empty()) return "";
  const char* filled = tiparm(form.c_str(), first, second);
  return filled ? filled : "";
}

}  // namespace

TerminalDescription DescribeTerminal(const char* term) {
  TerminalDescription terminal;
  if (term == nullptr || *term == '\0') return terminal;
  // setupterm reports 1 when it found the description (and then returns 0).
  int found = 0;
  if (setupterm(term, -1, &found) != 0 || found != 1) return terminal;
  terminal.Known = true;
  terminal.Addressable = WithParameters("cup", 4, 9) == "\x1b[5;10H";
  TerminalControls& controls = terminal.Controls;
  controls.AlternateScreen = Contains(Described("smcup"), "\x1b[?1049h") && Contains(Described("rmcup"), "\x1b[?1049l");
  controls.HideCursor = Contains(Described("civis"), "\x1b[?25l") && Contains(Described("cnorm"), "\x1b[?25h");
  controls.CursorShape = WithParameters("Ss", 1) == "\x1b[1 q";
  controls.LastCellScrolls = Flag("am") && !Flag("xenl") && !Contains(Described("rmam"), "\x1b[?7l");
  const int colours = tigetnum("colors");
  terminal.Colours = colours > 0 ? colours : 0;
  // RGB may be a flag, a number or a string; Tc is tmux's flag for the same.
  const char* rgb = tigetstr("RGB");
  terminal.DirectColour = Flag("RGB") || tigetnum("RGB") > 0 ||
                          (rgb != nullptr && rgb != reinterpret_cast<const char*>(-1)) || Flag("Tc");
  for (int i = 0; strnames[i] != nullptr; ++i) {
    const char* name = strnames[i];
    if (name[0] != 'k') continue;
    const std::string bytes = Described(name);
    if (bytes.size() > 1 && bytes[0] == '\x1b') terminal.Keys.emplace_back(name, bytes);
  }
  del_curterm(cur_term);
  return terminal;
}

ColourDepth ChooseColourDepth(const char* colorterm, const TerminalDescription& terminal) {
  const std::string_view value = colorterm ? colorterm : "";
  if (value == "truecolor" || value == "24bit" || terminal.DirectColour) return ColourDepth::Direct;
  if (terminal.Colours >= 256) return ColourDepth::Indexed256;
  if (terminal.Colours >= 8) return ColourDepth::Indexed16;
  return ColourDepth::Monochrome;
}

bool OnlyHalfBlocks(const TerminalDescription& terminal) {
  return terminal.Known && terminal.Colours < 256 && !terminal.DirectColour;
}

}  // namespace wxowl
