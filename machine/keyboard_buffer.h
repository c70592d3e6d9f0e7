// The BIOS keyboard buffer: 15 keystrokes at most, filled by a host from any thread.
// A keystroke is a character code, or 0 and a scan code for a key without a character;
// the program reads it as one or two key codes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace wxowl {

class KeyboardBuffer {
 public:
  static constexpr int Capacity = 15;

  // Adds a keystroke; a full buffer drops it, as the BIOS does (with a beep).
  bool Push(uint8_t code, uint8_t scan = 0);
  bool Available();
  // The next key code; false when none waits.
  bool Pop(uint8_t& code);
  // Blocks until a code waits or Wake is called.
  void Wait();
  void Wake();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  uint8_t codes_[Capacity][2] = {};
  int head_ = 0, count_ = 0;
  bool scanPending_ = false;
  uint8_t pendingScan_ = 0;
  bool woken_ = false;
};

}  // namespace wxowl
