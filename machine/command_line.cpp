#include "machine/command_line.h"

#include <cstdlib>

namespace wxowl {

std::string CommandTail(const std::vector<std::string>& words) {
  std::string tail;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += words[i];
  }
  return tail;
}

std::string DriveFolderFromEnvironment() {
  const char* folder = std::getenv("WXOWL_DRIVE_C");
  return folder && *folder ? folder : ".";
}

}  // namespace wxowl
