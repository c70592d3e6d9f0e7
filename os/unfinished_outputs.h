// The outputs of os/output_file.h not yet finished, kept for an end by signal, and the random
// part of their hidden names: what every system's output files share. Each system's
// output_file.cpp notes its hidden files here and says how one is removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wxowl {

// The longest name a folder entry takes, in bytes (NAME_MAX; Windows' 255 characters fit too
// where they are ASCII): longer names are kept cut, and then not removed by a signal's end.
constexpr size_t kLongestName = 255;

// Notes a hidden file (and the final name taken for it, or ""), by the folder it lies in and
// what the file is; the slot to release, or -1 when every slot is taken.
int NoteUnfinishedOutput(int folder, const std::string& hidden, uint64_t device, uint64_t inode,
                         const std::string& fresh, uint64_t freshDevice, uint64_t freshInode);
// The file is finished or given up; waits for a removal under way.
void ReleaseUnfinishedOutput(int slot);

// A hidden name for a file to be put in place as `finalName`: ".NAME.XXXXXX", the name cut
// to leave room, XXXXXX six letters or digits from a sequence seeded once. Each call, another.
std::string HiddenName(const std::string& finalName);

// Each system's: removes `name` in the folder while it is the file `device`, `inode`. For an
// end by signal: takes no lock, allocates nothing, never waits.
void RemoveIfItNames(int folder, const char* name, uint64_t device, uint64_t inode);

}  // namespace wxowl
