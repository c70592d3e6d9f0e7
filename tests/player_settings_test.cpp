// The player's settings from the environment.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "hosts/session/player_settings.h"

namespace wxowl {
namespace {

struct Outcome {
  bool Ok;
  FrontEndArgs Args;
  std::string Error;
};

Outcome Read(const std::map<std::string, std::string>& environment) {
  Outcome outcome{};
  outcome.Ok = ReadPlayerSettings(
      [&](const char* name) {
        const auto it = environment.find(name);
        return it == environment.end() ? nullptr : it->second.c_str();
      },
      outcome.Args, outcome.Error);
  return outcome;
}

TEST(PlayerSettings, UnderstoodValues) {
  const Outcome none = Read({});
  ASSERT_TRUE(none.Ok);
  EXPECT_EQ(none.Args.Volume, 100);
  EXPECT_FALSE(none.Args.Fullscreen);
  EXPECT_EQ(none.Args.WindowWidth, 0);

  struct Case {
    std::map<std::string, std::string> Environment;
    int Volume;
    bool Fullscreen;
    int Width, Height;
  };
  const Case cases[] = {
      {{{"WXOWL_SOUND", "off"}}, 0, false, 0, 0},
      {{{"WXOWL_SOUND", "0"}}, 0, false, 0, 0},
      {{{"WXOWL_SOUND", "35"}, {"WXOWL_FULLSCREEN", "1"}}, 35, true, 0, 0},
      {{{"WXOWL_SOUND", "on"}, {"WXOWL_FULLSCREEN", "0"}, {"WXOWL_WINDOW_SIZE", "3"}}, 100, false, 960, 720},
      {{{"WXOWL_SOUND", ""}, {"WXOWL_WINDOW_SIZE", "800x500"}}, 100, false, 800, 500},
  };
  for (const Case& c : cases) {
    const Outcome read = Read(c.Environment);
    ASSERT_TRUE(read.Ok) << read.Error;
    EXPECT_EQ(read.Args.Volume, c.Volume);
    EXPECT_EQ(read.Args.Fullscreen, c.Fullscreen);
    EXPECT_EQ(read.Args.WindowWidth, c.Width);
    EXPECT_EQ(read.Args.WindowHeight, c.Height);
  }
}

TEST(PlayerSettings, OtherValuesAreRefusedWithOneLineNamingTheVariable) {
  const std::pair<const char*, const char*> bad[] = {
      {"WXOWL_SOUND", "101"},          {"WXOWL_SOUND", "-1"},         {"WXOWL_SOUND", "loud"},
      {"WXOWL_SOUND", "50%"},          {"WXOWL_FULLSCREEN", "yes"},   {"WXOWL_FULLSCREEN", "2"},
      {"WXOWL_WINDOW_SIZE", "0"},      {"WXOWL_WINDOW_SIZE", "640x"}, {"WXOWL_WINDOW_SIZE", "x480"},
      {"WXOWL_WINDOW_SIZE", "640*480"}, {"WXOWL_WINDOW_SIZE", "99999x480"}, {"WXOWL_WINDOW_SIZE", "2.5"},
  };
  for (const auto& [name, value] : bad) {
    const Outcome read = Read({{name, value}});
    EXPECT_FALSE(read.Ok) << name << "=" << value;
    EXPECT_NE(read.Error.find(name), std::string::npos) << read.Error;
    EXPECT_NE(read.Error.find(value), std::string::npos) << read.Error;
    EXPECT_EQ(read.Error.find('\n'), std::string::npos) << read.Error;
  }
  // A value is repeated as a terminal may show it: escapes for what it would act on, and no
  // more than its start.
  EXPECT_EQ(Read({{"WXOWL_SOUND", "\x1b[31mx"}}).Error,
            "WXOWL_SOUND must be off, on or a volume from 0 to 100, not \\x1b[31mx");
  const std::string error = Read({{"WXOWL_WINDOW_SIZE", std::string(100000, '9')}}).Error;
  EXPECT_LT(error.size(), 300u);
  EXPECT_EQ(error.substr(error.size() - 4), "9...");
}

}  // namespace
}  // namespace wxowl
