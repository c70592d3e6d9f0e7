#include "hosts/session/player_command_line.h"

namespace wxowl {

PlayerRequest ReadPlayerCommandLine(const std::vector<std::string>& words, std::vector<std::string>& programWords) {
  const std::string first = words.empty() ? "" : words.front();
  if (first == "--help") return PlayerRequest::Help;
  if (first == "--version") return PlayerRequest::Version;
  programWords.assign(words.begin() + (first == "--" ? 1 : 0), words.end());
  return PlayerRequest::Play;
}

}  // namespace wxowl
