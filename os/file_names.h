// What a name leads to in the file system, for telling whether two names are one file.
#pragma once

#include <cstdint>
#include <string>

namespace wxowl {

struct ResolvedName {
  // The absolute name with every symbolic link on the way resolved, the last one too, also
  // where a link leads to nothing yet (its target's name), and "." and ".." taken out.
  std::string Name;
  // Of the file there, when there is one: two names of one file have the same.
  bool Exists = false;
  uint64_t Device = 0, Inode = 0;
};

// Reads each link on the way once; a chain of more than 40 links is left as it stands there.
ResolvedName ResolveName(const std::string& path);

}  // namespace wxowl
