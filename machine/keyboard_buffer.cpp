#include "machine/keyboard_buffer.h"

namespace wxowl {

bool KeyboardBuffer::Push(uint8_t code, uint8_t scan) {
  {
    std::lock_guard lock(mutex_);
    if (count_ == Capacity) return false;
    const int slot = (head_ + count_) % Capacity;
    codes_[slot][0] = code;
    codes_[slot][1] = scan;
    ++count_;
  }
  changed_.notify_all();
  return true;
}

bool KeyboardBuffer::Available() {
  std::lock_guard lock(mutex_);
  return scanPending_ || count_ > 0;
}

bool KeyboardBuffer::Pop(uint8_t& code) {
  std::lock_guard lock(mutex_);
  if (scanPending_) {
    scanPending_ = false;
    code = pendingScan_;
    return true;
  }
  if (count_ == 0) return false;
  code = codes_[head_][0];
  if (code == 0) {
    scanPending_ = true;
    pendingScan_ = codes_[head_][1];
  }
  head_ = (head_ + 1) % Capacity;
  --count_;
  return true;
}

void KeyboardBuffer::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return woken_ || scanPending_ || count_ > 0; });
  woken_ = false;
}

void KeyboardBuffer::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  changed_.notify_all();
}

}  // namespace wxowl
