#include "hosts/session/player_command_line.h"

#include <cstdio>

#include "os/process.h"

namespace wxowl {

std::optional<int> AnswerPlayerCommandLine(const std::vector<std::string>& words, const char* usage,
                                           std::vector<std::string>& programWords) {
  const std::string first = words.empty() ? "" : words.front();
  if (first == "--help" || first == "--version") {
    std::fputs(first == "--help" ? usage : "wx-owl " WXOWL_VERSION "\n", stdout);
    return FinishStandardOutput("wx-owl", 0);
  }
  programWords.assign(words.begin() + (first == "--" ? 1 : 0), words.end());
  return std::nullopt;
}

}  // namespace wxowl
