// The terminal's settings from the environment: what each value gives, and the one line that
// refuses any other.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "hosts/terminal/terminal_settings.h"

namespace wxowl {
namespace {

// Runs ReadTerminalSettings against environments built in memory and checks both of its results,
// the options it fills in and the error line it writes. Read turns a map of variables into the
// lookup callback, makes the call and hands everything back as one Outcome. One table then expects
// success and compares three options; the other expects failure and compares the whole error text.
struct Outcome {
  bool Ok;
  PresenterOptions Options;
  std::string Error;
};

Outcome Read(const std::map<std::string, std::string>& environment) {
  Outcome outcome{};
  // A list holding only its closing null, so no entry of the machine running the test comes in
  // through it.
  char* none[] = {nullptr};
  outcome.Ok = ReadTerminalSettings(
      [&](const char* name) {
        const auto it = environment.find(name);
        // An absent variable gives null, but one set to nothing gives "", so the two cases stay
        // distinct. The pointer is into the map's own string and lasts only as long as the map.
        return it == environment.end() ? nullptr : it->second.c_str();
      },
      none, TerminalDescription{}, outcome.Options, outcome.Error);
  return outcome;
}

TEST(TerminalSettings, UnderstoodValues) {
  struct Case {
    std::map<std::string, std::string> Environment;
    ColourDepth Depth;
    PictureKind Picture;
    bool FullRepaint;
  };
  // The first and last rows expect the same defaults, once with nothing set and once with empty
  // values.
  const Case cases[] = {
      {{}, ColourDepth::Indexed256, PictureKind::Quadrants, false},
      {{{"COLORTERM", "truecolor"}, {"WXOWL_TERMINAL_GRAPHICS", "sextants"}}, ColourDepth::Direct,
       PictureKind::Sextants, false},
      {{{"WXOWL_TERMINAL_GRAPHICS", "half"}, {"WXOWL_TERMINAL_REPAINT", "full"}}, ColourDepth::Indexed256,
       PictureKind::Half, true},
      {{{"WXOWL_TERMINAL_REPAINT", "changed"}}, ColourDepth::Indexed256, PictureKind::Quadrants, false},
      {{{"WXOWL_TERMINAL_GRAPHICS", ""}, {"WXOWL_TERMINAL_REPAINT", ""}}, ColourDepth::Indexed256,
       PictureKind::Quadrants, false},
  };
  for (const Case& c : cases) {
    const Outcome read = Read(c.Environment);
    // A refusal ends the test here, before options from a failed read are compared.
    ASSERT_TRUE(read.Ok) << read.Error;
    EXPECT_EQ(read.Options.Depth, c.Depth);
    EXPECT_EQ(read.Options.Picture, c.Picture);
    EXPECT_EQ(read.Options.FullRepaint, c.FullRepaint);
  }
}

// Each refusal names the variable, what it takes, and the value as a terminal may show it.
TEST(TerminalSettings, OtherValuesAreRefusedWithOneLine) {
  // Matching is exact: "Full" fails on case and "full\n" on its line feed, which the message must
  // show as a backslash and an n.
  const std::tuple<const char*, const char*, const char*> bad[] = {
      {"WXOWL_TERMINAL_GRAPHICS", "ascii",
       "WXOWL_TERMINAL_GRAPHICS must be half, quadrants, sextants, sixel or kitty, not ascii"},
      {"WXOWL_TERMINAL_GRAPHICS", "\x1b[2J", "WXOWL_TERMINAL_GRAPHICS must be half, quadrants, sextants, sixel or "
                                             "kitty, not \\x1b[2J"},
      {"WXOWL_TERMINAL_REPAINT", "yes", "WXOWL_TERMINAL_REPAINT must be full or changed, not yes"},
      {"WXOWL_TERMINAL_REPAINT", "Full", "WXOWL_TERMINAL_REPAINT must be full or changed, not Full"},
      {"WXOWL_TERMINAL_REPAINT", "full\n", "WXOWL_TERMINAL_REPAINT must be full or changed, not full\\n"},
  };
  for (const auto& [name, value, line] : bad) {
    const Outcome read = Read({{name, value}});
    EXPECT_FALSE(read.Ok) << name << "=" << value;
    EXPECT_EQ(read.Error, line);
  }
}

}  // namespace
}  // namespace wxowl
