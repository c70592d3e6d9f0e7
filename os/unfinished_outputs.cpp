#include "os/unfinished_outputs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <iterator>
#include <random>
#include <thread>

#include "os/output_file.h"

namespace wxowl {

namespace {

// A fixed table of slots, each claimed and handed back through its state alone: the remover
// takes a ready slot from its owner with one exchange and never waits, and an owner that finds
// its slot being emptied waits the few calls that takes.
enum SlotState : int { kFree, kFilling, kReady, kRemoving, kRemoved };

struct Slot {
  std::atomic<int> State{kFree};
  int Folder = -1;
  char Hidden[kLongestName + 1] = {};
  uint64_t Device = 0, Inode = 0;
  char Fresh[kLongestName + 1] = {};  // empty: no name taken
  uint64_t FreshDevice = 0, FreshInode = 0;
};

// More outputs at once than this are written as well, only not removed by a signal's end.
Slot gSlots[64];

void Empty(Slot& slot) {
  RemoveIfItNames(slot.Folder, slot.Hidden, slot.Device, slot.Inode);
  if (slot.Fresh[0]) RemoveIfItNames(slot.Folder, slot.Fresh, slot.FreshDevice, slot.FreshInode);
}

void Copy(char (&to)[kLongestName + 1], const std::string& from) {
  const size_t n = std::min(from.size(), kLongestName);
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

}  // namespace

int NoteUnfinishedOutput(int folder, const std::string& hidden, uint64_t device, uint64_t inode, const std::string& fresh,
         uint64_t freshDevice, uint64_t freshInode) {
  for (int i = 0; i < int(std::size(gSlots)); ++i) {
    Slot& slot = gSlots[i];
    int free = kFree;
    if (!slot.State.compare_exchange_strong(free, kFilling)) continue;
    slot.Folder = folder;
    Copy(slot.Hidden, hidden);
    slot.Device = device;
    slot.Inode = inode;
    Copy(slot.Fresh, fresh);
    slot.FreshDevice = freshDevice;
    slot.FreshInode = freshInode;
    slot.State.store(kReady, std::memory_order_release);
    return i;
  }
  return -1;
}

void ReleaseUnfinishedOutput(int index) {
  if (index < 0) return;
  Slot& slot = gSlots[index];
  for (;;) {
    int state = kReady;
    if (slot.State.compare_exchange_strong(state, kFree)) return;
    if (state == kRemoved) {
      slot.State.store(kFree);
      return;
    }
    std::this_thread::yield();  // kRemoving: the remover is at work
  }
}

void RemoveUnfinishedOutputs() {
  for (Slot& slot : gSlots) {
    int ready = kReady;
    if (!slot.State.compare_exchange_strong(ready, kRemoving, std::memory_order_acquire)) continue;
    Empty(slot);
    slot.State.store(kRemoved, std::memory_order_release);
  }
}

std::string HiddenName(const std::string& finalName) {
  static std::atomic<uint64_t> state{[] {
    uint64_t seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    try {
      std::random_device device;
      seed ^= uint64_t(device()) << 32 | device();
    } catch (...) {
      // The clock alone; the name is made exclusively whatever it is.
    }
    return seed;
  }()};
  // splitmix64
  uint64_t z = state.fetch_add(0x9E3779B97F4A7C15ULL) + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name(1, '.');
  name.append(finalName, 0, kLongestName - 8);
  name += '.';
  for (int i = 0; i < 6; ++i) {
    name += kLetters[z % 62];
    z /= 62;
  }
  return name;
}

}  // namespace wxowl
